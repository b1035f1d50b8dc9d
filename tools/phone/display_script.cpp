/*
 * Builds the byte stream a simulated telephone sends to its display and hands it out in bursts.
 * The script is a list of steps, each a byte and the pause in milliseconds before it. The
 * constructor fills the list through ScriptBuilder, and TakeNext walks it in an endless circle, so
 * the list must hold at least one step.
 */
#include "display_script.h"

#include <string_view>

#include "phone_text.h"

namespace type7402::vphone {

namespace {

constexpr std::uint8_t kClearLine1 = 48;
constexpr std::uint8_t kClearLine2 = 49;
constexpr std::uint8_t kIndicatorsOff = 50;
constexpr std::uint8_t kShiftLine1Right = 57;
constexpr std::uint8_t kWriteLine2Last = 96;  // 96 + i writes position 32 - i
constexpr std::uint8_t kIndicatorFirst = 112;
constexpr std::uint8_t kLampRed = 124;
constexpr std::uint8_t kLampGreen = 126;
constexpr int kScrollMs = 120;
constexpr std::uint8_t kLongPause = 59;  // ";"
constexpr int kPauseStreamMs = 20;

class ScriptBuilder {
 public:
  explicit ScriptBuilder(std::vector<std::pair<std::uint8_t, int>>& givenSteps)
      : steps(givenSteps) {}

  void Byte(std::uint8_t byte, int pauseMs = 0) { steps.emplace_back(byte, pauseMs); }
  void Escape(std::uint8_t escape, std::uint8_t operand, int pauseMs = 0) {
    Byte(escape, pauseMs);
    // The operand has no pause of its own, so TakeNext sends it in the same burst as its escape.
    Byte(operand);
  }
  // Text codes scroll into line 2, digit codes into line 1.
  void Scroll(const std::vector<std::uint8_t>& codes) {
    for (const std::uint8_t code : codes) Byte(code, kScrollMs);
  }
  // Writes the word so that it ends at position 32 of line 2.
  void WriteRight(std::string_view word, int pauseMs) {
    const auto codes = AsciiToText(word);
    int pause = pauseMs;
    for (std::size_t i = 0; i < codes.size(); ++i) {
      // With the five codes of "READY" the escapes run from 100, position 28, down to 96, position
      // 32. More than 16 codes would start at 112 or above, among the indicator escapes.
      Escape(static_cast<std::uint8_t>(kWriteLine2Last + codes.size() - 1 - i), codes[i], pause);
      pause = kScrollMs;
    }
  }

 private:
  std::vector<std::pair<std::uint8_t, int>>& steps;
};

}  // namespace

DisplayScript::DisplayScript() {
  ScriptBuilder script(steps);
  script.Byte(kClearLine1);
  script.Byte(kClearLine2);
  script.Byte(kIndicatorsOff);
  // Signal strength on; the shift that follows an indicator is swallowed.
  script.Escape(kIndicatorFirst, 1, 200);
  script.Byte(kShiftLine1Right);
  script.Escape(kLampGreen, 1, 200);
  script.Scroll(AsciiToText("ETACS 7402      "));
  script.WriteRight("READY", 400);
  script.Scroll(AsciiToDigits("01715550123"));
  script.Escape(kIndicatorFirst + 1, 2, 1500);  // a blinking indicator
  script.Byte(kShiftLine1Right, 1500);          // swallowed after the indicator
  script.Byte(kShiftLine1Right, 300);           // moves line 1 one place right
  script.Escape(kIndicatorFirst + 1, 0, 1500);
  script.Byte(kClearLine2, 2000);
  script.Scroll(AsciiToText("NO NEW CALLS"));
  script.Escape(kLampRed, 2, 500);
  script.WriteRight("MENU", 1000);
  script.Escape(kLampRed, 0, 2000);
  // The next step is the first of the script, which has no pause, so this byte goes out together
  // with the three opening clears: 48, 48, 49, 50.
  script.Byte(kClearLine1, 3000);
}

DisplayScript DisplayScript::PauseStream() { return DisplayScript({{kLongPause, kPauseStreamMs}}); }

std::vector<std::uint8_t> DisplayScript::TakeNext() {
  std::vector<std::uint8_t> bytes;
  do {
    bytes.push_back(steps[position].first);
    position = (position + 1) % steps.size();
  } while (steps[position].second == 0 && bytes.size() < steps.size());
  return bytes;
}

std::vector<std::uint8_t> TestInputBytes() {
  const auto codes = AsciiToText("TEST INPUT");
  std::vector<std::uint8_t> bytes = {kClearLine2};
  for (std::size_t i = 0; i < codes.size(); ++i) {
    // Ten codes start at 96 + 9 = 105, position 23, and end at position 32.
    bytes.push_back(static_cast<std::uint8_t>(kWriteLine2Last + codes.size() - 1 - i));
    bytes.push_back(codes[i]);
  }
  return bytes;
}

}  // namespace type7402::vphone
