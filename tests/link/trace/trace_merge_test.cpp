// Trace lines of several ports merged into one file in time order.
#include "link/trace/trace_merge.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace type7402 {
namespace {

class TextSink : public TraceSink {
 public:
  void WriteLine(std::string_view line) override { text += line; }
  std::string text;
};

// One call on the merge: a line of a source, a NothingBefore, or an end.
struct Step {
  enum Kind { kLine, kNothingBefore, kEnd } kind;
  std::size_t source;
  std::string line;  // kLine: the line without its '\n'
  std::uint64_t ms;  // kNothingBefore
};
Step Line(std::size_t source, std::string line) {
  return {Step::kLine, source, std::move(line), 0};
}
Step NothingBefore(std::size_t source, std::uint64_t ms) {
  return {Step::kNothingBefore, source, {}, ms};
}
Step End(std::size_t source) { return {Step::kEnd, source, {}, 0}; }

TEST(TraceMergeTest, ALineWaitsUntilNoOpenSourceCanSendAnEarlierOne) {
  struct Case {
    const char* name;
    std::vector<Step> steps;  // on sources 0, 1 and 2
    std::string written;      // before the flush
    std::string flushed;      // what the flush adds
  };
  const Case cases[] = {
      {"held while another source has said nothing", {Line(0, "10 a")}, "", "10 a\n"},
      {"each source past the line releases it",
       {Line(0, "10 a"), Line(1, "12 b"), Line(2, "11 c")},
       "10 a\n",
       "11 c\n12 b\n"},
      {"a frame's first byte written late goes before the later lines of the others",
       {Line(1, "20 b"), Line(2, "25 c"), Line(0, "5 a"), NothingBefore(0, 30),
        NothingBefore(1, 30)},
       "5 a\n20 b\n25 c\n",
       ""},
      {"an end releases what waited on that source",
       {Line(0, "10 a"), Line(1, "11 b"), End(2), End(0)},
       "10 a\n11 b\n",
       ""},
      {"a source that promises nothing before its next line",
       {Line(0, "10 a"), NothingBefore(1, 50), NothingBefore(2, 15), Line(0, "40 a")},
       "10 a\n",
       "40 a\n"},
      {"the same millisecond in the order of the sources",
       {Line(2, "7 c"), Line(1, "7 b"), Line(0, "7 a"), End(0), End(1), End(2)},
       "7 a\n7 b\n7 c\n",
       ""},
      {"an ended source sends nothing more",
       {End(1), Line(1, "1 late"), End(2), Line(0, "3 a")},
       "3 a\n",
       ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TextSink sink;
    TraceMerge merge(sink);
    for (int i = 0; i < 3; ++i) merge.AddSource();
    for (const Step& step : c.steps) {
      switch (step.kind) {
        case Step::kLine:
          merge.Add(step.source, step.line + "\n");
          break;
        case Step::kNothingBefore:
          merge.NothingBefore(step.source, step.ms);
          break;
        case Step::kEnd:
          merge.End(step.source);
          break;
      }
    }
    EXPECT_EQ(sink.text, c.written);
    merge.Flush();
    EXPECT_EQ(sink.text, c.written + c.flushed);
  }
}

TEST(TraceMergeTest, LineTimeIsTheLeadingNumber) {
  EXPECT_EQ(TraceMerge::LineMs("1234 /dev/pts/3 > df df df testmode\n"), 1234u);
  EXPECT_EQ(TraceMerge::LineMs("0 - timeout type\n"), 0u);
  EXPECT_EQ(TraceMerge::LineMs("- no time\n"), 0u);
}

}  // namespace
}  // namespace type7402
