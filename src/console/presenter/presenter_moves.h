#pragma once
// Cursor movement at the least cost in bytes.

#include <string>

namespace grixzarn {

// Where the terminal's cursor is, as far as the presenter knows: 0 for a part it does not
// know (at the start, after a resize, after a glyph in the last column, where terminals
// differ on whether a wrap is pending).
struct CursorPlace {
  int row = 0;
  int column = 0;
  friend bool operator==(const CursorPlace&, const CursorPlace&) = default;
};

// Where relative vertical moves are safe.
struct MoveRules {
  // The bottom row of the scroll region that starts at row 1, 0 when the region is unknown.
  // CUD stops at it on some terminals and LF scrolls at it, so relative moves down stay
  // inside it, and only CUP reaches the rows below.
  int region_bottom = 0;
  // A line feed keeps the column (output post-processing off); otherwise it may return the
  // carriage too (ONLCR), and after one the column counts as known only when it was 1.
  bool line_feed_keeps_column = false;
};

// Appends the shortest way found from `from` to `to` (both parts of `to` known): CUP; on the
// row CR, CHA, CUF, CUB or backspaces; between rows CUD, CUU, line feeds or reverse indexes
// followed by a move on the row.
void AppendCursorMove(CursorPlace from, CursorPlace to, const MoveRules& rules, std::string& out);

// Bytes AppendCursorMove would send.
int CursorMoveSize(CursorPlace from, CursorPlace to, const MoveRules& rules);

}  // namespace grixzarn
