#pragma once

#include "messages/message_code.h"

namespace type7402 {

// Exit statuses of the commands; with several ports the highest counts.
inline constexpr int kBatchDone = 0;
inline constexpr int kBatchDiffers = 1;  // compare: an area differs
inline constexpr int kBatchRefused = 2;
inline constexpr int kBatchPortFailed = 3;      // cannot open, or held elsewhere
inline constexpr int kBatchNoResponse = 4;      // no telephone answering
inline constexpr int kBatchWrongTelephone = 5;  // a telephone of the wrong type
inline constexpr int kBatchTransferFailed = 6;
inline constexpr int kBatchFileFailed = 7;  // the FILE of read or export not written

// The status a failure of the exchange or of writing FILE gives.
int BatchStatus(MessageCode code);

}  // namespace type7402
