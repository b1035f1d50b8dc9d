#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

namespace type7402 {

class DialogSet;

// What a file name is asked for; each purpose remembers its own name.
enum class FileNameKind : std::uint8_t {
  kConfigurationLoad = 0,
  kStationSave = 1,
  kTextsSave = 2,
  kShortNumbers = 3,
  kRadioParameters = 4,
};
inline constexpr std::size_t kFileNameKinds = 5;
inline constexpr std::size_t kFileNameLimit = 41;

// The names offered by the prompt, edited in place for the rest of the run,
// and the one-shot flag that answers the run's first request (the start-up
// load) with the configuration name without asking.
struct FileNameSlots {
  std::array<std::string, kFileNameKinds> names{"TYPE7402.CNF", "STATION1.SAV", "ALTTEXTS.SAV",
                                                "SHORTN1.TXT", "RADIOPAR.SAV"};
  bool startup = true;
};

struct FileNameAnswer {
  bool accepted = false;  // Enter or the Accept button
  std::string name;       // the slot's text, also when cancelled
};

// The " ENTER FILE NAME " box with its one-line editor (Home, End, Left,
// Right, Del, Backspace, Ctrl-X, typing in the keyboard's insert or
// overwrite state) and its Accept and Cancel buttons. While nothing is
// pressed the input object idles.
FileNameAnswer AskFileName(DialogSet& dialogs, FileNameSlots& slots, bool save, FileNameKind kind);

}  // namespace type7402
