#pragma once
// The PC text screen as pure logic: cells, the text window, the cursor and the byte rules of
// console output. Nothing here touches a terminal; the presenter shows the frame it holds.

#include <cstdint>
#include <string_view>

#include "console/screen_frame.h"

namespace grixzarn {

class TextScreen {
 public:
  explicit TextScreen(int columns = 80, int rows = 25);

  const Frame& frame() const { return frame_; }
  int columns() const { return frame_.columns; }
  int rows() const { return frame_.rows; }
  // The text window is rows 1 to rows-1; the last row lies outside it and never scrolls.
  int window_rows() const { return frame_.rows - 1; }
  int cursor_row() const { return frame_.cursor_row; }
  int cursor_column() const { return frame_.cursor_column; }
  std::uint8_t attribute() const { return attribute_; }

  // Foreground 0..15; the background stays as it is.
  void SetForeground(int colour);
  // Blanks the window and the last row in the current colours; cursor to row 1, column 1.
  void Clear();

  // One `Write` item: if it would not fit in the room left on the row and the cursor is not
  // in column 1, a line end comes first; then every byte goes through WriteByte.
  void WriteItem(std::string_view bytes);
  // A byte of console output: a glyph, or one of the acting control bytes (bell, tab, line
  // ends, home, clear, the four cursor moves).
  void WriteByte(std::uint8_t byte);
  // Shows the byte's glyph at the cursor whatever its value, with the deferred wrap.
  void PutGlyph(std::uint8_t byte);
  // Cursor to column 1 of the next row, scrolling the window at its bottom row.
  void LineEnd();

  // Places the cursor inside the window (the column may be one past the last); used by the
  // line editor, which moves over text it has already echoed.
  void MoveCursor(int row, int column);

  // How many times the window has scrolled up since the start; lets the line editor follow
  // its entry as it moves up.
  long scroll_count() const { return scroll_count_; }
  // The bells rung since the last call.
  int TakeBells();

  void SetCursorVisible(bool visible) { frame_.cursor_visible = visible; }
  void SetCursorShape(CursorShape shape) { frame_.cursor_shape = shape; }

  // The last row is never written by text output; only this paints it (the function-key line
  // of line entry). Glyphs beyond the row are dropped, the rest of the row is blanked.
  void PaintLastRow(std::string_view glyphs, std::uint8_t attribute);

 private:
  // WriteByte and PutGlyph without starting a new call: see stamped_row_.
  void Byte(std::uint8_t byte);
  void Glyph(std::uint8_t byte);
  void ScrollWindowUp();
  // Blanks columns 1..count of the row in the current colours, the rest being blank in them.
  void BlankRow(int row, int count);
  // After the cell of `row`, `column` was written.
  void CellWritten(int row, int column);

  Frame frame_;
  // The row glyphs of the current call went to, already marked as changed: within one call
  // nobody looks at the frame, so the row needs no further stamp until the next call (0 none).
  int stamped_row_ = 0;
  std::uint8_t attribute_ = MakeAttribute(kLightGrey, kBlack);
  long scroll_count_ = 0;
  int bells_ = 0;
};

}  // namespace grixzarn
