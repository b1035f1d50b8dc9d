/*
 * Feeds raw terminal bytes to a KeyDecoder and checks which key and mouse events come out. Most
 * tests are tables: RunCases gives each case a new decoder, Decode feeds it the timed reads, lets
 * pending input expire and drains the events, and Describe turns both actual and expected events
 * into text to compare. Time is passed in as plain milliseconds, so timeouts are tested without
 * sleeping. The last two tests drive a decoder directly, for its expiry times and for its recovery
 * after noise.
 */
#include "platform/input/key_decoder.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace type7402 {
namespace {

// A key has either a character or a scan code, with the other field zero: Key(27) is Esc,
// Ext(0x48) is the up arrow.
InputEvent Key(std::uint8_t character) { return InputEvent{false, KeyCode{character, 0}, {}}; }
InputEvent Ext(std::uint8_t scan) { return InputEvent{false, KeyCode{0, scan}, {}}; }
InputEvent Mouse(std::uint8_t button, std::uint16_t column, std::uint16_t row, bool release = false,
                 bool motion = false, bool wheel = false) {
  return InputEvent{true, {}, MouseReport{button, release, motion, wheel, column, row}};
}

// Reads without a time all arrive at 0 ms, so no timeout can pass between them.
struct Read {
  std::string bytes;
  std::uint64_t atMs = 0;
};

// `reads` must not be empty, since the last one's time sets the expiry. Expire comes before the
// draining because a lone Esc becomes an event only when its wait ends.
std::vector<InputEvent> Decode(KeyDecoder& decoder, const std::vector<Read>& reads) {
  std::vector<InputEvent> events;
  for (const Read& read : reads) {
    decoder.Feed(
        std::span(reinterpret_cast<const std::uint8_t*>(read.bytes.data()), read.bytes.size()),
        read.atMs);
  }
  // Long after the last read: whatever is pending is finished.
  decoder.Expire(reads.back().atMs + 10'000);
  for (InputEvent event; decoder.Next(event);) events.push_back(event);
  return events;
}

// Codes are written as numbers, so control keys stay readable in a failure message: Key(13) gives
// "(13,0)".
std::string Describe(const std::vector<InputEvent>& events) {
  std::string text;
  for (const InputEvent& e : events) {
    if (e.isMouse) {
      text += "mouse(" + std::to_string(e.mouse.button) + " " + std::to_string(e.mouse.column) +
              "," + std::to_string(e.mouse.row) + (e.mouse.release ? " up" : "") +
              (e.mouse.motion ? " drag" : "") + (e.mouse.wheel ? " wheel" : "") + ") ";
    } else {
      text += "(" + std::to_string(e.key.character) + "," + std::to_string(e.key.scan) + ") ";
    }
  }
  return text;
}

struct Case {
  const char* name;
  std::vector<Read> reads;
  std::vector<InputEvent> expected;
};

void RunCases(const std::vector<Case>& cases, bool utf8Input = true) {
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    KeyDecoder decoder(utf8Input);
    EXPECT_EQ(Describe(Decode(decoder, c.reads)), Describe(c.expected));
  }
}

// Characters come out in a one-byte DOS code page: C3 96 is Ö in UTF-8 and gives 153. In
// "\r\n\n\r\n" each CR takes the LF right after it along and the middle LF counts alone, which
// makes three Enters. The NUL case passes its length because a plain C string would end at the
// zero byte.
TEST(KeyDecoderTest, OrdinaryKeys) {
  RunCases({
      {"printable", {{"aZ1 ~"}}, {Key('a'), Key('Z'), Key('1'), Key(' '), Key('~')}},
      {"backspace as DEL and as BS", {{"\x7f\x08"}}, {Key(8), Key(8)}},
      {"Enter as CR, as LF, CR LF once", {{"\r\n\n\r\n"}}, {Key(13), Key(13), Key(13)}},
      {"CR LF split over reads", {{"\r"}, {"\n"}}, {Key(13)}},
      {"Tab", {{"\t"}}, {Key(9)}},
      {"Ctrl keys arrive as characters",
       {{"\x03\x1a\x13\x11\x18"}},
       {Key(3), Key(26), Key(19), Key(17), Key(24)}},
      {"UTF-8 Nordic letters",
       {{"\xC3\x96\xC3\xB8\xC3\x85\xC3\xA6"}},
       {Key(153), Key(155), Key(143), Key(145)}},
      {"UTF-8 split inside a character", {{"\xC3"}, {"\x96"}}, {Key(153)}},
      {"UTF-8 character with no screen glyph is dropped",
       {{"\xE2\x82\xAC"
         "a"}},
       {Key('a')}},
      {"NUL is no key", {{std::string("\0b", 2)}}, {Key('b')}},
  });
}

// Terminals send several forms for one key, and all must give the same scan code. A modifier is
// discarded: in "1;5A" only the final A counts, so Ctrl-Up is plain Up.
TEST(KeyDecoderTest, CursorAndEditingKeys) {
  RunCases({
      {"CSI arrows", {{"\x1b[A\x1b[B\x1b[D\x1b[C"}}, {Ext(0x48), Ext(0x50), Ext(0x4B), Ext(0x4D)}},
      {"SS3 arrows", {{"\x1bOA\x1bOB\x1bOD\x1bOC"}}, {Ext(0x48), Ext(0x50), Ext(0x4B), Ext(0x4D)}},
      {"Home and End, CSI and SS3",
       {{"\x1b[H\x1b[F\x1bOH\x1bOF"}},
       {Ext(0x47), Ext(0x4F), Ext(0x47), Ext(0x4F)}},
      {"Home and End, tilde forms",
       {{"\x1b[1~\x1b[7~\x1b[4~\x1b[8~"}},
       {Ext(0x47), Ext(0x47), Ext(0x4F), Ext(0x4F)}},
      {"Insert, Delete, PgUp, PgDn",
       {{"\x1b[2~\x1b[3~\x1b[5~\x1b[6~"}},
       {Ext(0x52), Ext(0x53), Ext(0x49), Ext(0x51)}},
      {"Shift-Tab", {{"\x1b[Z"}}, {Ext(0x0F)}},
      {"modified arrow counts as the arrow", {{"\x1b[1;5A\x1b[1;2H"}}, {Ext(0x48), Ext(0x47)}},
      {"keypad in application mode", {{"\x1bOM\x1bOq\x1bOk"}}, {Key(13), Key('1'), Key('+')}},
  });
}

// The scan codes run without a gap from 0x3B for F1 to 0x44 for F10, but the tilde numbers skip
// 16, so F6 is 17. An unknown number is swallowed up to its tilde, so none of its digits turn into
// keys.
TEST(KeyDecoderTest, FunctionKeys) {
  RunCases({
      {"F1..F4 as SS3",
       {{"\x1bOP\x1bOQ\x1bOR\x1bOS"}},
       {Ext(0x3B), Ext(0x3C), Ext(0x3D), Ext(0x3E)}},
      {"F1..F5 as CSI n ~",
       {{"\x1b[11~\x1b[12~\x1b[13~\x1b[14~\x1b[15~"}},
       {Ext(0x3B), Ext(0x3C), Ext(0x3D), Ext(0x3E), Ext(0x3F)}},
      {"F6..F10 as CSI n ~",
       {{"\x1b[17~\x1b[18~\x1b[19~\x1b[20~\x1b[21~"}},
       {Ext(0x40), Ext(0x41), Ext(0x42), Ext(0x43), Ext(0x44)}},
      {"Linux console F1..F5",
       {{"\x1b[[A\x1b[[B\x1b[[C\x1b[[D\x1b[[E"}},
       {Ext(0x3B), Ext(0x3C), Ext(0x3D), Ext(0x3E), Ext(0x3F)}},
      {"modified F1 as CSI 1;2P", {{"\x1b[1;2P"}}, {Ext(0x3B)}},
      {"F11, F12 and unknown ones are dropped whole", {{"\x1b[23~\x1b[24~\x1b[99~x"}}, {Key('x')}},
  });
}

// An ESC may stand alone or begin Alt-letter, and time decides: a letter 99 ms later joins it, one
// at 100 ms is a key of its own. A meta byte is the letter with the top bit set: 0xFA is 'z' +
// 0x80, hence Alt-Z. Some literals are split because a hex escape would take a following 'a' or
// digit as its own.
TEST(KeyDecoderTest, EscAndAltKeys) {
  RunCases({
      {"lone Esc", {{"\x1b", 0}}, {Key(27)}},
      {"Esc twice", {{"\x1b\x1b", 0}}, {Key(27), Key(27)}},
      {"Alt-letter as ESC + letter",
       {{"\x1bz\x1bZ\x1b"
         "a"}},
       {Ext(0x2C), Ext(0x2C), Ext(0x1E)}},
      {"Alt-digit",
       {{"\x1b"
         "1\x1b"
         "9\x1b"
         "0"}},
       {Ext(0x78), Ext(0x80), Ext(0x81)}},
      {"ESC + letter split within 100 ms", {{"\x1b", 0}, {"x", 99}}, {Ext(0x2D)}},
      {"ESC, then a letter after 100 ms", {{"\x1b", 0}, {"x", 100}}, {Key(27), Key('x')}},
      {"Esc then another key", {{"\x1b\t"}}, {Key(27), Key(9)}},
      {"Esc then a UTF-8 letter", {{"\x1b\xC3\x96"}}, {Key(27), Key(153)}},
      {"Alt-letter as meta byte, not UTF-8", {{"\xFA"}}, {Ext(0x2C)}},
      {"meta byte then a key", {{"\xE1q"}}, {Ext(0x1E), Key('q')}},
      {"meta byte alone", {{"\xE4", 0}}, {Ext(0x20)}},
  });
  // Without UTF-8, 0xC3 starts no longer character and is read as Alt-C at once. 0xA3 without its
  // top bit is '#', which is no letter, so it is taken as the Latin-1 pound sign, 156.
  RunCases({{"meta byte, 8-bit input", {{"\xFA\xC3"}}, {Ext(0x2C), Ext(0x2E)}},
            {"Latin-1 sign, 8-bit input", {{"\xA3"}}, {Key(156)}}},
           false);
}

// A broken sequence is dropped whole while the byte that breaks it off still counts: "ESC [ 3 CR"
// gives just Enter. The exceptions are a bare "ESC [" and "ESC O", which a user can type and which
// therefore turn into keys when time runs out.
TEST(KeyDecoderTest, SplitAndBrokenSequences) {
  RunCases({
      {"CSI split after ESC", {{"\x1b", 0}, {"[A", 5}}, {Ext(0x48)}},
      {"CSI split after [", {{"\x1b[", 0}, {"A", 5}}, {Ext(0x48)}},
      {"tilde form split in the number", {{"\x1b[1", 0}, {"5~", 5}}, {Ext(0x3F)}},
      {"byte by byte", {{"\x1b", 0}, {"[", 1}, {"2", 2}, {"1", 3}, {"~", 4}}, {Ext(0x44)}},
      {"ESC [ alone is Esc and [", {{"\x1b[", 0}}, {Key(27), Key('[')}},
      {"ESC O alone is Alt-O", {{"\x1bO", 0}}, {Ext(0x18)}},
      {"unfinished sequence times out, next key kept",
       {{"\x1b[1;", 0}, {"k", KeyDecoder::kBrokenSequenceMs}},
       {Key('k')}},
      {"new ESC breaks off a sequence", {{"\x1b[1\x1b[B"}}, {Ext(0x50)}},
      {"control byte breaks off a sequence", {{"\x1b[3\r"}}, {Key(13)}},
      {"overlong sequence dropped whole", {{"\x1b[" + std::string(200, '1') + "~y"}}, {Key('y')}},
      {"private and intermediate forms dropped", {{"\x1b[?1;2c\x1b[ q\x1b[>0;1;2cw"}}, {Key('w')}},
  });
}

// An SGR button number carries flags: 34 is button 2 plus 32 for motion, 16 is a modifier and is
// discarded, 64 marks the wheel. The old form adds 32 to each value: '!' is 33 and means 1, 0xA0
// means column 128. There '#' gives 3, a release that does not tell which button.
TEST(KeyDecoderTest, MouseReports) {
  RunCases({
      {"SGR press and release",
       {{"\x1b[<0;12;3M\x1b[<0;12;3m"}},
       {Mouse(0, 12, 3), Mouse(0, 12, 3, true)}},
      {"SGR right button drag",
       {{"\x1b[<2;1;1M\x1b[<34;80;25M\x1b[<2;80;25m"}},
       {Mouse(2, 1, 1), Mouse(2, 80, 25, false, true), Mouse(2, 80, 25, true)}},
      {"SGR with modifier bits", {{"\x1b[<16;5;6M"}}, {Mouse(0, 5, 6)}},
      {"SGR wheel", {{"\x1b[<64;5;6M"}}, {Mouse(0, 5, 6, false, false, true)}},
      {"SGR large position", {{"\x1b[<0;300;120M"}}, {Mouse(0, 300, 120)}},
      {"SGR split", {{"\x1b[<0;1", 0}, {"2;3M", 3}}, {Mouse(0, 12, 3)}},
      {"SGR with zero or missing position dropped", {{"\x1b[<0;0;3M\x1b[<0;4M."}}, {Key('.')}},
      {"old three-byte report",
       {{"\x1b[M !!\x1b[M#!!"}},
       {Mouse(0, 1, 1), Mouse(MouseReport::kAnyButton, 1, 1, true)}},
      {"old report with high bytes", {{"\x1b[M \xA0\x39"}}, {Mouse(0, 128, 25)}},
  });
}

TEST(KeyDecoderTest, ExpiryTimes) {
  KeyDecoder decoder;
  EXPECT_EQ(decoder.MsUntilExpiry(0), std::nullopt);
  const std::uint8_t esc[] = {0x1B};
  decoder.Feed(esc, 1000);
  // The ESC came at 1000 and waits 100 ms, so 60 remain at 1040. Expire does nothing at 1099 and
  // yields the key at exactly 1100.
  EXPECT_EQ(decoder.MsUntilExpiry(1040), 60u);
  decoder.Expire(1099);
  EXPECT_FALSE(decoder.HasEvents());
  decoder.Expire(1100);
  InputEvent event;
  ASSERT_TRUE(decoder.Next(event));
  EXPECT_EQ(event, Key(27));
  EXPECT_EQ(decoder.MsUntilExpiry(1100), std::nullopt);

  // Once a sequence has clearly begun, the longer limit for broken sequences applies instead of
  // the 100 ms for a lone ESC.
  const std::uint8_t partial[] = {0x1B, '[', '1'};
  decoder.Feed(partial, 2000);
  EXPECT_EQ(decoder.MsUntilExpiry(2000), KeyDecoder::kBrokenSequenceMs);
}

TEST(KeyDecoderTest, NeverCrashesOnNoise) {
  // Every byte pair and a pseudo-random stream: whatever comes out, the
  // decoder ends idle and keeps decoding.
  KeyDecoder decoder;
  // The fixed seed makes each run feed the same bytes, so a failure can be repeated.
  std::uint32_t seed = 12345;
  std::vector<std::uint8_t> noise;
  for (int i = 0; i < 20000; ++i) {
    seed = seed * 1103515245 + 12345;
    const std::uint8_t byte = static_cast<std::uint8_t>(seed >> 16);
    // Plenty of ESC and [ so that sequences start often.
    noise.push_back((seed & 0x300) == 0 ? 0x1B : (seed & 0x300) == 0x100 ? '[' : byte);
  }
  for (int first = 0; first < 256; ++first) {
    for (int second = 0; second < 256; ++second) {
      noise.push_back(static_cast<std::uint8_t>(first));
      noise.push_back(static_cast<std::uint8_t>(second));
    }
  }
  decoder.Feed(noise, 0);
  decoder.Expire(10'000);
  // The noise events must be drained first, or Next would return one of them instead of the arrow
  // fed below.
  for (InputEvent event; decoder.Next(event);) {
  }
  EXPECT_EQ(decoder.MsUntilExpiry(10'000), std::nullopt);
  const std::uint8_t up[] = {0x1B, '[', 'A'};
  decoder.Feed(up, 20'000);
  InputEvent event;
  ASSERT_TRUE(decoder.Next(event));
  EXPECT_EQ(event, Ext(0x48));
}

}  // namespace
}  // namespace type7402
