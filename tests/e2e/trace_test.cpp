// --trace=FILE in the full-screen program against the virtual telephone.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <regex>
#include <string>
#include <vector>

#include "program_run.h"

namespace {

// One parsed trace line. A line without bytes keeps `dir` at '-' and `bytes` empty; a line whose
// bytes carry no name has an empty `event`.
struct TraceLine {
  std::uint64_t ms = 0;
  char dir = '-';
  std::string bytes;  // as written: "cb c9 c1 cc"
  std::string event;
};

// Splits at line feeds and keeps a last piece that lacks one, so "a\n" and "a" both give {"a"} and
// an empty text gives no lines. A missing final line feed is therefore invisible in the result;
// ParseTrace checks for it separately.
std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::size_t from = 0;
  for (std::size_t end; (end = text.find('\n', from)) != std::string::npos; from = end + 1) {
    lines.push_back(text.substr(from, end - from));
  }
  if (from < text.size()) lines.push_back(text.substr(from));
  return lines;
}

// Every line must be in the documented format, with time never running back.
std::vector<TraceLine> ParseTrace(const std::string& text) {
  // The order of the alternatives does not matter: the whole row has to match, so "type" cannot
  // win over "type answer=6". A new event must be added here or its rows count as malformed.
  static const std::string kEvent =
      "testmode|testmode entered|timeout testmode|type|type answer=[0-9]+|timeout type|"
      "handshake (?:read|write) block=[0-9]+|ack|timeout ack|frame len=[0-9]+ sum=(?:ok|bad)|"
      "end|end exchange|esn|display";
  // Groups: 1 the time, 2 the direction, 3 the bytes, 4 the event after bytes, 5 the event of a
  // '-' row. "12 > cb c9 c1 cc handshake read block=1" fills 1 to 4, "15 - testmode entered" fills
  // 1 and 5.
  static const std::regex kLine("([0-9]+) (?:([<>]) ([0-9a-f]{2}(?: [0-9a-f]{2})*)(?: (" + kEvent +
                                "))?|- (" + kEvent + "))");
  EXPECT_TRUE(!text.empty() && text.back() == '\n') << "whole lines";
  std::vector<TraceLine> lines;
  std::uint64_t last = 0;
  for (const std::string& row : Lines(text)) {
    std::smatch m;
    if (!std::regex_match(row, m, kLine)) {
      ADD_FAILURE() << "not a trace line: \"" << row << "\"";
      // A malformed row fails the test but is only left out, so one run reports every such row.
      continue;
    }
    // A group that took no part in the match converts to an empty string, which is how missing
    // bytes or a missing event end up empty.
    TraceLine line{std::stoull(m[1]), m[2].matched ? m[2].str()[0] : '-', m[3],
                   m[2].matched ? m[4].str() : m[5].str()};
    // Equal times pass: several lines may fall within the same millisecond.
    EXPECT_GE(line.ms, last) << row;
    last = line.ms;
    lines.push_back(line);
  }
  return lines;
}

// The lines other than display bytes, from the first of `event` on, as
// "dir event" (bytes no event names as "dir bytes").
std::vector<std::string> From(const std::vector<TraceLine>& lines, const std::string& event,
                              std::size_t count) {
  std::vector<std::string> out;
  // The match is on the whole event text. When it occurs nowhere the result is empty, and the
  // caller's comparison then fails instead of reading past the end.
  auto at = std::find_if(lines.begin(), lines.end(),
                         [&](const TraceLine& l) { return l.event == event; });
  for (; at != lines.end() && out.size() < count; ++at) {
    // Skipped before anything is added, so display lines do not use up `count` wherever they fall
    // between the others.
    if (at->event == "display") continue;
    out.push_back(std::string(1, at->dir) + " " + (at->event.empty() ? at->bytes : at->event));
  }
  return out;
}

// The first line with exactly this event, or null. The pointer refers into the caller's vector, so
// that vector must outlive it and stay unchanged.
const TraceLine* Find(const std::vector<TraceLine>& lines, const std::string& event) {
  const auto at = std::find_if(lines.begin(), lines.end(),
                               [&](const TraceLine& l) { return l.event == event; });
  return at == lines.end() ? nullptr : &*at;
}

