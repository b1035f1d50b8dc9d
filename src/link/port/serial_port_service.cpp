#include "link/port/serial_port_service.h"

#include <algorithm>

namespace type7402 {

namespace {

// The telephone's line: 600 baud, no parity, 8 data bits, no CTS wait.
constexpr std::uint8_t kSpeed600 = 3;
constexpr std::uint8_t kNoParity = 0;
constexpr std::uint8_t kEightDataBits = 3;
constexpr std::uint8_t kCtsOff = 0;
// Interrupt line and I/O address 0: the driver's defaults for the port.
constexpr std::uint8_t kDefaultIrq = 0;
constexpr std::uint16_t kDefaultIoAddress = 0;

// Closes `port` and forgets it in the port table (if any) when the driver
// agrees.
void CloseDriverPort(SerialDriver& driver, std::uint16_t port, PortTable* table) {
  const auto number = static_cast<std::uint8_t>(port);
  if (driver.DriverClose(number) == kDriverDone && table != nullptr) table->Record(number, nullptr);
}

}  // namespace

void PortTable::Record(std::uint16_t number, const std::uint16_t* statusWord) {
  if (number >= 1 && number <= kDriverPorts) entries[number - 1] = statusWord;
}

void PortTable::CloseAll(SerialDriver* driver) {
  if (driver == nullptr) return;
  for (std::uint8_t number = 1; number <= kDriverPorts; ++number) {
    if (entries[number - 1] != nullptr && driver->DriverClose(number) == kDriverDone) {
      entries[number - 1] = nullptr;
    }
  }
}

bool SerialPortService::OpenPort(std::uint8_t portNumber) {
  openFailure = CallResult{};
  if (portNumber != 1 && portNumber != 2) return false;
  SerialDriver* driver = services.serial;
  if (driver == nullptr) return false;
  CloseDriverPort(*driver, port, portTable);
  portOpen = false;
  port = portNumber;
  portBuffers.fill(0);
  if (driver->DriverOpen(portNumber, kReceiveQueueSize, kTransmitQueueSize, kDefaultIrq,
                         kDefaultIoAddress, portBuffers) != kDriverDone) {
    openFailure = driver->OpenFailure(portNumber);
    port = 0;
    return false;
  }
  statusWord = nullptr;
  if (driver->DriverPortInfo(portNumber, &statusWord) != kDriverDone) statusWord = nullptr;
  if (statusWord != nullptr && portTable != nullptr) portTable->Record(portNumber, statusWord);
  driver->DriverSetParam(portNumber, kParamSpeed, kSpeed600);
  driver->DriverSetParam(portNumber, kParamParity, kNoParity);
  driver->DriverSetParam(portNumber, kParamDataBits, kEightDataBits);
  driver->DriverSetParam(portNumber, kParamWaitCts, kCtsOff);
  portOpen = true;
  return true;
}

void SerialPortService::ClosePort() {
  SerialDriver* driver = services.serial;
  if (driver != nullptr) CloseDriverPort(*driver, port, portTable);
  portOpen = false;
}

void SerialPortService::SendByte(std::uint8_t byte) {
  SerialDriver* driver = services.serial;
  if (driver == nullptr) return;
  if (driver->DriverSend(static_cast<std::uint8_t>(port), byte) != kDriverDone) return;
  for (LinkListener* listener : listeners) {
    if (listener != nullptr) listener->ByteSent(byte);
  }
}

bool SerialPortService::TakeByte(std::uint8_t& byte) {
  SerialDriver* driver = services.serial;
  if (driver == nullptr) return false;
  std::uint8_t received = 0;
  if (driver->DriverReceive(static_cast<std::uint8_t>(port), received) != kDriverDone) {
    return false;
  }
  byte = received;
  if (!listened) return true;
  for (LinkListener* listener : listeners) {
    if (listener != nullptr) listener->ByteReceived(byte);
  }
  return true;
}

void SerialPortService::AddListener(LinkListener* added) {
  RemoveListener(added);
  for (LinkListener*& slot : listeners) {
    if (slot == nullptr) {
      slot = added;
      listened = true;
      return;
    }
  }
}

void SerialPortService::RemoveListener(LinkListener* removed) {
  for (LinkListener*& slot : listeners) {
    if (slot == removed) slot = nullptr;
  }
  listened =
      std::ranges::any_of(listeners, [](const LinkListener* slot) { return slot != nullptr; });
}

}  // namespace type7402
