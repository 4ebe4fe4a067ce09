#pragma once
// Shows a line entry on the screen model: its text from where typing started, over as many
// rows as it takes, and the cursor at the edit position. It follows the entry up when the
// window scrolls.

#include <cstddef>
#include <string_view>

#include "console/text_screen.h"

namespace grixzarn {

class EntryView {
 public:
  // The entry starts at the cursor, right after the prompt.
  explicit EntryView(TextScreen& screen);

  // Shows the text as glyphs (bytes are never acted on), blanks what a longer text shown
  // before leaves over, and puts the cursor at `position` (0 to text.size()). At the end of a
  // text that fills its last row the cursor stays one past that row's last column, as after
  // any glyph written there: the row moves only when the next character arrives.
  void Show(std::string_view text, std::size_t position);

  // Puts the cursor right after the text shown last, so that a line end leaves no blank row
  // after a full one.
  void PlaceCursorAfterText();

 private:
  struct Place {
    int row;
    int column;
  };
  // Where the cell `offset` cells after column 1 of the entry's first row is, counting rows
  // up past the window.
  Place PlaceAt(long offset) const;
  long OffsetOf(std::size_t index) const;
  // Puts the cursor so that the next glyph goes to the place of `index`.
  void MoveBefore(std::size_t index);
  // Puts the cursor on the character at `position`, or right after the text at its end.
  void PlaceCursor(std::size_t position);
  void FollowScrolls();

  TextScreen& screen_;
  int start_row_;
  int start_column_;
  long seen_scrolls_;
  std::size_t shown_ = 0;
};

}  // namespace grixzarn
