#pragma once
// The picture of a PC text screen: what the screen model holds and what the presenter shows.

#include <cstddef>
#include <cstdint>
#include <vector>

namespace grixzarn {

// The 16 PC text colours by number.
enum PcColour : std::uint8_t {
  kBlack = 0, kBlue = 1, kGreen = 2, kCyan = 3, kRed = 4, kMagenta = 5, kBrown = 6,
  kLightGrey = 7, kDarkGrey = 8, kLightBlue = 9, kLightGreen = 10, kLightCyan = 11,
  kLightRed = 12, kLightMagenta = 13, kYellow = 14, kWhite = 15,
};

// An attribute byte as in PC video memory: foreground in the low nibble, background above it.
constexpr std::uint8_t MakeAttribute(int foreground, int background) {
  return static_cast<std::uint8_t>(((background & 0x0F) << 4) | (foreground & 0x0F));
}
constexpr int ForegroundOf(std::uint8_t attribute) { return attribute & 0x0F; }
constexpr int BackgroundOf(std::uint8_t attribute) { return (attribute >> 4) & 0x0F; }

// One character cell: a code page 437 byte and its colours.
struct Cell {
  std::uint8_t glyph = 0x20;
  std::uint8_t attribute = MakeAttribute(kLightGrey, kBlack);
  friend bool operator==(const Cell&, const Cell&) = default;
};

enum class CursorShape : std::uint8_t { kUnderline, kBlock };

// Which version of a row a frame holds: the screen that drew it and a count that only grows
// there. None (screen 0) where nobody keeps track.
struct RowStamp {
  std::uint64_t screen = 0;
  std::uint64_t count = 0;
  friend bool operator==(const RowStamp&, const RowStamp&) = default;
};

// Where a row is blank in one attribute up to its end: from column `from` on (past the last
// column when no such cell is known).
struct BlankTail {
  int from = 1;
  std::uint8_t attribute = 0;
  friend bool operator==(const BlankTail&, const BlankTail&) = default;
};

// When each row of a frame last changed, and where it is blank to its end, so that whoever
// shows the frame passes over the rows it has shown since and compares no further than the
// rows' blank ends: a key then costs the same on any size of screen. Only the screen model
// drawing the frame keeps them. A copy of a frame has none, as its cells may then be changed
// by hand, and frames compare by their cells alone.
class RowStamps {
 public:
  RowStamps() = default;
  RowStamps(const RowStamps&) noexcept {}
  RowStamps& operator=(const RowStamps&) noexcept {
    screen_ = 0;
    rows_.clear();
    return *this;
  }
  ~RowStamps() = default;

  // Every one of `rows` rows gets a stamp of `screen`, which no other keeper uses, and is
  // blank in `attribute`.
  void Start(std::uint64_t screen, int rows, std::uint8_t attribute) {
    screen_ = screen;
    rows_.assign(static_cast<std::size_t>(rows), Row{0, {1, attribute}});
    for (int row = 1; row <= rows; ++row) Touch(row);
  }
  bool kept() const { return !rows_.empty(); }
  // The row changed.
  void Touch(int row) {
    if (kept()) At(row).count = ++count_;
  }
  // The row is blank in `attribute` now; it changed.
  void Blanked(int row, std::uint8_t attribute) {
    if (!kept()) return;
    At(row).tail = {1, attribute};
    Touch(row);
  }
  // A cell of the row was written (its stamp is Touch's business).
  void Written(int row, int column) {
    if (!kept()) return;
    int& from = At(row).tail.from;
    from = from > column ? from : column + 1;
  }
  // Rows first+1..last move up a row, as the window scrolls; each of them changed.
  void MoveUp(int first, int last) {
    if (!kept()) return;
    for (int row = first; row < last; ++row) {
      At(row).tail = At(row + 1).tail;
      Touch(row);
    }
  }

  RowStamp Of(int row) const {
    if (!kept()) return {};
    return {screen_, rows_[static_cast<std::size_t>(row - 1)].count};
  }
  // Only where kept.
  BlankTail TailOf(int row) const { return rows_[static_cast<std::size_t>(row - 1)].tail; }
  friend bool operator==(const RowStamps&, const RowStamps&) { return true; }

 private:
  struct Row {
    std::uint64_t count;
    BlankTail tail;
  };
  Row& At(int row) { return rows_[static_cast<std::size_t>(row - 1)]; }

  std::uint64_t screen_ = 0;
  std::uint64_t count_ = 0;
  std::vector<Row> rows_;
};

// Rows and columns count from 1. The cursor column may be one past the last column after a
// glyph was written in the last column (the wrap happens only when the next glyph arrives).
struct Frame {
  int columns = 80;
  int rows = 25;
  std::vector<Cell> cells = std::vector<Cell>(80 * 25);  // row-major
  int cursor_row = 1;
  int cursor_column = 1;
  bool cursor_visible = false;
  CursorShape cursor_shape = CursorShape::kUnderline;
  RowStamps row_stamps;

  // Computed in std::size_t: rows times columns may not fit an int.
  std::size_t IndexOf(int row, int column) const {
    return static_cast<std::size_t>(row - 1) * static_cast<std::size_t>(columns) +
           static_cast<std::size_t>(column - 1);
  }
  const Cell& At(int row, int column) const { return cells[IndexOf(row, column)]; }
  Cell& At(int row, int column) { return cells[IndexOf(row, column)]; }
  friend bool operator==(const Frame&, const Frame&) = default;
};

}  // namespace grixzarn