// n bytes are written as 3n - 1 characters: "cb c9 c1 cc" has 11, and 12 / 3 gives 4. No bytes
// give 1 / 3 = 0.
std::size_t ByteCount(const TraceLine& line) { return (line.bytes.size() + 1) / 3; }

TEST(Trace, AReadAndAProgramLineByLine) {
  ProgramRun::Setup setup;
  setup.programArguments = {"--trace=trace.log"};
  ProgramRun run(setup);
  ASSERT_TRUE(run.WaitResting());
  ASSERT_TRUE(run.RunOperation(keys::kF2)) << run.Terminal().Screen();
  // Programming asks a question first, so the key is typed alone and the "y" then starts the
  // operation that RunOperation waits for.
  run.Terminal().Type(keys::kF3);
  ASSERT_TRUE(run.Terminal().WaitForText("Are you sure (Y/N) ?", 5000));
  ASSERT_TRUE(run.RunOperation("y")) << run.Terminal().Screen();
  EXPECT_EQ(run.Quit(), 0);

  struct stat st {};
  ASSERT_EQ(stat(run.Path("trace.log").c_str(), &st), 0);
  // The mask keeps the set-id and sticky bits as well as the permissions, so the file must be
  // readable and writable by its owner and nothing more.
  EXPECT_EQ(st.st_mode & 07777, 0600u);
  const std::vector<TraceLine> lines = ParseTrace(run.File("trace.log"));

  EXPECT_EQ(
      From(lines, "testmode", 4),
      (std::vector<std::string>{"> testmode", "- testmode entered", "> type", "< type answer=6"}));
  // "> 01" is a byte the trace has no event for, so From shows the byte itself. Block 3 follows
  // the end of block 1 directly, without a new test mode entry.
  EXPECT_EQ(From(lines, "handshake read block=1", 7),
            (std::vector<std::string>{"> handshake read block=1", "< ack", "> 01",
                                      "< frame len=154 sum=ok", "> ack", "< end",
                                      "> handshake read block=3"}));
  // Writing mirrors reading: the frame goes out, the acknowledge comes in, and the program sends
  // the end byte.
  EXPECT_EQ(From(lines, "handshake write block=1", 6),
            (std::vector<std::string>{"> handshake write block=1", "< ack", "> 01",
                                      "> frame len=154 sum=ok", "< ack", "> end"}));
  // One for the read and one for the programming.
  EXPECT_EQ(std::count_if(lines.begin(), lines.end(),
                          [](const TraceLine& l) { return l.event == "end exchange"; }),
            2);
  const TraceLine* handshake = Find(lines, "handshake read block=1");
  ASSERT_NE(handshake, nullptr);
  EXPECT_EQ(handshake->bytes, "cb c9 c1 cc");
  const TraceLine* frame = Find(lines, "frame len=154 sum=ok");
  ASSERT_NE(frame, nullptr);
  EXPECT_EQ(frame->dir, '<');
  // 2 + 154 + 2 = 158. The length goes high nibble first: 154 is 0x9a, hence "09 0a" at the start.
  EXPECT_EQ(ByteCount(*frame), 158u) << "length nibbles, 154 frame bytes, checksum nibbles";
  EXPECT_EQ(frame->bytes.substr(0, 5), "09 0a");
  const TraceLine* ack = Find(lines, "ack");
  ASSERT_NE(ack, nullptr);
  EXPECT_EQ(ack->bytes, "bb");
  EXPECT_NE(Find(lines, "display"), nullptr) << "the idle display stream is traced too";
}

