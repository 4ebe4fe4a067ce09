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

// When each row of a frame last changed, so that whoever shows the frame passes over the rows
// it has shown since without looking at their cells: a key then costs the same on any size of
// screen. Only the screen model drawing the frame keeps them. A copy of a frame has none, as
// its cells may then be changed by hand, and frames compare by their cells alone.
class RowStamps {
 public:
  RowStamps() = default;
  RowStamps(const RowStamps&) noexcept {}
  RowStamps& operator=(const RowStamps&) noexcept {
    screen_ = 0;
    counts_.clear();
    return *this;
  }
  ~RowStamps() = default;

  // Every one of `rows` rows gets a stamp of `screen`, which no other keeper uses.
  void Start(std::uint64_t screen, int rows) {
    screen_ = screen;
    counts_.assign(static_cast<std::size_t>(rows), 0);
    for (int row = 1; row <= rows; ++row) Touch(row);
  }
  void Touch(int row) {
    if (!counts_.empty()) counts_[static_cast<std::size_t>(row - 1)] = ++count_;
  }
  RowStamp Of(int row) const {
    if (counts_.empty()) return {};
    return {screen_, counts_[static_cast<std::size_t>(row - 1)]};
  }
  friend bool operator==(const RowStamps&, const RowStamps&) { return true; }

 private:
  std::uint64_t screen_ = 0;
  std::uint64_t count_ = 0;
  std::vector<std::uint64_t> counts_;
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
