// The one line a message code reads as outside the error box.
#include "messages/message_code.h"

#include <gtest/gtest.h>

#include <string>

namespace type7402 {
namespace {

TEST(MessageCodeTest, TextJoinsTheBoxLinesWithSingleBlanks) {
  struct Case {
    MessageCode code;
    std::string text;
  };
  const Case cases[] = {
      {MessageCode::kReceiveError, "Receive error."},
      {MessageCode::kNoResponse, "No response from mobile telephone."},
      {MessageCode::kWrongTelephone,
       "This program does not work with the connected mobile telephone."},
      {MessageCode::kCountryDataErrors, "Errors detected in the telephone's country data areas."},
      // Codes without lines read as nothing, whether between the numbered
      // ones, past the last, or no error at all.
      {MessageCode::kNone, ""},
      {static_cast<MessageCode>(8), ""},
      {MessageCode::kEmptyFileName, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.code));
    EXPECT_EQ(MessageText(c.code), c.text);
  }
}

}  // namespace
}  // namespace type7402
