#pragma once

#include <cstdint>
#include <string_view>

#include "phone/app/status_line.h"
#include "phone/operations/operation_core.h"
#include "platform/video_memory.h"

namespace type7402 {

// The open Reading, Writing or Comparing box, drawn in `video`, as an
// operation's observer: each area's name goes after "Reading " or "Writing "
// as the area starts (unless `captions` is off), Compare's verdicts fill the
// box. The status line follows the frames under the caption `verb` and the
// area's name.
class ProgressBox : public OperationObserver {
 public:
  ProgressBox(VideoMemory& givenVideo, StatusLine& givenStatus, std::string_view givenVerb)
      : video(givenVideo), status(givenStatus), verb(givenVerb) {}

  void AreaStarted(OperationArea area, std::uint16_t framesExpected,
                   std::uint32_t lineBytes) override;
  void WritePlanned(std::uint32_t lineBytes, std::uint32_t pauseMs) override {
    status.WritePlanned(lineBytes, pauseMs);
  }
  void AreaPauses(std::uint32_t pauseMs) override { status.AreaPauses(pauseMs); }
  void FrameDone(std::uint16_t frames, std::uint32_t lineBytesToGo) override {
    status.FrameDone(frames, lineBytesToGo);
  }
  void Compared(const CompareVerdicts& verdicts) override;

  bool captions = true;

 private:
  VideoMemory& video;
  StatusLine& status;
  std::string_view verb;
};

// Writes an area's name after "Reading " or "Writing " in the open progress
// box and puts the cursor back after "Please wait... ".
void WriteCaption(VideoMemory& video, std::string_view caption);

}  // namespace type7402
