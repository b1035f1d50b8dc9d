#pragma once

#include <cstdint>

#include "platform/video_memory.h"
#include "ui/forms/edit_field.h"

namespace type7402 {

// Colours of the form window.
inline constexpr std::uint8_t kFormFrameColor = 15;  // white
inline constexpr std::uint8_t kFormTitleColor = 14;  // yellow
inline constexpr std::uint8_t kFormTextColor = 15;   // white
inline constexpr std::uint8_t kFormBackColor = 6;    // brown
// The field being edited in monochrome: black on light grey.
inline constexpr std::uint8_t kMonoHighlightAttr = 112;

// The largest form the screen holds: widest field (col + label + length)
// and lowest row.
inline constexpr int kFormMaxWidth = 74;
inline constexpr int kFormMaxHeight = 23;

// Column of a field's value inside the form: two blanks after the label.
int ValueColumn(const FieldDef& field);

// Writes the label at (col, row) of the current text window, in the current
// attribute.
void DrawLabel(VideoMemory& video, const FieldDef& field);
// Writes the value of a bound field at (ValueColumn, row) in the current
// attribute: two digits for kClassHexByte, four for kClassHexWord, otherwise
// one character per byte. An unbound field shows nothing.
void DrawValue(VideoMemory& video, const FieldDef& field);

// The attribute of the field being edited: black on light grey in monochrome,
// otherwise the normal attribute with its background inverted.
std::uint8_t HighlightAttr(bool monoMode, std::uint8_t normalAttr);

}  // namespace type7402
