#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "phone/memory/memory_image.h"
#include "phone/operations/operation_area.h"

namespace type7402 {

// Customer Data alike in all but the date stamp.
bool SameContent(const CustomerData& first, const CustomerData& second);
// Sets `verdicts.programmed` when the two areas' date stamps differ.
void NoteStamps(const CustomerData& memory, const CustomerData& received,
                CompareVerdicts& verdicts);

// Adds every byte of `memory` from `from` on that `received` (its first
// `receivedSize` bytes; the rest the telephone never sent) does not hold to
// `verdicts`: each into the list, the first also as the difference the
// status line shows, with the count of them all. Customer Data's date stamp
// is left out.
void AddDifferences(std::span<const std::uint8_t> memory, std::span<const std::uint8_t> received,
                    std::size_t receivedSize, std::size_t from, OperationArea area,
                    std::optional<std::uint8_t> slot, CompareVerdicts& verdicts);

// Two images compared as Compare compares memory with the telephone, over
// the areas of `areas`: Customer Data, the Country records either image
// uses (from byte 1, the slot index being the same in both), Alternative
// Texts. `first` takes the place of memory.
CompareVerdicts CompareImages(const MemoryImage& first, const MemoryImage& second, AreaSet areas);

// One differing byte as the status line spells the first, without the
// count: "Country record 3 byte 12: memory 0A, telephone 0B" (telephone
// "--" where it sent nothing). The two words can be others.
std::string DifferenceLine(const CompareDifference& difference,
                           std::string_view firstName = "memory",
                           std::string_view secondName = "telephone");

}  // namespace type7402
