/*
 * Turns bytes of console output into cells, cursor moves and scrolling within one frame. WriteItem
 * and WriteByte pass through the byte rules in Byte, which end in Glyph for printable bytes, while
 * PutGlyph skips those rules. The cursor column may stand one past the last, a wrap still owed,
 * and the next glyph pays it through LineEnd. Each change to the cells is also told to the frame's
 * row stamps, and stamped_row_ spares repeated stamps of a row, so each public write call resets
 * it before its glyphs.
 */
#include "console/text_screen.h"

#include <algorithm>
#include <atomic>
#include <utility>

namespace grixzarn {

namespace {
constexpr std::uint8_t kBell = 0x07;
constexpr std::uint8_t kTab = 0x09;
constexpr std::uint8_t kLineFeed = 0x0A;
constexpr std::uint8_t kHome = 0x0B;
constexpr std::uint8_t kFormFeed = 0x0C;
constexpr std::uint8_t kCarriageReturn = 0x0D;
constexpr std::uint8_t kCursorRight = 0x1C;
constexpr std::uint8_t kCursorLeft = 0x1D;
constexpr std::uint8_t kCursorUp = 0x1E;
constexpr std::uint8_t kCursorDown = 0x1F;

// Each screen's row stamps are its own, whatever screens came and went before it.
std::uint64_t NewScreenNumber() {
  static std::atomic<std::uint64_t> screens{0};
  return ++screens;
}
}  // namespace

TextScreen::TextScreen(int columns, int rows) {
  // A window needs at least one row above the last one.
  frame_.columns = std::max(columns, 1);
  frame_.rows = std::max(rows, 2);
  frame_.cells = std::vector<Cell>(
      static_cast<std::size_t>(frame_.columns) * static_cast<std::size_t>(frame_.rows),
      Cell{0x20, attribute_});
  frame_.row_stamps.Start(NewScreenNumber(), frame_.rows, attribute_);
}

void TextScreen::SetForeground(int colour) {
  attribute_ = MakeAttribute(colour, BackgroundOf(attribute_));
}

void TextScreen::Clear() {
  // While tails are kept, a row blank in the current colours from column 11 on has only columns 1
  // to 10 filled, and one blank from column 1 is left untouched. Other colours, or no tails, mean
  // a full fill.
  const bool tails_kept = frame_.row_stamps.kept();
  for (int row = 1; row <= rows(); ++row) {
    // A row blank in these colours from some column on needs blanking only up to there.
    const BlankTail tail = tails_kept ? frame_.row_stamps.TailOf(row) : BlankTail{};
    if (!tails_kept || tail.attribute != attribute_) {
      BlankRow(row, columns());
    } else if (tail.from > 1) {
      BlankRow(row, tail.from - 1);
    }
  }
  frame_.cursor_row = 1;
  frame_.cursor_column = 1;
}

void TextScreen::WriteItem(std::string_view bytes) {
  // On 80 columns, column 71 leaves room for 10 bytes, so an 11-byte item starts a new row; at
  // column 81 the room is 0. Control bytes count towards the size too.
  const auto room = static_cast<std::size_t>(std::max(columns() - cursor_column() + 1, 0));
  if (cursor_column() != 1 && bytes.size() > room) LineEnd();
  stamped_row_ = 0;
  for (const char c : bytes) Byte(static_cast<std::uint8_t>(c));
}

void TextScreen::WriteByte(std::uint8_t byte) {
  stamped_row_ = 0;
  Byte(byte);
}

// Inline: it runs for every glyph written, called from the byte rules and PutGlyph.
inline void TextScreen::Glyph(std::uint8_t byte) {
  if (frame_.cursor_column > frame_.columns) LineEnd();  // the deferred wrap
  frame_.At(frame_.cursor_row, frame_.cursor_column) = Cell{byte, attribute_};
  CellWritten(frame_.cursor_row, frame_.cursor_column);
  ++frame_.cursor_column;
}

void TextScreen::PutGlyph(std::uint8_t byte) {
  stamped_row_ = 0;
  Glyph(byte);
}

void TextScreen::Byte(std::uint8_t byte) {
  Frame& f = frame_;
  switch (byte) {
    case kBell:
      ++bells_;
      return;
    case kTab:
      // At least one space, then on to the next column of the form 8n+1 (up to one past
      // the last column).
      do {
        // From column 8 one space reaches 9; from column 9 eight reach 17. With a wrap owed, the
        // first space lands on the next row.
        Glyph(' ');
      } while ((f.cursor_column - 1) % 8 != 0 && f.cursor_column <= f.columns);
      return;
    case kLineFeed:
    case kCarriageReturn:
      LineEnd();
      return;
    case kHome:
      f.cursor_row = 1;
      f.cursor_column = 1;
      return;
    case kFormFeed:
      Clear();
      return;
    case kCursorRight:
      if (f.cursor_column < f.columns) {
        // At the bottom right of the window neither branch applies: the cursor stays and nothing
        // scrolls.
        ++f.cursor_column;
      } else if (f.cursor_row < window_rows()) {
        ++f.cursor_row;
        f.cursor_column = 1;
      }
      return;
    case kCursorLeft:
      // An owed wrap is dropped first, so from column 81 of 80 the cursor goes to 79.
      if (f.cursor_column > f.columns) f.cursor_column = f.columns;
      if (f.cursor_column > 1) {
        --f.cursor_column;
      } else if (f.cursor_row > 1) {
        --f.cursor_row;
        f.cursor_column = f.columns;
      }
      return;
    case kCursorUp:
      if (f.cursor_row > 1) --f.cursor_row;
      return;
    case kCursorDown:
      if (f.cursor_row < window_rows()) ++f.cursor_row;
      return;
    default:
      Glyph(byte);
  }
}


void TextScreen::LineEnd() {
  frame_.cursor_column = 1;
  if (frame_.cursor_row >= window_rows()) {
    ScrollWindowUp();
  } else {
    ++frame_.cursor_row;
  }
}

void TextScreen::MoveCursor(int row, int column) {
  frame_.cursor_row = std::clamp(row, 1, window_rows());
  frame_.cursor_column = std::clamp(column, 1, columns() + 1);
}

int TextScreen::TakeBells() { return std::exchange(bells_, 0); }

void TextScreen::PaintLastRow(std::string_view glyphs, std::uint8_t attribute) {
  for (int column = 1; column <= columns(); ++column) {
    const auto i = static_cast<std::size_t>(column - 1);
    const auto glyph = static_cast<std::uint8_t>(i < glyphs.size() ? glyphs[i] : ' ');
    frame_.At(rows(), column) = Cell{glyph, attribute};
  }
  // The reset makes CellWritten stamp the row even if it was the last one stamped; one call at the
  // last column reports the whole row.
  stamped_row_ = 0;
  CellWritten(rows(), columns());
}

void TextScreen::ScrollWindowUp() {
  const auto row_start = [this](int row) {
    return frame_.cells.begin() + static_cast<std::ptrdiff_t>(frame_.IndexOf(row, 1));
  };
  // The end point is the start of the last row, which therefore stays put: of 25 rows, 2 to 24
  // move to 1 to 23. Copying forwards suits the overlap, as the target lies before the source.
  std::copy(row_start(2), row_start(window_rows() + 1), frame_.cells.begin());
  // Stamps move with their rows before the bottom row is blanked, so that the blanking is recorded
  // against the new bottom row.
  frame_.row_stamps.MoveUp(1, window_rows());
  BlankRow(window_rows(), columns());
  ++scroll_count_;
}

void TextScreen::BlankRow(int row, int count) {
  const auto start = frame_.cells.begin() + static_cast<std::ptrdiff_t>(frame_.IndexOf(row, 1));
  std::fill(start, start + count, Cell{0x20, attribute_});
  frame_.row_stamps.Blanked(row, attribute_);
  stamped_row_ = 0;  // the row may be the one in hand, written again next
}

void TextScreen::CellWritten(int row, int column) {
  frame_.row_stamps.Written(row, column);
  if (row == stamped_row_) return;
  frame_.row_stamps.Touch(row);
  stamped_row_ = row;
}

}  // namespace grixzarn
