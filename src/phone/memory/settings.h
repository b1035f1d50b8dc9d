#pragma once

#include <cstdint>
#include <string>

#include "link/protocol/block_protocol.h"

namespace type7402 {

// Which port the main loop opens at start: the one a switch names, or the
// one the technician picks in the port box.
enum class PortChoice : std::uint8_t { kAsk, kCom1, kCom2 };

// What the command line and the start-up set for the whole run, read once
// at start and handed down: each layer takes the part it needs.
struct Settings {
  // "/M": monochrome colours even on a colour terminal.
  bool monochrome = false;
  // "/E": dialog windows appear at full size at once.
  bool instantWindows = false;
  // "/nm": the keyboard alone, even over a mouse.
  bool noMouse = false;
  // "/Quorum": Alt-Z hides pull-down items.
  bool hideEnabled = false;
  // "/Dnn": pause factor after short frames.
  std::uint8_t delayFactor = kDefaultDelayFactor;
  // "/com1" (winning over "/com2"), "/com2", or --demo.
  PortChoice port = PortChoice::kAsk;
  // The serial devices behind COM1 and COM2.
  std::string com1Device = "/dev/ttyS0";
  std::string com2Device = "/dev/ttyS1";
  // Set when --com1 or the configuration named COM1's device: only
  // otherwise may the one USB serial adapter present stand in for it.
  bool com1Given = false;
  // --demo: the virtual telephone on a fresh pseudo-terminal behind COM1.
  bool demo = false;
  // --trace=FILE: the protocol trace goes there; empty: no trace.
  std::string traceFile;
  // A directory for a trace file of this run's own when no --trace is given;
  // empty: none.
  std::string traceDirectory;
  // Whether each telephone operation is recorded in the service log.
  bool serviceLog = true;
  // Where the description files are looked for after the current
  // directory; empty: nowhere else.
  std::string dataDirectory;
};

}  // namespace type7402