TEST(Trace, AFrameThatFailsItsChecksum) {
  ProgramRun::Setup setup;
  setup.phoneOptions = {"--fault", "bad-checksum"};
  setup.programArguments = {"--trace=trace.log"};
  ProgramRun run(setup);
  ASSERT_TRUE(run.WaitResting());
  // Typed directly and not through RunOperation, since this read is expected to stop at an error
  // box.
  run.Terminal().Type(keys::kF2);
  ASSERT_TRUE(run.Terminal().WaitForText("Receive error.", 30000)) << run.Terminal().Screen();
  ASSERT_TRUE(run.Dismiss("Receive error."));
  EXPECT_EQ(run.Quit(), 0);

  const std::vector<TraceLine> lines = ParseTrace(run.File("trace.log"));
  // The checksum is answered with bd where a good frame gets bb, and the exchange ends without a
  // second try at the block.
  EXPECT_EQ(From(lines, "handshake read block=1", 6),
            (std::vector<std::string>{"> handshake read block=1", "< ack", "> 01",
                                      "< frame len=154 sum=bad", "> bd", "> end exchange"}))
      << "no acknowledge for the spoilt frame";
  const TraceLine* frame = Find(lines, "frame len=154 sum=bad");
  ASSERT_NE(frame, nullptr);
  // As long as a good frame: only the checksum's value is spoilt, not the number of bytes.
  EXPECT_EQ(ByteCount(*frame), 158u);
}

// The start is refused with status 2 and one line before the screen is
// touched; nothing is written through a planted link.
TEST(Trace, ATraceFileThatCannotBeHadRefusesTheStart) {
  const TemporaryDirectory scratch("type7402-trace");
  ASSERT_FALSE(scratch.Path().empty());
  const std::string victim = scratch.Path() + "/victim";
  std::ofstream(victim) << "keep me\n";
  const std::string planted = scratch.Path() + "/planted.log";
  ASSERT_EQ(symlink(victim.c_str(), planted.c_str()), 0);
  const std::string errorFile = scratch.Path() + "/stderr.txt";

  struct Case {
    std::string file;
    std::string line;
  };
  const Case cases[] = {
      {planted, "type7402: --trace: " + planted + ": is a symbolic link, not followed"},
      {scratch.Path() + "/no/such/dir.log",
       "type7402: --trace: " + scratch.Path() + "/no/such/dir.log: No such file or directory"},
      {scratch.Path(),
       "type7402: --trace: " + scratch.Path() + ": a directory, not a regular file"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    ProgramRun::Setup setup;
    setup.programArguments = {"--trace=" + c.file};
    setup.errorFile = errorFile;
    ProgramRun run(setup);
    EXPECT_EQ(run.Terminal().WaitExit(10000), 2);
    EXPECT_FALSE(run.Terminal().AltScreen()) << "the screen was never taken";
    EXPECT_EQ(run.Terminal().Screen().find_first_not_of(" \n"), std::string::npos);
    EXPECT_EQ(Lines(ReadFile(errorFile)), std::vector<std::string>{c.line});
    EXPECT_FALSE(run.HoldsLine());
  }
  EXPECT_EQ(ReadFile(victim), "keep me\n");
}

// A file-size limit stops the trace part way; the run goes on, the file
// keeps whole lines, and stderr says so once the terminal is given back.
TEST(Trace, AFailedWriteStopsTheTraceAndSaysSoAtExit) {
  const TemporaryDirectory scratch("type7402-trace");
  ASSERT_FALSE(scratch.Path().empty());
  const std::string wrapper = scratch.Path() + "/limited";
  std::ofstream(wrapper) << "#!/bin/sh\nulimit -f 8\nexec " TYPE7402_PROGRAM " \"$@\"\n";
  ASSERT_EQ(chmod(wrapper.c_str(), 0755), 0);
  const std::string errorFile = scratch.Path() + "/stderr.txt";

  ProgramRun::Setup setup;
  setup.program = wrapper;
  // The limit is meant for the trace alone, not for the service log.
  setup.programArguments = {"--trace=trace.log", "--no-log"};
  setup.errorFile = errorFile;
  ProgramRun run(setup);
  ASSERT_TRUE(run.WaitResting());
  ASSERT_TRUE(run.RunOperation(keys::kF2)) << run.Terminal().Screen();
  EXPECT_EQ(ReadFile(errorFile), "") << "nothing said while the screen is up";
  EXPECT_EQ(run.Quit(), 0);

  const std::string trace = run.File("trace.log");
  EXPECT_LE(trace.size(), 4096u);
  ParseTrace(trace);
  EXPECT_EQ(Lines(ReadFile(errorFile)),
            std::vector<std::string>{"type7402: --trace: trace.log: File too large; the trace "
                                     "stopped there"});
}

}  // namespace
