/*
 * Resizes the remembered grid of cells and scrolls rows within it, moving each cell together with
 * the flag that says whether its content is known.
 */
#include "console/presenter/presenter_picture.h"

#include <algorithm>

namespace grixzarn {

void TerminalPicture::Reset(int columns, int rows) {
  columns_ = columns;
  rows_ = rows;
  const auto size = static_cast<std::size_t>(columns) * static_cast<std::size_t>(rows);
  cells_.assign(size, Cell{});
  known_.assign(size, 0);
}

void TerminalPicture::Scroll(int top, int bottom, int shift, const std::optional<Cell>& blank) {
  const int height = bottom - top + 1;
  const auto row_start = [&](int row) { return static_cast<std::ptrdiff_t>(Index(row, 1)); };
  const auto cells_of = [&](int rows) {
    return static_cast<std::ptrdiff_t>(rows) * static_cast<std::ptrdiff_t>(columns_);
  };
  // A shift as large as the region or larger moves nothing, and every row of the region counts as
  // new.
  const int moved = height - std::min(height, shift > 0 ? shift : -shift);
  if (shift > 0) {
    std::copy_n(cells_.begin() + row_start(top + shift), cells_of(moved),
                cells_.begin() + row_start(top));
    std::copy_n(known_.begin() + row_start(top + shift), cells_of(moved),
                known_.begin() + row_start(top));
  } else {
    // Moving down, the target overlaps the source and lies after it, so the copy runs from the
    // end; a forward copy would overwrite rows not yet moved.
    std::copy_backward(cells_.begin() + row_start(top), cells_.begin() + row_start(top + moved),
                       cells_.begin() + row_start(bottom + 1));
    std::copy_backward(known_.begin() + row_start(top), known_.begin() + row_start(top + moved),
                       known_.begin() + row_start(bottom + 1));
  }
  // With rows 1 to 10 and a shift of 3, rows 8 to 10 are new; with -3, rows 1 to 3.
  const int first_new = shift > 0 ? top + moved : top;
  const auto begin = row_start(first_new);
  const auto end = begin + cells_of(height - moved);
  std::fill(cells_.begin() + begin, cells_.begin() + end, blank.value_or(Cell{}));
  std::fill(known_.begin() + begin, known_.begin() + end, blank.has_value() ? 1 : 0);
}

}  // namespace grixzarn
