#include "platform/panel_picture.h"

#include <algorithm>

namespace type7402 {

void PanelPicture::Reset(int givenWidth) {
  width = std::max(givenWidth, kScreenColumns);
  const std::size_t count = static_cast<std::size_t>(width) * kPanelRows;
  cells.assign(count, PanelCell{});
  marks.assign((count + kMarkBits - 1) / kMarkBits, ~std::uint64_t{0});
  // The bits past the last cell stay clear.
  if (count % kMarkBits != 0) marks.back() = (std::uint64_t{1} << (count % kMarkBits)) - 1;
  marked = true;
}

}  // namespace type7402
