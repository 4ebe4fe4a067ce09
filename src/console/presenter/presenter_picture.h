#pragma once
// What the terminal shows, as far as the presenter knows it.

#include <cstdint>
#include <optional>
#include <vector>

#include "console/screen_frame.h"

namespace grixzarn {

class TerminalPicture {
 public:
  // A picture of columns x rows cells, none of them known.
  void Reset(int columns, int rows);
  bool HasSize(int columns, int rows) const { return columns == columns_ && rows == rows_; }

  bool Known(int row, int column) const { return known_[Index(row, column)] != 0; }
  const Cell& At(int row, int column) const { return cells_[Index(row, column)]; }
  void Set(int row, int column, const Cell& cell) {
    cells_[Index(row, column)] = cell;
    known_[Index(row, column)] = 1;
  }

  // Rows top..bottom move up by `shift` rows (down when negative), as the terminal scrolls its
  // region; the rows that come in hold `blank`, or are unknown without one.
  void Scroll(int top, int bottom, int shift, const std::optional<Cell>& blank);

 private:
  std::size_t Index(int row, int column) const {
    return static_cast<std::size_t>(row - 1) * static_cast<std::size_t>(columns_) +
           static_cast<std::size_t>(column - 1);
  }

  int columns_ = 0;
  int rows_ = 0;
  std::vector<Cell> cells_;
  std::vector<std::uint8_t> known_;
};

}  // namespace grixzarn
