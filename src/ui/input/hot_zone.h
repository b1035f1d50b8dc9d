#pragma once

#include <cstdint>
#include <forward_list>

#include "platform/key_code.h"

namespace type7402 {

// A rectangle of text cells (1-based column and row, edges included) and the
// key a mouse click inside it produces.
struct HotZone {
  std::uint16_t x1 = 0;
  std::uint16_t y1 = 0;
  std::uint16_t x2 = 0;
  std::uint16_t y2 = 0;
  KeyCode key{};

  bool Contains(std::uint16_t column, std::uint16_t row) const {
    return x1 <= column && column <= x2 && y1 <= row && row <= y2;
  }
};

// The hot zones of one screen, newest first. The screen that builds the list
// owns it and frees it before it returns; the list frees its zones whenever
// it is emptied or destroyed.
class ZoneList {
 public:
  // Makes the list empty.
  void InitZones() { zones.clear(); }
  // Puts the zone at the front, so that it wins over older overlapping ones.
  void AddZone(const HotZone& zone) { zones.push_front(zone); }
  // Frees every zone; the list is then empty.
  void DoneZones() { zones.clear(); }

  bool Empty() const { return zones.empty(); }
  // The newest zone that holds the cell, or null.
  const HotZone* FindZone(std::uint16_t column, std::uint16_t row) const;

  auto begin() const { return zones.begin(); }
  auto end() const { return zones.end(); }

 private:
  std::forward_list<HotZone> zones;
};

}  // namespace type7402
