#include "shell/service_log/batch_status.h"

namespace type7402 {

int BatchStatus(MessageCode code) {
  switch (code) {
    case MessageCode::kNone:
      return kBatchDone;
    case MessageCode::kNoResponse:
      return kBatchNoResponse;
    case MessageCode::kWrongTelephone:
      return kBatchWrongTelephone;
    case MessageCode::kSaveOpenFailed:
    case MessageCode::kSaveWriteFailed:
    case MessageCode::kSaveCloseFailed:
      return kBatchFileFailed;
    case MessageCode::kUnexpectedResponse:
    case MessageCode::kReceiveError:
    case MessageCode::kTransmitError:
    case MessageCode::kWriteDataError:
    case MessageCode::kNoSerialNumber:
    case MessageCode::kNoConfigFile:
    case MessageCode::kConfigVersion:
    case MessageCode::kLoadOpenFailed:
    case MessageCode::kLoadReadFailed:
    case MessageCode::kLoadCloseFailed:
    case MessageCode::kLoadFileError:
    case MessageCode::kNoShortNumbers:
    case MessageCode::kNoTextsFile:
    case MessageCode::kTextsVersion:
    case MessageCode::kPortOpenFailed:
    case MessageCode::kCountryDataErrors:
    case MessageCode::kFileChecksum:
    case MessageCode::kEmptyFileName:
      break;
  }
  return kBatchTransferFailed;
}

}  // namespace type7402
