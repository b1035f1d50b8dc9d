#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <span>

namespace type7402 {

// A ring buffer of bytes in memory lent by the caller: a serial port's
// receive or transmit queue.
class ByteQueue {
 public:
  explicit ByteQueue(std::span<std::uint8_t> givenStorage) : storage(givenStorage) {}

  bool Empty() const { return count == 0; }
  bool Full() const { return count == storage.size(); }
  std::size_t Count() const { return count; }
  std::size_t Room() const { return storage.size() - count; }

  void Push(std::uint8_t byte) {
    storage[(head + count) % storage.size()] = byte;
    ++count;
  }
  std::uint8_t Pop() {
    const std::uint8_t byte = storage[head];
    Drop(1);
    return byte;
  }
  void Drop(std::size_t n) {
    head = (head + n) % storage.size();
    count -= n;
  }
  void Clear() { head = count = 0; }
  // The longest run of queued bytes that lies in one piece.
  std::span<const std::uint8_t> FrontRun() const {
    return std::span<const std::uint8_t>(storage).subspan(head,
                                                          std::min(count, storage.size() - head));
  }
  // The longest run of free space that lies in one piece.
  std::span<std::uint8_t> FreeRun() {
    const std::size_t tail = (head + count) % storage.size();
    const std::size_t free = storage.size() - count;
    return storage.subspan(tail, std::min(free, storage.size() - tail));
  }
  void Commit(std::size_t n) { count += n; }

 private:
  std::span<std::uint8_t> storage;
  std::size_t head = 0;
  std::size_t count = 0;
};

}  // namespace type7402
