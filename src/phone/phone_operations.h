#pragma once

#include <cstdint>
#include <string_view>

#include "phone/operation_core.h"

namespace type7402 {

// The open Reading, Writing or Comparing box as an operation's observer:
// each area's name goes after "Reading " or "Writing " as the area starts
// (unless `captions` is off), Compare's verdicts fill the box.
class ProgressBox : public OperationObserver {
 public:
  void AreaStarted(OperationArea area, std::uint16_t framesExpected,
                   std::uint32_t lineBytes) override;
  void Compared(const CompareVerdicts& verdicts) override;

  bool captions = true;
};

// Writes an area's name after "Reading " or "Writing " in the open progress
// box and puts the cursor back after "Please wait... ".
void WriteCaption(std::string_view caption);

}  // namespace type7402
