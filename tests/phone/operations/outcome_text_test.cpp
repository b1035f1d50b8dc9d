#include "phone/operations/outcome_text.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <string>

namespace type7402 {
namespace {

TEST(OutcomeTextTest, OutcomesAndReasons) {
  struct Case {
    std::string text;
    const char* expected;
  };
  const Case cases[] = {
      {TimedOutcome("Read", 23, 59), "Read 23:59"},
      {TimedOutcome("Compared: match", 0, 0), "Compared: match 00:00"},
      {FailedOutcome("Read", MessageCode::kNoResponse),
       "Read failed: No response from mobile telephone."},
      {FailedOutcome("Read", MessageCode::kReceiveError,
                     "bad checksum in frame 1 of Customer Data"),
       "Read failed: Receive error. (bad checksum in frame 1 of Customer Data)"},
      {PortFailureOutcome(2, CallResult::Failed(ENOENT, "/dev/ttyS1")),
       "COM2 /dev/ttyS1: No such file or directory"},
      {PortFailureOutcome(3, CallResult{}), "COM3: Unable to open Comport."},
      {FileFailureOutcome("LOAD", CallResult::Failed(EACCES, "STATION1.SAV"),
                          MessageCode::kLoadOpenFailed),
       "LOAD file STATION1.SAV: Permission denied"},
      {FileFailureOutcome("LOAD", CallResult::PathOnly("BAD.SAV"), MessageCode::kConfigVersion),
       "LOAD file BAD.SAV: "},
      {DifferenceOutcome({OperationArea::kCountryData, 2, 12, 0x0A, 0x0B, 5}),
       "Country record 3 byte 12: memory 0A, telephone 0B; 5 bytes differ"},
      {DifferenceOutcome(
           {OperationArea::kAlternativeTexts, std::nullopt, 700, 0x30, std::nullopt, 1}),
       "Alter. Texts byte 700: memory 30, telephone --; 1 byte differs"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.expected);
    EXPECT_EQ(c.text.substr(0, std::string(c.expected).size()), c.expected);
  }
}

}  // namespace
}  // namespace type7402
