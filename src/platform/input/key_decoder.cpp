#include "platform/input/key_decoder.h"

namespace type7402 {
namespace {

constexpr std::uint8_t kEsc = 0x1B;
constexpr std::uint8_t kDel = 0x7F;
constexpr std::uint8_t kBackspace = 8;
constexpr std::uint8_t kLineFeed = 10;
constexpr std::uint8_t kCarriageReturn = 13;

constexpr KeyCode Extended(std::uint8_t scan) { return KeyCode{0, scan}; }
constexpr KeyCode Plain(std::uint8_t character) { return KeyCode{character, 0}; }

std::optional<KeyCode> AltKey(std::uint8_t byte) {
  if ((byte >= 'a' && byte <= 'z') || (byte >= 'A' && byte <= 'Z'))
    return AltLetterKey(static_cast<char>(byte));
  if (byte >= '1' && byte <= '9')
    return Extended(static_cast<std::uint8_t>(kScanAlt1 + byte - '1'));
  if (byte == '0') return Extended(kScanAlt1 + 9);
  return std::nullopt;
}

// Cursor keys and Home/End by their final byte, in both CSI and SS3 form.
std::optional<KeyCode> CursorKey(std::uint8_t final) {
  switch (final) {
    case 'A':
      return Extended(kScanUp);
    case 'B':
      return Extended(kScanDown);
    case 'C':
      return Extended(kScanRight);
    case 'D':
      return Extended(kScanLeft);
    case 'H':
      return Extended(kScanHome);
    case 'F':
      return Extended(kScanEnd);
    case 'P':
    case 'Q':
    case 'R':
    case 'S':
      return Extended(static_cast<std::uint8_t>(kScanF1 + final - 'P'));
    default:
      return std::nullopt;
  }
}

// ESC [ n ~ forms.
std::optional<KeyCode> TildeKey(int number) {
  switch (number) {
    case 1:
    case 7:
      return Extended(kScanHome);
    case 2:
      return Extended(kScanInsert);
    case 3:
      return Extended(kScanDelete);
    case 4:
    case 8:
      return Extended(kScanEnd);
    case 5:
      return Extended(kScanPageUp);
    case 6:
      return Extended(kScanPageDown);
    case 11:
    case 12:
    case 13:
    case 14:
    case 15:
      return Extended(static_cast<std::uint8_t>(kScanF1 + number - 11));
    case 17:
    case 18:
    case 19:
    case 20:
    case 21:
      return Extended(static_cast<std::uint8_t>(kScanF1 + 5 + number - 17));
    default:
      return std::nullopt;
  }
}

// The numbers of a parameter string such as "1;5" or "<0;12;3" (the private
// marker, if any, in `marker`). Nothing when it holds anything else.
struct Parameters {
  std::uint8_t marker = 0;
  std::array<int, 4> values{};
  std::size_t count = 0;
};
std::optional<Parameters> ParseParameters(std::span<const std::uint8_t> bytes) {
  Parameters result;
  std::size_t i = 0;
  if (!bytes.empty() && bytes[0] >= '<' && bytes[0] <= '?') result.marker = bytes[i++];
  if (i == bytes.size()) return result;
  int value = 0;
  for (; i <= bytes.size(); ++i) {
    if (i == bytes.size() || bytes[i] == ';') {
      if (result.count == result.values.size()) return std::nullopt;
      result.values[result.count++] = value;
      value = 0;
    } else if (bytes[i] >= '0' && bytes[i] <= '9') {
      value = value * 10 + (bytes[i] - '0');
      if (value > 0xFFFF) return std::nullopt;
    } else {
      return std::nullopt;
    }
  }
  return result;
}

}  // namespace

void KeyDecoder::Feed(std::span<const std::uint8_t> bytes, std::uint64_t nowMs) {
  Expire(nowMs);
  for (const std::uint8_t byte : bytes) {
    switch (state) {
      case State::kGround:
        Ground(byte, nowMs);
        break;
      case State::kEscape:
        Escape(byte, nowMs);
        break;
      case State::kUtf8:
        Utf8(byte, nowMs);
        break;
      case State::kCsi:
      case State::kSs3:
      case State::kLinuxFunction:
      case State::kOldMouse:
        Sequence(byte, nowMs);
        break;
    }
  }
}

void KeyDecoder::Expire(std::uint64_t nowMs) {
  if (state == State::kGround || nowMs < deadlineMs) return;
  switch (state) {
    case State::kEscape:
      EmitKey(kKeyEsc);
      break;
    case State::kCsi:
      // ESC [ and nothing more: the Esc key and "[" typed quickly.
      if (parameterCount == 0 && !sequenceOverflow) {
        EmitKey(kKeyEsc);
        EmitKey(Plain('['));
      }
      break;
    case State::kSs3:
      if (parameterCount == 0 && !sequenceOverflow) EmitKey(AltLetterKey('O'));
      break;
    case State::kUtf8:
      utf8.Reset();
      EmitMeta(utf8Lead);
      break;
    case State::kGround:
    case State::kLinuxFunction:
    case State::kOldMouse:
      break;
  }
  state = State::kGround;
}

std::optional<std::uint32_t> KeyDecoder::MsUntilExpiry(std::uint64_t nowMs) const {
  if (state == State::kGround) return std::nullopt;
  return nowMs >= deadlineMs ? 0 : static_cast<std::uint32_t>(deadlineMs - nowMs);
}

bool KeyDecoder::Next(InputEvent& event) {
  if (events.empty()) return false;
  event = events.front();
  events.pop_front();
  return true;
}

void KeyDecoder::Enter(State next, std::uint64_t nowMs, std::uint32_t timeoutMs) {
  state = next;
  deadlineMs = nowMs + timeoutMs;
  parameterCount = 0;
  sequenceOverflow = false;
}

void KeyDecoder::Ground(std::uint8_t byte, std::uint64_t nowMs) {
  // A pasted CR LF line end is one Enter, as is a lone CR or LF.
  const bool afterCarriageReturn = lastWasCarriageReturn;
  lastWasCarriageReturn = byte == kCarriageReturn;
  if (byte == kEsc) {
    Enter(State::kEscape, nowMs, kLoneEscapeMs);
  } else if (byte == kDel || byte == kBackspace) {
    EmitKey(kKeyBackspace);
  } else if (byte == kCarriageReturn) {
    EmitKey(kKeyEnter);
  } else if (byte == kLineFeed) {
    if (!afterCarriageReturn) EmitKey(kKeyEnter);
  } else if (byte == 0) {
    // Ctrl-Space: no key of the program.
  } else if (byte < 0x80) {
    EmitKey(Plain(byte));
  } else if (!utf8Input) {
    EmitHighByte(byte);
  } else {
    Utf8(byte, nowMs);
  }
}

void KeyDecoder::Utf8(std::uint8_t byte, std::uint64_t nowMs) {
  if (!utf8.Pending()) utf8Lead = byte;
  char32_t character = 0;
  bool reuse = false;
  switch (utf8.Feed(byte, character, reuse)) {
    case Utf8Decoder::Result::kNeedMore:
      if (state != State::kUtf8) {
        state = State::kUtf8;
        deadlineMs = nowMs + kLoneEscapeMs;
      }
      return;
    case Utf8Decoder::Result::kDone:
      state = State::kGround;
      if (const auto cp437 = UnicodeToCp437(character); cp437 && *cp437 >= 0x20) {
        EmitKey(Plain(*cp437));
      }
      return;
    case Utf8Decoder::Result::kInvalid:
      // Not UTF-8: a terminal that sends meta keys with the eighth bit set.
      state = State::kGround;
      EmitMeta(utf8Lead);
      if (reuse) Ground(byte, nowMs);
      return;
  }
}

void KeyDecoder::EmitMeta(std::uint8_t byte) {
  if (const auto alt = AltKey(byte & 0x7F)) EmitKey(*alt);
}

void KeyDecoder::EmitHighByte(std::uint8_t byte) {
  if (AltKey(byte & 0x7F)) {
    EmitMeta(byte);
  } else if (const auto cp437 = UnicodeToCp437(byte); cp437 && *cp437 >= 0x20) {
    EmitKey(Plain(*cp437));  // Latin-1 punctuation and signs
  }
}

void KeyDecoder::Escape(std::uint8_t byte, std::uint64_t nowMs) {
  state = State::kGround;
  if (byte == '[') {
    Enter(State::kCsi, nowMs, kBrokenSequenceMs);
  } else if (byte == 'O') {
    Enter(State::kSs3, nowMs, kBrokenSequenceMs);
  } else if (byte == kEsc) {
    EmitKey(kKeyEsc);
    Enter(State::kEscape, nowMs, kLoneEscapeMs);
  } else if (const auto alt = AltKey(byte)) {
    EmitKey(*alt);
  } else {
    EmitKey(kKeyEsc);
    Ground(byte, nowMs);
  }
}

void KeyDecoder::Sequence(std::uint8_t byte, std::uint64_t nowMs) {
  if (state == State::kOldMouse) {
    // Three raw bytes: button and position, each offset by 32.
    parameters[parameterCount++] = byte;
    if (parameterCount == 3) FinishOldMouse();
    return;
  }
  if (byte == kEsc || byte < 0x20 || byte >= 0x7F) {
    // A control byte cannot be part of a sequence: the sequence was broken
    // off, and the byte starts afresh.
    state = State::kGround;
    Ground(byte, nowMs);
    return;
  }
  if (state == State::kLinuxFunction) {
    state = State::kGround;
    if (byte >= 'A' && byte <= 'E') {
      EmitKey(Extended(static_cast<std::uint8_t>(kScanF1 + byte - 'A')));
    }
    return;
  }
  if (state == State::kCsi && byte == '[' && parameterCount == 0) {
    state = State::kLinuxFunction;
    return;
  }
  if (byte >= 0x40) {
    const State finished = state;
    state = State::kGround;
    if (sequenceOverflow) return;
    if (finished == State::kCsi) {
      FinishCsi(byte);
    } else {
      FinishSs3(byte);
    }
    return;
  }
  if (parameterCount == kMaxParameterBytes) {
    sequenceOverflow = true;
  } else {
    parameters[parameterCount++] = byte;
  }
}

void KeyDecoder::FinishCsi(std::uint8_t final) {
  const auto parsed =
      ParseParameters(std::span<const std::uint8_t>(parameters.data(), parameterCount));
  if (!parsed) return;
  const Parameters& p = *parsed;
  if (p.marker == '<') {
    if ((final != 'M' && final != 'm') || p.count != 3 || p.values[1] < 1 || p.values[2] < 1) {
      return;
    }
    const int code = p.values[0];
    MouseReport report;
    report.button = static_cast<std::uint8_t>(code & 3);
    report.motion = (code & 32) != 0;
    report.wheel = (code & 64) != 0;
    report.release = final == 'm';
    report.column = static_cast<std::uint16_t>(p.values[1]);
    report.row = static_cast<std::uint16_t>(p.values[2]);
    EmitMouse(report);
    return;
  }
  if (p.marker != 0) return;
  if (final == '~') {
    if (p.count == 0) return;
    if (const auto key = TildeKey(p.values[0])) EmitKey(*key);
    return;
  }
  if (final == 'Z') {
    EmitKey(Extended(kScanShiftTab));
    return;
  }
  if (final == 'M' && p.count == 0) {
    state = State::kOldMouse;
    parameterCount = 0;
    return;
  }
  // Modified forms such as ESC [ 1 ; 5 A count as the plain key.
  if (p.count > 0 && p.values[0] > 1) return;
  if (const auto key = CursorKey(final)) EmitKey(*key);
}

void KeyDecoder::FinishSs3(std::uint8_t final) {
  const auto parsed =
      ParseParameters(std::span<const std::uint8_t>(parameters.data(), parameterCount));
  if (!parsed || parsed->marker != 0) return;
  if (const auto key = CursorKey(final)) {
    EmitKey(*key);
  } else if (final == 'M') {
    EmitKey(kKeyEnter);  // keypad Enter in application mode
  } else if (final >= 'j' && final <= 'y') {
    EmitKey(Plain(static_cast<std::uint8_t>("*+,-./0123456789"[final - 'j'])));
  }
}

void KeyDecoder::FinishOldMouse() {
  state = State::kGround;
  const int code = parameters[0] - 32;
  const int column = parameters[1] - 32;
  const int row = parameters[2] - 32;
  if (code < 0 || column < 1 || row < 1) return;
  MouseReport report;
  report.motion = (code & 32) != 0;
  report.wheel = (code & 64) != 0;
  report.button = static_cast<std::uint8_t>(code & 3);
  report.release = report.button == MouseReport::kAnyButton && !report.motion;
  report.column = static_cast<std::uint16_t>(column);
  report.row = static_cast<std::uint16_t>(row);
  EmitMouse(report);
}

}  // namespace type7402
