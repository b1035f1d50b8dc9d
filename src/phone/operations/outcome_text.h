#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "messages/message_code.h"
#include "phone/operations/operation_area.h"
#include "platform/base/call_result.h"

namespace type7402 {

// "COM1": a port as the status line and the outcomes name it.
std::string PortName(std::uint16_t port);

// The outcomes, each as the status line shows it.
std::string TimedOutcome(std::string_view what, int hour, int minute);  // "Read 09:05"
// "Read failed: Receive error. (bad checksum in frame 1 of Customer Data)":
// the box's lines joined, then the reason when there is one.
std::string FailedOutcome(std::string_view operation, MessageCode code,
                          std::string_view reason = {});
// "COM1 /dev/ttyS1: No such file or directory"; the box's text without errno.
std::string PortFailureOutcome(std::uint16_t port, const CallResult& failure);
// The reason part of it: "No such file or directory", or the box's text
// when the system gave none.
std::string PortFailureReason(const CallResult& failure);
// "LOAD file NAME: Permission denied"; the box's text when the system gave
// no reason.
std::string FileFailureOutcome(std::string_view use, const CallResult& failure, MessageCode code);
// "Country record 3 byte 12: memory 0A, telephone 0B; 5 bytes differ".
std::string DifferenceOutcome(const CompareDifference& difference);

}  // namespace type7402
