// The one line a failed platform or file call reads as.
#include "platform/base/call_result.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <string>

namespace type7402 {
namespace {

TEST(CallResultTest, TextHasThePartsThereAreInOrder) {
  struct Case {
    CallResult result;
    bool ok;
    std::string text;
    std::string reason;
  };
  const Case cases[] = {
      {{}, true, "", ""},
      {CallResult::Failed(ENOENT, "/tmp/x.log"), false, "/tmp/x.log: No such file or directory",
       "No such file or directory"},
      {CallResult::Failed(EIO, {}, "cannot set the terminal modes"), false,
       "cannot set the terminal modes: Input/output error",
       "cannot set the terminal modes: Input/output error"},
      {CallResult::Failed(EACCES, "/dev/ttyS0", "cannot open"), false,
       "/dev/ttyS0: cannot open: Permission denied", "cannot open: Permission denied"},
      {CallResult::Refused("not a regular file", "/tmp"), false, "/tmp: not a regular file",
       "not a regular file"},
      {CallResult::Refused("the terminal is already in use"), false,
       "the terminal is already in use", "the terminal is already in use"},
      // A refusal counted as an errno for a caller keeps its own words.
      {CallResult::Refused("not a regular file", "/dev/full", EACCES), false,
       "/dev/full: not a regular file", "not a regular file"},
      // A content fault names its file but no failed call.
      {CallResult::PathOnly("/tmp/X.CNF"), true, "/tmp/X.CNF", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(c.result.Ok(), c.ok);
    EXPECT_EQ(c.result.Text(), c.text);
    EXPECT_EQ(c.result.Reason(), c.reason);
  }
}

}  // namespace
}  // namespace type7402
