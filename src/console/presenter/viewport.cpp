/*
 * Picks the window of the model that a smaller terminal shows, placed around the clamped cursor,
 * and copies it into a frame; the copy relies on the window lying inside the model.
 */
#include "console/presenter/viewport.h"

#include <algorithm>

namespace grixzarn {

Viewport ViewportOf(const Frame& model, int terminal_columns, int terminal_rows) {
  Viewport viewport;
  viewport.rows = std::clamp(terminal_rows, 1, model.rows);
  viewport.columns = std::clamp(terminal_columns, 1, model.columns);
  const int cursor_row = std::clamp(model.cursor_row, 1, model.rows);
  const int cursor_column = std::clamp(model.cursor_column, 1, model.columns);
  // With 25 model rows and 10 shown, the bottom window starts at row 16; a cursor on row 5 pulls
  // the start up to 5.
  viewport.first_row = std::min(model.rows - viewport.rows + 1, cursor_row);
  viewport.first_column = std::max(1, cursor_column - viewport.columns + 1);
  return viewport;
}

void CopyViewport(const Frame& model, const Viewport& viewport, Frame& view) {
  view.columns = viewport.columns;
  view.rows = viewport.rows;
  view.cells.resize(static_cast<std::size_t>(viewport.columns) *
                    static_cast<std::size_t>(viewport.rows));
  for (int row = 1; row <= viewport.rows; ++row) {
    const auto from = model.cells.begin() +
                      static_cast<std::ptrdiff_t>(model.IndexOf(viewport.first_row + row - 1,
                                                                viewport.first_column));
    std::copy_n(from, viewport.columns,
                view.cells.begin() + static_cast<std::ptrdiff_t>(view.IndexOf(row, 1)));
  }
  view.cursor_row = model.cursor_row - viewport.first_row + 1;
  // The unclamped cursor is used, so one past the last column stays so: 81 with first_column 41
  // gives 41 in a view of 40.
  view.cursor_column = model.cursor_column - viewport.first_column + 1;
  view.cursor_visible = model.cursor_visible;
  view.cursor_shape = model.cursor_shape;
}

}  // namespace grixzarn
