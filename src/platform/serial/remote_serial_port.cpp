#include "platform/serial/remote_serial_port.h"

#include <fcntl.h>
#include <linux/sockios.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <optional>
#include <utility>

#include "platform/base/error_text.h"
#include "platform/base/outside_text.h"
#include "platform/serial/remote_connect.h"
#include "platform/serial_driver.h"
#include "platform/time/monotonic_clock.h"
#include "platform/wait_source.h"

namespace type7402 {

using namespace telnet;

namespace {

constexpr std::uint64_t kNsPerMs = 1'000'000;
// Connecting, negotiating and setting the line: all of it within this.
constexpr std::uint64_t kOpenMs = 2000;
// A telnet server speaks first: a server silent this long is not one.
constexpr std::uint64_t kFirstWordMs = 1000;
constexpr std::uint64_t kCloseDrainMs = 1000;
// How often a close looks whether the server has acknowledged everything.
constexpr std::uint64_t kAcknowledgePollMs = 10;
// How long a probe waits for its answer.
constexpr std::uint64_t kProbeMs = 3000;
// A round trip from this on is the network's fault: exchanges that survive
// at a 350 ms round trip fail at 400 ms.
constexpr std::uint64_t kSlowRoundTripMs = 300;
constexpr std::size_t kReadChunk = 1024;
// Bytes taken from the transmit queue into the wire at a time.
constexpr std::size_t kFrameChunk = 512;

constexpr std::array<std::uint32_t, 9> kBauds = {110, 150, 300, 600, 1200, 2400, 4800, 9600, 19200};
constexpr std::uint32_t kLineBaud = 600;
constexpr std::uint8_t kLineDataBits = 8;
// Data bits as DriverSetParam gives them: 0..3 = 5..8.
constexpr std::uint8_t kFewestDataBits = 5;
// Parity as DriverSetParam gives it (0 none .. 4 space) is the COM-PORT
// value minus one.
constexpr std::uint8_t kParityCodes = 5;

std::uint64_t NowMs() { return MonotonicClock::NowNs() / kNsPerMs; }

std::string ParityName(std::uint8_t value) {
  constexpr std::array<const char*, 6> kNames = {"?", "none", "odd", "even", "mark", "space"};
  return value < kNames.size() ? kNames[value] : std::to_string(value);
}

std::string FlowName(std::uint8_t value) {
  switch (value) {
    case 1:
      return "none";
    case 2:
      return "XON/XOFF";
    case 3:
      return "hardware";
    default:
      return std::to_string(value);
  }
}

// Text the server sent before it closed, as one quoted line.
std::string Quoted(const std::vector<std::uint8_t>& text) {
  std::string line(text.begin(), text.end());
  while (!line.empty() && (line.back() == '\r' || line.back() == '\n' || line.back() == ' ')) {
    line.pop_back();
  }
  const std::size_t start = line.find_first_not_of("\r\n ");
  return "\"" + Escaped(start == std::string::npos ? std::string() : line.substr(start)) + "\"";
}

// The answers the open waits for, a bit each: baud rate, data size,
// parity, flow control, the flush.
constexpr unsigned kAllAnswers = 0x1F;

unsigned AnswerBit(const TelnetEvent& event) {
  const std::uint8_t value = event.value.empty() ? 0 : event.value.front();
  switch (event.command) {
    case kServerReply + kSetBaudRate:
      return 0x01;
    case kServerReply + kSetDataSize:
      return 0x02;
    case kServerReply + kSetParity:
      return 0x04;
    case kServerReply + kSetControl:
      return value == kControlNoFlow ? 0x08 : 0;
    case kServerReply + kPurgeData:
      return 0x10;
    default:
      return 0;
  }
}

// What polling the socket until a deadline found.
enum class Wait : std::uint8_t { kReady, kTimedOut, kFailed };

Wait PollUntil(int fd, short events, std::uint64_t deadlineMs) {
  for (;;) {
    const std::uint64_t now = NowMs();
    if (now >= deadlineMs) return Wait::kTimedOut;
    pollfd watch{fd, events, 0};
    const int ready = poll(&watch, 1, static_cast<int>(deadlineMs - now));
    if (ready > 0) return Wait::kReady;
    if (ready == 0) return Wait::kTimedOut;
    if (errno != EINTR) return Wait::kFailed;
  }
}

}  // namespace

// The open, step by step: connect, wait for the server's first telnet word,
// negotiate, set the line and wait for the answers, all before one deadline.
class RemoteSerialPort::Opening {
 public:
  Opening(RemotePortAddress givenAddress, RemoteSerialPort::Failure& givenFailure)
      : address(std::move(givenAddress)),
        hostPort(address.HostPort()),
        failure(givenFailure),
        deadlineMs(NowMs() + kOpenMs) {}

