/*
 * Maps a text cell to its zone.
 */
#include "ui/input/hot_zone.h"

namespace type7402 {

const HotZone* ZoneList::FindZone(std::uint16_t column, std::uint16_t row) const {
  for (const HotZone& zone : zones) {
    // Points into the list, so emptying it invalidates the result.
    if (zone.Contains(column, row)) return &zone;
  }
  return nullptr;
}

}  // namespace type7402
