#include "console/entry_view.h"

#include <algorithm>

namespace grixzarn {

EntryView::EntryView(TextScreen& screen)
    : screen_(screen),
      start_row_(screen.cursor_row()),
      start_column_(screen.cursor_column()),
      seen_scrolls_(screen.scroll_count()) {}

void EntryView::Show(std::string_view text, std::size_t position) {
  FollowScrolls();
  const std::size_t count = std::max(text.size(), shown_);
  // The start of a long entry may have scrolled off the top of a small window.
  std::size_t first = 0;
  while (first < count && PlaceAt(OffsetOf(first)).row < 1) ++first;
  if (first < count) {
    MoveBefore(first);
    for (std::size_t i = first; i < count; ++i) {
      screen_.PutGlyph(i < text.size() ? static_cast<std::uint8_t>(text[i]) : ' ');
    }
  }
  shown_ = text.size();
  FollowScrolls();
  PlaceCursor(position);
}

void EntryView::PlaceCursorAfterText() {
  FollowScrolls();
  PlaceCursor(shown_);
}

EntryView::Place EntryView::PlaceAt(long offset) const {
  const long width = screen_.columns();
  return {start_row_ + static_cast<int>(offset / width), static_cast<int>(offset % width) + 1};
}

long EntryView::OffsetOf(std::size_t index) const {
  return start_column_ - 1 + static_cast<long>(index);
}

void EntryView::MoveBefore(std::size_t index) {
  const Place place = PlaceAt(OffsetOf(index));
  if (place.row > screen_.window_rows()) {
    // One past the last column of the bottom row: the glyph's deferred wrap scrolls.
    screen_.MoveCursor(place.row - 1, screen_.columns() + 1);
  } else {
    screen_.MoveCursor(place.row, place.column);
  }
}

void EntryView::PlaceCursor(std::size_t position) {
  const long offset = OffsetOf(position);
  if (position < shown_ || offset == 0) {
    const Place place = PlaceAt(offset);
    screen_.MoveCursor(place.row, place.column);
  } else {
    // Right after the cell before: one past the last column when that cell ends a row.
    const Place before = PlaceAt(offset - 1);
    screen_.MoveCursor(before.row, before.column + 1);
  }
}

void EntryView::FollowScrolls() {
  start_row_ -= static_cast<int>(screen_.scroll_count() - seen_scrolls_);
  seen_scrolls_ = screen_.scroll_count();
}

}  // namespace grixzarn
