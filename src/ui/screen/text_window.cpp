#include "ui/screen/text_window.h"

#include <algorithm>
#include <new>
#include <string_view>

namespace type7402 {

namespace {

// Code page 437 frame characters.
struct FrameChars {
  std::uint8_t topLeft;
  std::uint8_t horizontal;
  std::uint8_t topRight;
  std::uint8_t vertical;
  std::uint8_t bottomLeft;
  std::uint8_t bottomRight;
};
constexpr FrameChars kDoubleFrame{201, 205, 187, 186, 200, 188};
constexpr FrameChars kSingleFrame{218, 196, 191, 179, 192, 217};

constexpr std::uint8_t kMonoFrameColor = 7;
constexpr std::uint8_t kMonoTitleColor = 15;
constexpr std::uint8_t kMonoTextColor = 7;
constexpr std::uint8_t kMonoBackColor = 0;
constexpr std::uint8_t kBlinkColor = 0x80;
constexpr std::uint8_t kBrightColors = 15;

// Columns a growing frame moves out per step and side; only these columns
// of its middle rows are written, the rest was cleared by the smaller frame.
constexpr int kGrowColumns = 3;

// Saved areas beyond this many cells in all are not kept (as a heap that
// runs out): closing such a window repaints its area with the backdrop.
constexpr std::size_t kSavedCellBudget = 16 * kScreenColumns * kScreenRows;

WindowRect ClipToScreen(int x1, int y1, int x2, int y2) {
  return WindowRect{std::max(x1, 1), std::max(y1, 1), std::min(x2, kScreenColumns),
                    std::min(y2, kScreenRows)};
}

// Writes `count` copies of a character, dropping what falls off the screen.
void PutRun(VideoMemory& video, int column, int row, std::uint8_t character, int count,
            std::uint8_t attr) {
  if (row < 1 || row > kScreenRows) return;
  for (int i = 0; i < count; ++i, ++column) {
    if (column >= 1 && column <= kScreenColumns) video.CellAt(column, row) = Cell{character, attr};
  }
}

// One row of a frame from column `left` to `right`: end characters and fill.
void PutFrameRow(VideoMemory& video, int row, int left, int right, std::uint8_t leftChar,
                 std::uint8_t fill, std::uint8_t rightChar, std::uint8_t attr) {
  PutRun(video, left, row, leftChar, 1, attr);
  PutRun(video, left + 1, row, fill, right - left - 1, attr);
  if (right > left) PutRun(video, right, row, rightChar, 1, attr);
}

// A frame with screen corners (left, top) and (right, bottom). With
// `fullMiddle` false the middle rows get only their outer four cells per side.
void DrawFrame(VideoMemory& video, const FrameChars& frame, int left, int top, int right,
               int bottom, bool fullMiddle, std::uint8_t attr) {
  PutFrameRow(video, top, left, right, frame.topLeft, frame.horizontal, frame.topRight, attr);
  for (int row = top + 1; row < bottom; ++row) {
    const bool edgeRow = row == top + 1 || row == bottom - 1;
    if (fullMiddle || edgeRow) {
      PutFrameRow(video, row, left, right, frame.vertical, ' ', frame.vertical, attr);
      continue;
    }
    PutRun(video, left, row, frame.vertical, 1, attr);
    const int leftEnd = std::min(left + kGrowColumns, right - 1);
    PutRun(video, left + 1, row, ' ', leftEnd - left, attr);
    const int rightStart = std::max(right - kGrowColumns, left + 1);
    PutRun(video, rightStart, row, ' ', right - rightStart, attr);
    PutRun(video, right, row, frame.vertical, 1, attr);
  }
  if (bottom > top) {
    PutFrameRow(video, bottom, left, right, frame.bottomLeft, frame.horizontal, frame.bottomRight,
                attr);
  }
}

void SaveArea(Screen& screen, VideoMemory& video, const WindowFrame& window) {
  WindowStack& stack = screen.windows;
  SavedWindow entry;
  entry.window = WindowRect{video.WindowX1(), video.WindowY1(), video.WindowX2(), video.WindowY2()};
  entry.textAttr = video.TextAttr();
  entry.cursorX = video.WhereX();
  entry.cursorY = video.WhereY();
  entry.area = ClipToScreen(window.x1, window.y1, window.x2, window.y2);
  const std::size_t count = entry.area.CellCount();
  if (stack.savedCells + count <= kSavedCellBudget) {
    try {
      entry.cells.reserve(count);
      for (int row = entry.area.y1; row <= entry.area.y2; ++row) {
        for (int column = entry.area.x1; column <= entry.area.x2; ++column) {
          entry.cells.push_back(video.CellAt(column, row));
        }
      }
    } catch (const std::bad_alloc&) {
      entry.cells = {};
    }
  }
  const std::size_t kept = entry.cells.size();
  try {
    stack.entries.push_back(std::move(entry));
    stack.savedCells += kept;
  } catch (const std::bad_alloc&) {
    ++stack.unrecorded;
  }
}

void FinishOpen(VideoMemory& video, const WindowFrame& window) {
  video.SetTextAttr(ColorAttr(window.textColor, window.backColor));
  video.Window(window.x1 + 1, window.y1 + 1, window.x2 - 1, window.y2 - 1);
  video.GotoXY(1, 1);
}

}  // namespace

std::uint8_t ColorAttr(std::uint8_t foreground, std::uint8_t background) {
  const std::uint8_t blink = foreground > kBrightColors ? kBlinkColor : 0;
  return static_cast<std::uint8_t>(blink | ((background & 0x07) << 4) | (foreground & 0x0F));
}

namespace {

// Monochrome replaces a window's colours for good; a blinking text keeps
// its blink.
void UseMonochrome(WindowFrame& window) {
  window.frameColor = kMonoFrameColor;
  window.titleColor = kMonoTitleColor;
  window.textColor = static_cast<std::uint8_t>(
      kMonoTextColor | (window.textColor > kBrightColors ? kBlinkColor : 0));
  window.backColor = kMonoBackColor;
}

// The double frame of a w x h window, at once or growing from the centre.
// Cell by cell, clipped to the screen, so that no frame, not even one in
// the bottom-right corner, can scroll the screen.
void DrawDoubleFrame(VideoMemory& video, const WindowFrame& window, int w, int h, bool instant) {
  const std::uint8_t frameAttr = ColorAttr(window.frameColor, window.backColor);
  auto draw = [&](int left, int top, int right, int bottom, bool fullMiddle) {
    DrawFrame(video, kDoubleFrame, window.x1 + left - 1, window.y1 + top - 1, window.x1 + right - 1,
              window.y1 + bottom - 1, fullMiddle, frameAttr);
  };
  if (instant) {
    draw(1, 1, w, h, true);
    return;
  }
  int left = std::max(w / 2, 1);
  int right = left;
  int top = std::max(h / 2, 1);
  int bottom = top;
  while (top > 1 || bottom < h || left > 1 || right < w) {
    for (int i = 0; i < kGrowColumns; ++i) {
      if (left > 1) --left;
      if (right < w) ++right;
    }
    if (top > 1) --top;
    if (bottom < h) ++bottom;
    draw(left, top, right, bottom, false);
  }
}

// The title starts one column right of the corner and never covers the
// opposite corner.
void DrawTitle(VideoMemory& video, const WindowFrame& window, int w) {
  const std::string_view title(window.title);
  const int room = std::max(w - 2, 0);
  const std::string_view shown = title.substr(0, std::min<std::size_t>(title.size(), room));
  const std::uint8_t titleAttr = ColorAttr(window.titleColor, window.backColor);
  for (std::size_t i = 0; i < shown.size(); ++i) {
    PutRun(video, window.x1 + 1 + static_cast<int>(i), window.y1,
           static_cast<std::uint8_t>(shown[i]), 1, titleAttr);
  }
}

}  // namespace

void OpenWindow(Screen& screen, WindowFrame& window) {
  if (screen.monoMode) UseMonochrome(window);
  VideoMemory* video = screen.video;
  if (video == nullptr) return;
  SaveArea(screen, *video, window);
  const int w = window.x2 - window.x1 + 1;
  const int h = window.y2 - window.y1 + 1;
  if (w >= 1 && h >= 1) {
    DrawDoubleFrame(*video, window, w, h, screen.instantWindows);
    DrawTitle(*video, window, w);
  }
  FinishOpen(*video, window);
}

void OpenPullDown(Screen& screen, const WindowFrame& window) {
  VideoMemory* video = screen.video;
  if (video == nullptr) return;
  SaveArea(screen, *video, window);
  if (window.x1 <= window.x2 && window.y1 <= window.y2) {
    DrawFrame(*video, kSingleFrame, window.x1, window.y1, window.x2, window.y2, true,
              ColorAttr(window.frameColor, window.backColor));
  }
  FinishOpen(*video, window);
}

bool CloseWindow(Screen& screen, WindowFrame& window) {
  WindowStack& stack = screen.windows;
  VideoMemory* video = screen.video;
  if (stack.unrecorded > 0) {
    // Nothing was recorded for this window: its area goes back to the
    // backdrop, as far as the current text window tells where it is.
    --stack.unrecorded;
    if (video != nullptr) {
      const WindowRect area = ClipToScreen(video->WindowX1() - 1, video->WindowY1() - 1,
                                           video->WindowX2() + 1, video->WindowY2() + 1);
      for (int row = area.y1; row <= area.y2; ++row) {
        PutRun(*video, area.x1, row, kBackdropChar, area.x2 - area.x1 + 1, screen.backdropAttr);
      }
    }
    return true;
  }
  if (stack.entries.empty()) return false;
  SavedWindow& entry = stack.entries.back();
  // The area restored is the one that was saved, whatever the text window has
  // become since, so the saved cells always fit the rectangle they fill.
  window.x1 = static_cast<std::uint8_t>(entry.area.x1);
  window.y1 = static_cast<std::uint8_t>(entry.area.y1);
  window.x2 = static_cast<std::uint8_t>(entry.area.x2);
  window.y2 = static_cast<std::uint8_t>(entry.area.y2);
  if (video != nullptr) {
    const bool kept = entry.cells.size() == entry.area.CellCount();
    std::size_t i = 0;
    for (int row = entry.area.y1; row <= entry.area.y2; ++row) {
      for (int column = entry.area.x1; column <= entry.area.x2; ++column) {
        video->CellAt(column, row) =
            kept ? entry.cells[i++] : Cell{kBackdropChar, screen.backdropAttr};
      }
    }
    video->Window(entry.window.x1, entry.window.y1, entry.window.x2, entry.window.y2);
    video->GotoXY(entry.cursorX, entry.cursorY);
    video->SetTextAttr(entry.textAttr);
  }
  stack.savedCells -= entry.cells.size();
  stack.entries.pop_back();
  return true;
}

std::size_t SavedAreaCount(const Screen& screen) {
  const WindowStack& stack = screen.windows;
  return stack.entries.size() + stack.unrecorded;
}

void ClearSavedAreas(Screen& screen) {
  WindowStack& stack = screen.windows;
  stack.entries.clear();
  stack.savedCells = 0;
  stack.unrecorded = 0;
}

}  // namespace type7402