  // Goes on from `connected` when the connection was made already.
  UniqueFd Run(UniqueFd connected);

 private:
  bool Connect();
  // Reads once, waiting until `untilMs`; false with the failure said.
  bool ReadSome(std::uint64_t untilMs, std::string_view waitingFor);
  bool AwaitTelnet();
  bool Negotiate();
  bool SetLine();
  bool CheckAnswer(const TelnetEvent& event);
  bool WriteAll();
  bool Fail(std::string reason, int error) {
    failure.reason = std::move(reason);
    failure.error = error;
    return false;
  }
  bool Closed() {
    if (!serverText.empty()) return Fail(hostPort + " answered " + Quoted(serverText), EBUSY);
    return Fail("connection to " + hostPort + " closed by the server", ECONNRESET);
  }

  RemotePortAddress address;
  std::string hostPort;
  RemoteSerialPort::Failure& failure;
  std::uint64_t deadlineMs;
  UniqueFd socket;
  TelnetDecoder decoder;
  TelnetNegotiation negotiation;
  std::vector<std::uint8_t> wire;
  std::vector<std::uint8_t> serverText;
  std::vector<TelnetEvent> events;
  bool sawTelnet = false;

  friend class RemoteSerialPort;
};

bool RemoteSerialPort::Opening::Connect() {
  RemoteConnect connection;
  std::string reason;
  int error = 0;
  if (!connection.Resolve(address, reason, error)) return Fail(reason, error);
  for (RemoteConnect::Progress progress = connection.Start();
       progress == RemoteConnect::Progress::kConnecting;) {
    if (PollUntil(connection.Fd(), POLLOUT, deadlineMs) != Wait::kReady) {
      connection.GiveUp();
      break;
    }
    progress = connection.Continue();
  }
  socket = connection.TakeSocket();
  if (socket.Valid()) return true;
  error = connection.Error();
  if (error == ECONNREFUSED) return Fail("connection refused by " + hostPort, error);
  if (error == ETIMEDOUT) {
    return Fail(hostPort + " did not answer within " + std::to_string(kOpenMs / 1000) +
                    " s (connection timed out)",
                error);
  }
  return Fail(hostPort + ": " + ErrorText(error), error);
}

bool RemoteSerialPort::Opening::ReadSome(std::uint64_t untilMs, std::string_view waitingFor) {
  const Wait wait = PollUntil(socket.Get(), POLLIN, untilMs);
  if (wait == Wait::kTimedOut) {
    if (!sawTelnet) {
      return Fail(hostPort +
                      " does not answer RFC 2217; serve it with accepter "
                      "telnet(rfc2217),tcp(nodelay)," +
                      std::to_string(address.port),
                  EPROTO);
    }
    return Fail(hostPort + " did not answer " + std::string(waitingFor) + " within " +
                    std::to_string(kOpenMs / 1000) + " s",
                ETIMEDOUT);
  }
  std::array<std::uint8_t, kReadChunk> chunk{};
  const ssize_t got = wait == Wait::kReady ? read(socket.Get(), chunk.data(), chunk.size()) : -1;
  if (got == 0) return Closed();
  if (got < 0) {
    if (errno == EINTR || errno == EAGAIN) return true;
    if (errno == ECONNRESET || errno == EPIPE) {
      if (!serverText.empty()) return Closed();
      return Fail("connection to " + hostPort + " reset", errno);
    }
    return Fail(hostPort + ": " + ErrorText(errno), errno);
  }
  // Until the line is set, bytes from it are the server's own text or what
  // the open's flush drops; a byte at a time, so that what came before the
  // flush's answer is told from what came after it.
  for (const std::uint8_t byte : std::span(chunk).first(static_cast<std::size_t>(got))) {
    const std::size_t eventsBefore = events.size();
    decoder.Feed({&byte, 1}, serverText, events);
    if (events.size() == eventsBefore) continue;
    sawTelnet = true;
    const TelnetEvent& event = events.back();
    if (event.kind == TelnetEvent::Kind::kComPort && event.command == kServerReply + kPurgeData) {
      serverText.clear();
    }
  }
  return true;
}

bool RemoteSerialPort::Opening::WriteAll() {
  std::size_t done = 0;
  while (done < wire.size()) {
    const ssize_t sent = write(socket.Get(), wire.data() + done, wire.size() - done);
    if (sent > 0) {
      done += static_cast<std::size_t>(sent);
      continue;
    }
    if (sent < 0 && errno == EINTR) continue;
    if (sent < 0 && errno == EAGAIN &&
        PollUntil(socket.Get(), POLLOUT, deadlineMs) == Wait::kReady) {
      continue;
    }
    if (sent < 0 && (errno == EPIPE || errno == ECONNRESET)) return Closed();
    return Fail(hostPort + " takes nothing more", sent < 0 ? errno : EIO);
  }
  wire.clear();
  return true;
}

// Nothing is sent before the server has spoken telnet: on a port that
// passes bytes straight to the line, even a negotiation would reach the
// telephone.
bool RemoteSerialPort::Opening::AwaitTelnet() {
  const std::uint64_t untilMs = std::min(deadlineMs, NowMs() + kFirstWordMs);
  while (!sawTelnet) {
    if (!ReadSome(untilMs, "")) return false;
  }
  return true;
}

bool RemoteSerialPort::Opening::Negotiate() {
  negotiation.Start(wire);
  for (;;) {
    for (const TelnetEvent& event : events) {
      if (event.kind == TelnetEvent::Kind::kOption)
        negotiation.Take(event.verb, event.option, wire);
    }
    events.clear();
    const std::string refusal = negotiation.Refusal();
    if (!refusal.empty()) return Fail(hostPort + " " + refusal, EPROTO);
    if (!WriteAll()) return false;
    if (negotiation.BinaryBothWays() && negotiation.ComPortAccepted()) return true;
    if (!ReadSome(deadlineMs, "the telnet negotiation")) return false;
  }
}

bool RemoteSerialPort::Opening::CheckAnswer(const TelnetEvent& event) {
  const std::uint8_t value = event.value.empty() ? 0 : event.value.front();
  const auto mismatch = [this](const std::string& what, const std::string& got,
                               const std::string& asked) {
    return Fail(hostPort + " set the " + what + " to " + got + ", not " + asked, EPROTO);
  };
  switch (event.command) {
    case kServerReply + kSetBaudRate: {
      const std::uint32_t baud = BaudRateOf(event.value);
      if (baud != kLineBaud) return mismatch("baud rate", std::to_string(baud), "600");
      break;
    }
    case kServerReply + kSetDataSize:
      if (value != kLineDataBits) return mismatch("data size", std::to_string(value), "8");
      break;
    case kServerReply + kSetParity:
      if (value != kParityNone) return mismatch("parity", ParityName(value), "none");
      break;
    case kServerReply + kSetControl:
      // Only the flow control answer is checked; DTR and RTS may go
      // unanswered and their answers say nothing to act on.
      if (value >= 1 && value <= 3 && value != kControlNoFlow) {
        return mismatch("flow control", FlowName(value), "none");
      }
      break;
    default:
      break;
  }
  return true;
}

bool RemoteSerialPort::Opening::SetLine() {
  const std::array<std::uint8_t, 1> ask{kAskValue};
  AppendComPortCommand(kSetBaudRate, BaudRateValue(kLineBaud), wire);
  AppendComPortCommand(kSetDataSize, std::array<std::uint8_t, 1>{kLineDataBits}, wire);
  AppendComPortCommand(kSetParity, std::array<std::uint8_t, 1>{kParityNone}, wire);
  AppendComPortCommand(kSetControl, std::array<std::uint8_t, 1>{kControlNoFlow}, wire);
  AppendComPortCommand(kSetControl, std::array<std::uint8_t, 1>{kControlDtrOn}, wire);
  AppendComPortCommand(kSetControl, std::array<std::uint8_t, 1>{kControlRtsOn}, wire);
  // Stop bits stay as the far line has them: only asked.
  AppendComPortCommand(kSetStopSize, ask, wire);
  AppendComPortCommand(kPurgeData, std::array<std::uint8_t, 1>{kPurgeReceived}, wire);
  if (!WriteAll()) return false;
  unsigned answered = 0;
  for (;;) {
    for (const TelnetEvent& event : events) {
      if (event.kind == TelnetEvent::Kind::kOption) {
        negotiation.Take(event.verb, event.option, wire);
        continue;
      }
      if (event.kind != TelnetEvent::Kind::kComPort) continue;
      if (!CheckAnswer(event)) return false;
      answered |= AnswerBit(event);
    }
    events.clear();
    const std::string refusal = negotiation.Refusal();
    if (!refusal.empty()) return Fail(hostPort + " " + refusal, EPROTO);
    if (!WriteAll()) return false;
    if (answered == kAllAnswers) return true;
    if (!ReadSome(deadlineMs, "the line settings")) return false;
  }
}

UniqueFd RemoteSerialPort::Opening::Run(UniqueFd connected) {
  socket = std::move(connected);
  if ((socket.Valid() || Connect()) && AwaitTelnet() && Negotiate() && SetLine())
    return std::move(socket);
  return UniqueFd();
}

std::unique_ptr<RemoteSerialPort> RemoteSerialPort::Open(WaitSources& waits, const std::string& url,
                                                         std::span<std::uint8_t> rx,
                                                         std::span<std::uint8_t> tx,
                                                         Failure& failure, UniqueFd connected) {
  failure = Failure{};
  RemotePortParse parse = ParseRemotePort(url);
  if (!parse.address) {
    failure = Failure{parse.refusal, EINVAL};
    return nullptr;
  }
  Opening opening(*parse.address, failure);
  UniqueFd socket = opening.Run(std::move(connected));
  if (!socket.Valid()) return nullptr;
  auto port = std::make_unique<RemoteSerialPort>(std::move(socket), *parse.address, rx, tx);
  // Bytes of the line that came after the flush's answer in the same read.
  for (const std::uint8_t byte : opening.serverText) {
    if (!port->received.Full()) port->received.Push(byte);
  }
  port->decoder = opening.decoder;
  port->negotiation = opening.negotiation;
  port->registration = std::make_unique<WaitRegistration>(waits, port.get());
  port->UpdateStatus();
  return port;
}

RemoteSerialPort::RemoteSerialPort(UniqueFd givenSocket, RemotePortAddress givenAddress,
                                   std::span<std::uint8_t> rx, std::span<std::uint8_t> tx)
    : QueuedSerialPort(rx, tx), socket(std::move(givenSocket)), address(std::move(givenAddress)) {}

RemoteSerialPort::~RemoteSerialPort() = default;

void RemoteSerialPort::Close() {
  const std::uint64_t deadline = NowMs() + kCloseDrainMs;
  while (!lost && Sending() && PollUntil(socket.Get(), POLLOUT, deadline) == Wait::kReady) {
    Flush();
  }
  if (!lost) EndInOrder(deadline);
  registration.reset();
  socket = UniqueFd();
  lost = true;
  queued.Clear();
  received.Clear();
  wire.clear();
}

// Closing a socket with bytes unread resets the connection, and a reset
// throws away what the network still carries: the end of an exchange
// would be lost on a slow link. So the stream is ended after what was
// sent, and the server's bytes are read and dropped until the server has
// acknowledged everything or ended its own stream, within `deadlineMs`.
void RemoteSerialPort::EndInOrder(std::uint64_t deadlineMs) {
  shutdown(socket.Get(), SHUT_WR);
  std::array<std::uint8_t, kReadChunk> dropped{};
  for (;;) {
    ssize_t got = 0;
    while ((got = read(socket.Get(), dropped.data(), dropped.size())) > 0) {
    }
    if (got == 0 || (errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR)) return;
    int unacknowledged = 0;
    if (ioctl(socket.Get(), SIOCOUTQ, &unacknowledged) != 0 || unacknowledged == 0) return;
    const std::uint64_t sliceEndMs = std::min(deadlineMs, NowMs() + kAcknowledgePollMs);
    if (PollUntil(socket.Get(), POLLIN, sliceEndMs) == Wait::kFailed || NowMs() >= deadlineMs) {
      return;
    }
  }
}

void RemoteSerialPort::MarkLost(std::string why) {
  if (lost) return;
  lost = true;
  lineFailure = std::move(why);
  queued.Clear();
  wire.clear();
}

bool RemoteSerialPort::Pull() {
  bool gotAny = false;
  while (!lost && !received.Full()) {
    std::array<std::uint8_t, kReadChunk> chunk{};
    // Never more than the queue takes: the line's bytes are at most as
    // many as the wire's.
    const std::size_t want = std::min(chunk.size(), received.Room());
    const ssize_t got = read(socket.Get(), chunk.data(), want);
    if (got > 0) {
      gotAny = true;
      lineBytes.clear();
      decoder.Feed(std::span(chunk).first(static_cast<std::size_t>(got)), lineBytes, events);
      for (const std::uint8_t byte : lineBytes) received.Push(byte);
      TakeEvents();
      if (static_cast<std::size_t>(got) < want) {
        drained = true;
        break;
      }
      continue;
    }
    if (got < 0 && errno == EINTR) continue;
    if (got < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
      drained = true;
      break;
    }
    if (got == 0) {
      MarkLost("connection to " + address.HostPort() + " closed by the server");
    } else if (errno == ECONNRESET || errno == EPIPE || errno == ETIMEDOUT) {
      MarkLost("connection to " + address.HostPort() + " reset");
    } else {
      MarkLost("connection to " + address.HostPort() + ": " + ErrorText(errno));
    }
    break;
  }
  if (!wire.empty()) Flush();
  return gotAny;
}

void RemoteSerialPort::TakeEvents() {
  for (const TelnetEvent& event : events) {
    if (event.kind == TelnetEvent::Kind::kOption) {
      negotiation.Take(event.verb, event.option, wire);
    } else if (event.kind == TelnetEvent::Kind::kComPort &&
               event.command == kServerReply + kSetBaudRate) {
      baudAnswered = true;
    }
  }
  events.clear();
  const std::string refusal = negotiation.Refusal();
  if (!refusal.empty()) MarkLost(address.HostPort() + " " + refusal);
}

bool RemoteSerialPort::WriteHeld() {
  while (!lost && !wire.empty()) {
    const ssize_t sent = ::send(socket.Get(), wire.data(), wire.size(), MSG_NOSIGNAL);
    if (sent > 0) {
      wire.erase(wire.begin(), wire.begin() + sent);
      continue;
    }
    if (sent < 0 && errno == EINTR) continue;
    if (sent < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return false;
    if (sent < 0 && (errno == EPIPE || errno == ECONNRESET)) {
      MarkLost("connection to " + address.HostPort() + " reset");
    } else {
      MarkLost("connection to " + address.HostPort() + ": " + ErrorText(errno));
    }
  }
  return !lost;
}

std::size_t RemoteSerialPort::WriteRun(std::span<const std::uint8_t> run) {
  const std::span<const std::uint8_t> take = run.first(std::min(run.size(), kFrameChunk));
  AppendTelnetData(take, wire);
  return take.size();
}

WaitInterest RemoteSerialPort::Interest() const {
  WaitInterest interest;
  interest.fd = lost ? -1 : socket.Get();
  interest.wantsRead = !received.Full();
  interest.wantsWrite = Sending();
  return interest;
}

void RemoteSerialPort::OnReady(bool readable, bool writable) {
  if (readable) {
    drained = false;
    Pull();
  }
  if (writable) Flush();
  UpdateStatus();
}

std::uint8_t RemoteSerialPort::Receive(std::uint8_t& byte) {
  // As on a local port: an empty queue asks the socket only when it may
  // hold more than at the last look.
  if (received.Empty() && !drained) Pull();
  std::uint8_t status = kDriverNoByte;
  if (!received.Empty()) {
    byte = received.Pop();
    status = kDriverDone;
  }
  UpdateStatus();
  return status;
}

std::uint8_t RemoteSerialPort::SetParam(std::uint8_t param, std::uint8_t value) {
  if (lost) return kDriverInvalidArgument;
  // The open set the line as the program wants it; only a change is sent,
  // and its answer is not awaited.
  switch (param) {
    case kParamSpeed:
      if (value >= kBauds.size()) return kDriverInvalidArgument;
      if (value == speedCode) return kDriverDone;
      speedCode = value;
      AppendComPortCommand(kSetBaudRate, BaudRateValue(kBauds[value]), wire);
      break;
    case kParamParity:
      if (value >= kParityCodes) return kDriverInvalidArgument;
      if (value == 0) return kDriverDone;
      AppendComPortCommand(kSetParity,
                           std::array<std::uint8_t, 1>{static_cast<std::uint8_t>(value + 1)}, wire);
      break;
    case kParamDataBits:
      if (value > kLineDataBits - kFewestDataBits) return kDriverInvalidArgument;
      if (value == kLineDataBits - kFewestDataBits) return kDriverDone;
      AppendComPortCommand(
          kSetDataSize,
          std::array<std::uint8_t, 1>{static_cast<std::uint8_t>(value + kFewestDataBits)}, wire);
      break;
    case kParamWaitCts:
      if (value > 1) return kDriverInvalidArgument;
      if (value == 0) return kDriverDone;
      AppendComPortCommand(kSetControl, std::array<std::uint8_t, 1>{3}, wire);
      break;
    default:
      return kDriverInvalidArgument;
  }
  Flush();
  UpdateStatus();
  return kDriverDone;
}

std::string RemoteSerialPort::SlowNetwork() {
  if (lost) return {};
  baudAnswered = false;
  AppendComPortCommand(kSetBaudRate, BaudRateValue(0), wire);
  const std::uint64_t start = NowMs();
  const std::uint64_t deadline = start + kProbeMs;
  Flush();
  while (!lost && !baudAnswered && !received.Full()) {
    const Wait wait = PollUntil(socket.Get(), POLLIN, deadline);
    if (wait != Wait::kReady) break;
    drained = false;
    Pull();
  }
  UpdateStatus();
  if (lost) return {};
  const std::string network = "the network to " + address.host;
  if (!baudAnswered) {
    return network + " did not answer within " + std::to_string(kProbeMs / 1000) +
           " s; the telephone allows about 0.4 s";
  }
  const std::uint64_t roundTripMs = NowMs() - start;
  if (roundTripMs < kSlowRoundTripMs) return {};
  return network + " answered in " + std::to_string(roundTripMs) +
         " ms; the telephone allows about 0.4 s";
}

}  // namespace type7402
