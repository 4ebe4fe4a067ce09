/*
 * Draws an entry that may wrap over several rows, starting where the cursor stood at construction.
 * Every place is computed from that start, which FollowScrolls moves up by the scrolls counted
 * since its last call, so it has to run after output and before the next PlaceOf.
 */
#include "console/line_input/entry_view.h"

#include <algorithm>

namespace grixzarn {

EntryView::EntryView(TextScreen& screen)
    : screen_(screen),
      start_row_(screen.cursor_row()),
      start_column_(screen.cursor_column()),
      seen_scrolls_(screen.scroll_count()) {}

void EntryView::Show(std::string_view text, std::size_t position) {
  FollowScrolls();
  // Spans the previous text too, so cells left over from a longer one are overwritten with blanks.
  const std::size_t count = std::max(text.size(), shown_);
  // The start of a long entry may have scrolled off the top of a small window.
  std::size_t first = 0;
  while (first < count && PlaceOf(first).row < 1) ++first;
  if (first < count) {
    MoveBefore(first);
    for (std::size_t i = first; i < count; ++i) {
      screen_.PutGlyph(i < text.size() ? static_cast<std::uint8_t>(text[i]) : ' ');
    }
  }
  shown_ = text.size();
  FollowScrolls();

  // The cursor's cell can lie below the window, as when the text ends exactly in the bottom row's
  // last column.
  for (int missing = PlaceOf(position).row - screen_.window_rows(); missing > 0; --missing) {
    screen_.MoveCursor(screen_.window_rows(), screen_.columns() + 1);
    screen_.LineEnd();
  }
  FollowScrolls();
  const Place cursor = PlaceOf(position);
  screen_.MoveCursor(cursor.row, cursor.column);
}

void EntryView::PlaceCursorAfterText() {
  FollowScrolls();
  const Place end = PlaceOf(shown_);
  // An empty entry starting in column 1 is excluded, since it has filled no row.
  const bool after_full_row = end.column == 1 && (start_column_ > 1 || shown_ > 0);
  if (after_full_row) {
    screen_.MoveCursor(end.row - 1, screen_.columns() + 1);
  } else {
    screen_.MoveCursor(end.row, end.column);
  }
}

EntryView::Place EntryView::PlaceOf(std::size_t index) const {
  // With 80 columns and a start in column 71, index 10 gives offset 80: the next row, column 1.
  const long offset = start_column_ - 1 + static_cast<long>(index);
  const long width = screen_.columns();
  return {start_row_ + static_cast<int>(offset / width), static_cast<int>(offset % width) + 1};
}

void EntryView::MoveBefore(std::size_t index) {
  const Place place = PlaceOf(index);
  if (place.row > screen_.window_rows()) {
    // One past the last column of the bottom row: the glyph's deferred wrap scrolls.
    screen_.MoveCursor(place.row - 1, screen_.columns() + 1);
  } else {
    screen_.MoveCursor(place.row, place.column);
  }
}

void EntryView::FollowScrolls() {
  start_row_ -= static_cast<int>(screen_.scroll_count() - seen_scrolls_);
  seen_scrolls_ = screen_.scroll_count();
}

}  // namespace grixzarn
