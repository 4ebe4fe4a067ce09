/*
 * Checks which part of an 80x25 model a terminal of another size shows: first where ViewportOf
 * places it, then what CopyViewport puts into a view. Model builds the frames, and the printing
 * operator makes a failed comparison of viewports readable.
 */
#include "console/presenter/viewport.h"

#include <gtest/gtest.h>

#include <ostream>

namespace grixzarn {

// Stands outside the unnamed namespace so that GoogleTest finds it by the type's own namespace.
// {6, 21, 20, 60} prints as "rows 6+20, columns 21+60".
std::ostream& operator<<(std::ostream& out, const Viewport& v) {
  return out << "rows " << v.first_row << "+" << v.rows << ", columns " << v.first_column << "+"
             << v.columns;
}

namespace {

Frame Model(int columns, int rows, int cursor_row, int cursor_column) {
  Frame frame;
  frame.columns = columns;
  frame.rows = rows;
  frame.cells.assign(static_cast<std::size_t>(columns) * static_cast<std::size_t>(rows), Cell{});
  frame.cursor_row = cursor_row;
  frame.cursor_column = cursor_column;
  return frame;
}

TEST(Viewport, ShowsTheBottomRowsAndTheFirstColumnsMovedOnlyToKeepTheCursorOnView) {
  const struct {
    const char* what;
    int cursor_row, cursor_column, terminal_columns, terminal_rows;
    // In the order first row, first column, rows, columns. With 20 rows the view starts at 25 - 20
    // + 1 = 6. Cursor column 61 in 60 columns moves the start to 61 - 60 + 1 = 2, while 81 counts
    // as 80 and gives 21.
    Viewport want;
  } cases[] = {
      {"as large as the model", 24, 1, 80, 25, {1, 1, 25, 80}},
      {"larger than the model", 24, 1, 200, 60, {1, 1, 25, 80}},
      {"fewer rows: the bottom ones", 24, 17, 80, 20, {6, 1, 20, 80}},
      {"fewer columns: from the first", 24, 60, 60, 25, {1, 1, 25, 60}},
      {"the cursor beyond them", 24, 61, 60, 25, {1, 2, 25, 60}},
      {"the cursor past the last column", 24, 81, 60, 20, {6, 21, 20, 60}},
      {"the cursor above the bottom rows", 3, 5, 80, 10, {3, 1, 10, 80}},
      {"the cursor on the last row above them", 16, 5, 80, 10, {16, 1, 10, 80}},
      {"one cell: the cursor's", 24, 81, 1, 1, {24, 80, 1, 1}},
  };
  for (const auto& c : cases) {
    const Frame model = Model(80, 25, c.cursor_row, c.cursor_column);
    EXPECT_EQ(ViewportOf(model, c.terminal_columns, c.terminal_rows), c.want) << c.what;
  }
}

TEST(Viewport, CopiesItsCellsAndPlacesTheCursorInIt) {
  Frame model = Model(80, 25, 24, 81);
  model.cursor_visible = true;
  model.cursor_shape = CursorShape::kBlock;
  for (int row = 1; row <= model.rows; ++row) {
    for (int column = 1; column <= model.columns; ++column) {
      // The glyph holds the column and the attribute the row, so each copied cell tells where it
      // came from.
      model.At(row, column) = {static_cast<std::uint8_t>(column), static_cast<std::uint8_t>(row)};
    }
  }
  const Viewport viewport = ViewportOf(model, 60, 20);
  Frame view = Model(3, 3, 1, 1);  // a view from before, of another size
  CopyViewport(model, viewport, view);
  // The cells read below exist only in a view of this size, so a wrong one ends the test here.
  ASSERT_EQ(view.columns, 60);
  ASSERT_EQ(view.rows, 20);
  ASSERT_EQ(view.cells.size(), 60u * 20u);
  EXPECT_EQ(view.At(1, 1), (Cell{21, 6}));
  EXPECT_EQ(view.At(1, 60), (Cell{80, 6}));
  EXPECT_EQ(view.At(20, 1), (Cell{21, 25}));
  EXPECT_EQ(view.At(20, 60), (Cell{80, 25}));
  // Model row 24 in a view that starts at row 6 is 24 - 6 + 1 = 19; column 81 from column 21 gives
  // 61.
  EXPECT_EQ(view.cursor_row, 19);
  EXPECT_EQ(view.cursor_column, 61);  // still one past the last column
  EXPECT_TRUE(view.cursor_visible);
  EXPECT_EQ(view.cursor_shape, CursorShape::kBlock);
}

}  // namespace
}  // namespace grixzarn
