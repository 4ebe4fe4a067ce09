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
  // before leaves over, and puts the cursor at `position` (0 to text.size()). A cursor right
  // after a full row shows at the start of the next one, scrolling the window when that row
  // is below it, because the next character goes there.
  void Show(std::string_view text, std::size_t position);

  // Puts the cursor right after the text shown last; after a full row it stays one past the
  // row's last column, so that a line end leaves no blank row.
  void PlaceCursorAfterText();

 private:
  struct Place {
    int row;
    int column;
  };
  // Where the character at `index` is (or would be) shown, counting rows up past the window.
  Place PlaceOf(std::size_t index) const;
  // Puts the cursor so that the next glyph goes to the place of `index`.
  void MoveBefore(std::size_t index);
  void FollowScrolls();

  TextScreen& screen_;
  int start_row_;
  int start_column_;
  long seen_scrolls_;
  std::size_t shown_ = 0;
};

}  // namespace grixzarn
