#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "messages/message_code.h"
#include "phone/memory/data_file_format.h"
#include "phone/memory/memory_image.h"
#include "platform/base/call_result.h"
#include "platform/calendar.h"

namespace type7402 {

// How a file routine ended: its message code and, when it failed, the call
// that failed with the path it worked on; when the content was at fault,
// not the system, the failure holds the path alone.
struct FileResult {
  MessageCode code = MessageCode::kNone;
  CallResult failure;
};

// Whether loading a configuration file stamps today's date into it (as a
// load before programming does) or takes the file as stored.
enum class DateStamp : std::uint8_t { kToday, kAsStored };

// A load's result and, when it succeeded, the areas the file carried.
struct DataFileLoad : FileResult {
  AreaSet areas;
};

// Loads a data file into `image`: 0, or the code of what failed (99 empty
// name, 18 open, 19 read or early end, 14 signature, 20 close). Nothing of
// the image changes unless the file's areas were read completely; a
// configuration file also stamps today's date from `calendar` unless
// `stamp` says to take it as stored.
DataFileLoad LoadDataFile(MemoryImage& image, std::string_view fileName, Calendar& calendar,
                          DateStamp stamp = DateStamp::kToday);

// Whether `fileName` can be saved, found out without creating anything (the
// name resolved, the earlier file or the directory checked), so that
// nothing is left behind when the save never comes. 0, or 15 with the path
// and the reason.
FileResult CheckSaveTarget(std::string_view fileName);

// Saves the areas that `areas` and the name select (see EncodeDataFile),
// replacing an earlier file only once the new one is complete: 0, or 99
// empty name, 15 cannot create (also for a set that selects no area), 16
// write, 17 flush or close. On failure the earlier file stays as it was.
FileResult SaveDataFile(const MemoryImage& image, std::string_view fileName, AreaSet areas);
// The same with the kind of file chosen from `kindName` in place of the
// file's own name, for a name that was not upper-cased by the prompt.
FileResult SaveDataFile(const MemoryImage& image, std::string_view fileName, AreaSet areas,
                        std::string_view kindName);

// True when the file can be opened for reading.
bool FileExists(std::string_view fileName);

}  // namespace type7402
