#pragma once
// The part of the screen model a smaller terminal shows. The model keeps the size it had at
// start for the whole run; a terminal that shrank since shows the model's bottom rows, which
// hold the cursor and the latest output (as a terminal that scrolled would), and its columns
// from the first. Each is moved only as far as needed to keep the cursor on view.

#include "console/screen_frame.h"

namespace grixzarn {

struct Viewport {
  int first_row = 1;     // the model's row shown on the terminal's first row
  int first_column = 1;  // the model's column shown on the terminal's first column
  int rows = 0;          // rows shown
  int columns = 0;       // columns shown
  friend bool operator==(const Viewport&, const Viewport&) = default;
};

// The viewport of `model` on a terminal of terminal_columns x terminal_rows (both at least
// 1). A terminal as large as the model shows all of it. A cursor one past the last column
// counts as on the last column.
Viewport ViewportOf(const Frame& model, int terminal_columns, int terminal_rows);

// The cells of the viewport as a frame of its own, with the cursor moved to its place in it.
void CopyViewport(const Frame& model, const Viewport& viewport, Frame& view);

}  // namespace grixzarn
