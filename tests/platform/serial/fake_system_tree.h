#pragma once

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "platform/serial/serial_port_list.h"
#include "support/temporary_directory.h"

namespace type7402 {

// A throw-away /dev, /sys, /proc and /run/lock under one temporary
// directory, built the way the kernel and udev lay them out.
class FakeSystemTree {
 public:
  FakeSystemTree() {
    for (const char* dir : {"dev", "sys/class/tty", "proc", "run/lock"})
      std::filesystem::create_directories(base / dir);
  }
  FakeSystemTree(const FakeSystemTree&) = delete;
  FakeSystemTree& operator=(const FakeSystemTree&) = delete;

  SystemRoots Roots() const {
    return {(base / "dev").string(), (base / "sys").string(), (base / "proc").string(),
            (base / "run/lock").string()};
  }
  std::string Path(const std::string& relative) const { return (base / relative).string(); }

  void Write(const std::string& relative, const std::string& content) const {
    const std::filesystem::path file = base / relative;
    std::filesystem::create_directories(file.parent_path());
    std::ofstream(file, std::ios::binary) << content;
  }
  void Link(const std::string& relative, const std::string& target) const {
    const std::filesystem::path link = base / relative;
    std::filesystem::create_directories(link.parent_path());
    std::filesystem::create_symlink(target, link);
  }

  // A device node stand-in in /dev and its /sys/class/tty entry pointing
  // into /sys/devices/<devicePath>/<name>, whose "device" link is the
  // port's own directory.
  void AddTty(const std::string& name, const std::string& devicePath,
              const std::string& driver) const {
    Write("dev/" + name, "");
    const std::string port = "sys/devices/" + devicePath;
    std::filesystem::create_directories(base / port / "tty" / name);
    Link("sys/class/tty/" + name, "../../devices/" + devicePath + "/tty/" + name);
    Link(port + "/tty/" + name + "/device", "../..");
    if (!driver.empty()) {
      std::filesystem::create_directories(base / "sys/bus/drivers" / driver);
      std::string up;
      for (char c : port) up += c == '/' ? "../" : "";
      Link(port + "/driver", up + "bus/drivers/" + driver);
    }
  }

 private:
  TemporaryDirectory root{"type7402-fake-root"};
  std::filesystem::path base = root.Path();
};

}  // namespace type7402
