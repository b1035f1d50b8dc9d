#include "phone/app/status_line.h"

#include <gtest/gtest.h>

#include <string>

#include "phone/operations/outcome_text.h"
#include "platform/base/utf8.h"
#include "support/virtual_clock.h"

namespace type7402 {
namespace {

TEST(StatusLineTest, PortFieldNamesTheDeviceAndItsState) {
  struct Case {
    PortStatus port;
    const char* text;
  };
  const Case cases[] = {
      {{0, "", PortState::kNone, {}}, "no port"},
      {{1, "/dev/ttyUSB0", PortState::kOpen, {}}, "COM1 /dev/ttyUSB0 open"},
      {{2, "/dev/ttyS1", PortState::kClosed, {}}, "COM2 /dev/ttyS1 closed"},
      {{1, "/dev/ttyUSB0", PortState::kLost, {}}, "COM1 /dev/ttyUSB0 lost"},
      // After a failed open, why it failed, in place of the state.
      {{1, "/dev/ttyUSB0", PortState::kClosed, "Permission denied"},
       "COM1 /dev/ttyUSB0: Permission denied"},
      {{1, "/dev/serial/by-id/usb-FTDI_FT232R_USB_UART_A50285BI-if00-port0", PortState::kClosed,
        "No such device"},
       "COM1 \xE2\x80\xA6"
       "B_UART_A50285BI-if00-port0: No such device"},
      {{2, "", PortState::kClosed, "Unable to open Comport."}, "COM2: Unable to open Comport."},
      // A by-id path keeps its end, where the adapters differ.
      {{1, "/dev/serial/by-id/usb-FTDI_FT232R_USB_UART_A50285BI-if00-port0", PortState::kOpen, {}},
       "COM1 \xE2\x80\xA6"
       "ART_A50285BI-if00-port0 open"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    const std::size_t width =
        c.port.failure.empty() ? StatusLine::kPortWidth : StatusLine::kFailedPortWidth;
    const std::string field = PortField(c.port, width);
    EXPECT_EQ(field, c.text);
    EXPECT_LE(Utf8Length(field), width);
  }
}

// A write counts the areas still to come: the seconds left only fall.
TEST(StatusLineTest, AWritesSecondsLeftCountEveryAreaToCome) {
  StatusLine status;
  status.WritePlanned(158 + 568 + 736, 2000);
  status.AreaStarted("Writing Customer Data", 1, 158);
  EXPECT_EQ(status.Progress()->SecondsLeft(), 27u);  // 24.37 s of bytes, 2 s of pauses
  status.FrameDone(1, 0);
  EXPECT_EQ(status.Progress()->SecondsLeft(), 24u);
  status.AreaStarted("Writing Country Data", 4, 568);
  status.AreaPauses(2000);
  EXPECT_EQ(status.Progress()->SecondsLeft(), 24u);
  status.FrameDone(4, 0);
  status.AreaStarted("Writing Alternative Texts", 4, 736);
  EXPECT_EQ(status.Progress()->SecondsLeft(), 13u);
  status.Finish("Programmed 09:05");
  status.AreaStarted("Writing Customer Data", 1, 158);
  EXPECT_EQ(status.Progress()->SecondsLeft(), 3u) << "nothing left over from the last plan";
}

TEST(StatusLineTest, ProgressCountsFramesAndTheSecondsLeft) {
  StatusLine status;
  // 568 line bytes (9.5 s at 60 a second) and 2 s of pauses over 4 frames.
  status.AreaStarted("Writing Country Data", 4, 568, 2000);
  const PortStatus port{1, "/dev/ttyS0", PortState::kOpen, {}};
  EXPECT_EQ(status.Text(port, "", false),
            "COM1 /dev/ttyS0 open  Writing Country Data 0/4, 12 s left");
  status.FrameDone(1, 426);  // 7.1 s and 1.5 s to go
  EXPECT_EQ(status.Progress()->SecondsLeft(), 9u);
  EXPECT_EQ(status.Progress()->Percent(), 25);
  status.FrameDone(4, 0);
  EXPECT_EQ(status.Progress()->SecondsLeft(), 0u);
  // A read of what the telephone decides: frames and the seconds so far.
  VirtualClock clock;
  status.SetClock(&clock);
  status.AreaStarted("Reading Country Data", 16, 2272, 0, true);
  clock.AdvanceUs(2'500'000);
  status.FrameDone(2, 1988);
  EXPECT_EQ(ProgressField(*status.Progress()), "Reading Country Data 2 frames, 2 s so far");
  status.AreaStarted("Reading Customer Data", 1, 158);
  EXPECT_EQ(ProgressField(*status.Progress()), "Reading Customer Data 0/1, 3 s left");

  status.Finish(TimedOutcome("Programmed", 9, 5));
  EXPECT_FALSE(status.Progress());
  EXPECT_EQ(status.Text(port, "", true),
            "COM1 /dev/ttyS0 open  Programmed 09:05                                  modified");
  // While a pull-down is open its highlighted key shows instead.
  EXPECT_EQ(status.Text(port, "Alt-X", false), "COM1 /dev/ttyS0 open  Key: Alt-X");
}

// Blank texts are said beside "modified", at the right end, and a long
// outcome gives way to them.
TEST(StatusLineTest, TextsBlankBesideModified) {
  StatusLine status;
  const PortStatus port{1, "/dev/ttyS0", PortState::kOpen, {}};
  status.SetOutcome("Read 09:05");
  struct Case {
    bool modified;
    bool textsBlank;
    const char* text;
  };
  const Case cases[] = {
      {false, true,
       "COM1 /dev/ttyS0 open  Read 09:05                                     texts blank"},
      {true, true,
       "COM1 /dev/ttyS0 open  Read 09:05                           texts blank  modified"},
      {false, false, "COM1 /dev/ttyS0 open  Read 09:05"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(status.Text(port, "", c.modified, c.textsBlank), c.text);
  }
  status.SetOutcome(std::string(70, 'x'));
  const std::string line = status.Text(port, "", true, true);
  EXPECT_EQ(Utf8Length(line), StatusLine::kWidth);
  EXPECT_TRUE(line.ends_with("\xE2\x80\xA6  texts blank  modified")) << line;
}

TEST(StatusLineTest, ALongOutcomeIsCutToTheLine) {
  StatusLine status;
  // The device gives way to a long outcome first.
  status.SetOutcome(
      DifferenceOutcome({OperationArea::kCustomerData, std::nullopt, 16, 0x5B, 0x0A, 5}));
  EXPECT_EQ(status.Text({1, "/dev/ttyUSB0", PortState::kOpen, {}}, "", false),
            "COM1 open  Customer Data byte 16: memory 5B, telephone 0A; 5 bytes differ");
  status.SetOutcome(std::string(100, 'x'));
  const std::string line = status.Text({1, "/dev/ttyS0", PortState::kOpen, {}}, "", true);
  EXPECT_EQ(Utf8Length(line), StatusLine::kWidth);
  EXPECT_NE(line.find("x\xE2\x80\xA6  modified"), std::string::npos) << line;
}

}  // namespace
}  // namespace type7402

namespace type7402 {
namespace {

// An outcome too long for the line is kept whole, once, for saying after the
// screen is gone; one that fits, one cut only beside a long port field, a
// wider line, progress and a menu key are not kept.
TEST(StatusLineCut, KeepsEachOutcomeItHadToCutWhole) {
  StatusLine line;
  const PortStatus port{1, "/dev/ttyUSB0", PortState::kOpen, {}};
  const std::string longOutcome = "Read failed: Receive error. (" + std::string(80, 'x') + ")";
  line.SetOutcome("Read 09:05");
  (void)line.Text(port, "", false);
  // Cut only for the room a failed open's long field takes.
  const PortStatus failed{1, "/dev/serial/by-id/" + std::string(40, 'd'), PortState::kClosed,
                          "Permission denied"};
  line.SetOutcome("LOAD file TYPE7402.CNF: No such file or directory");
  EXPECT_NE(line.Text(failed, "", true, true).find("…"), std::string::npos);
  line.SetOutcome(longOutcome);
  (void)line.Text(port, "Alt-3", false);
  (void)line.Text(port, "", false, false, 200);
  EXPECT_TRUE(line.CutOutcomes().empty());
  (void)line.Text(port, "", false);
  (void)line.Text(port, "", true, true);
  EXPECT_EQ(line.CutOutcomes(), std::vector<std::string>{longOutcome});
  line.AreaStarted("Reading Customer Data", 1, 158);
  (void)line.Text(port, "", false);
  line.Finish(longOutcome);
  (void)line.Text(port, "", false);
  EXPECT_EQ(line.CutOutcomes(), (std::vector<std::string>{longOutcome, longOutcome}));
}

}  // namespace
}  // namespace type7402
