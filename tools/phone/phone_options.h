#pragma once

#include <optional>
#include <set>
#include <string>
#include <vector>

namespace type7402::vphone {

// Misbehaviour the telephone can be told to show, to try the program's error
// paths.
enum class Fault {
  kSilent,          // never enters test mode, answers nothing
  kWrongType,       // answers the type query with a type the program refuses
  kNoHandshakeAck,  // does not acknowledge read or write handshakes
  kBadChecksum,     // the first frame of every block it sends has a wrong checksum
  kNoFrameAck,      // does not acknowledge the frames it receives
  kCutFrame,        // the first frame of every block it sends stops half way
  kGarbage,         // stray bytes before every frame, end byte and acknowledge it sends
  kOversize,        // every block it sends holds more than the program can take
  kBadSlot,         // the first Country record it sends names slot 8
  kEntryZero,       // block 0 starts with a record for entry 0
  kEntryOver99,     // block 0 starts with a record for entry 100
  kLongNumber,      // block 0 starts with a record of 33 digits
  kNoEsnAnswer,     // answers the ESN request without a digit
};

struct PhoneOptions {
  std::string linkPath;    // symbolic link to the pseudo-terminal's slave
  std::string devicePath;  // a real serial device instead of a pseudo-terminal
  std::string statePath;   // empty: factory contents, nothing kept
  std::string configPath;  // write the service program's configuration file here
  int phoneType = 6;       // 5 or 6
  std::set<Fault> faults;
  bool pace = false;          // 600 baud: 60 bytes per second each way
  bool exitOnHangup = false;  // end when the program closes the line
  bool quietDisplay = false;  // no display stream while idle
  bool pauseStream = false;   // display pauses ";" instead of the display script
  // Milliseconds after the program first opens the line at which the
  // telephone goes away as an unplugged adapter does; negative: never.
  int hangUpAfterMs = -1;
  bool help = false;
  bool version = false;

  bool Has(Fault fault) const { return faults.contains(fault); }
};

// Parses the command line; on a mistake returns nothing and says why
// (without the program's name).
std::optional<PhoneOptions> ParsePhoneOptions(const std::vector<std::string>& arguments,
                                              std::string& error);

extern const char* const kPhoneUsage;

}  // namespace type7402::vphone
