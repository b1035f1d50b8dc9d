#pragma once

#include <string>

namespace type7402 {

// Told when a device path that went away may have come back: the program
// sleeps until the system says something changed on the way to it.
class ReturnWatch {
 public:
  virtual ~ReturnWatch() = default;
  // Starts watching for `path`; false when the system refuses. A path that
  // may be back already counts as changed at once.
  virtual bool Watch(const std::string& path) = 0;
  virtual void Stop() = 0;
  virtual bool Watching() const = 0;
  // Whether anything changed there since the last call.
  virtual bool TakeChange() = 0;
};

}  // namespace type7402
