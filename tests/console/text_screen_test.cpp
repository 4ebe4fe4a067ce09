/*
 * Drives a TextScreen with bytes, items and cursor moves, then reads back its cells, cursor and
 * scroll count. Unless sized otherwise it has 80 columns and 25 rows; text scrolls in the rows
 * above the last, which is painted apart through PaintLastRow. Rows and columns count from 1, and
 * column 81 means a full row whose wrap is still owed. Scrolling and clearing fill with the
 * colours in force at that moment, so the order of calls matters.
 */
#include "console/text_screen.h"

#include <gtest/gtest.h>

#include <string>

#include "console/screen_text.h"

namespace grixzarn {
namespace {

using test_support::RowText;

TEST(TextScreen, EightyCharactersAndALineEndFillExactlyOneRow) {
  TextScreen screen;
  screen.WriteItem(std::string(80, 'x'));
  EXPECT_EQ(screen.cursor_row(), 1);
  EXPECT_EQ(screen.cursor_column(), 81) << "the wrap waits for the next glyph";
  // The line end takes the place of the wrap still owed. If both happened the cursor would reach
  // row 3 and a blank row would follow each full line.
  screen.LineEnd();
  EXPECT_EQ(screen.cursor_row(), 2);
  EXPECT_EQ(screen.cursor_column(), 1);
  screen.WriteItem("y");
  EXPECT_EQ(RowText(screen, 1), std::string(80, 'x'));
  EXPECT_EQ(RowText(screen, 2), "y");
}

TEST(TextScreen, TheEightyFirstGlyphWrapsToTheNextRow) {
  TextScreen screen;
  for (int i = 0; i < 81; ++i) screen.WriteByte('a');
  EXPECT_EQ(RowText(screen, 2), "a");
  EXPECT_EQ(screen.cursor_column(), 2);
}

TEST(TextScreen, LineEndsScrollTheWindowButNeverTheLastRow) {
  TextScreen screen;
  screen.PaintLastRow("status", MakeAttribute(kWhite, kBlack));
  for (int line = 1; line <= 27; ++line) {
    screen.WriteItem("line " + std::to_string(line));
    screen.LineEnd();
  }
  // 27 lines in a 24-row window: four scrolls, lines 5..27 on rows 1..23.
  EXPECT_EQ(screen.scroll_count(), 4);
  EXPECT_EQ(RowText(screen, 1), "line 5");
  EXPECT_EQ(RowText(screen, 23), "line 27");
  EXPECT_EQ(RowText(screen, 24), "");
  EXPECT_EQ(RowText(screen, 25), "status");
  EXPECT_EQ(screen.cursor_row(), 24);
  EXPECT_EQ(screen.cursor_column(), 1);
}

TEST(TextScreen, ScrolledInRowsAndClearingTakeTheCurrentColours) {
  TextScreen screen;
  screen.SetForeground(kLightGreen);
  screen.Clear();
  EXPECT_EQ(screen.frame().At(25, 80), (Cell{0x20, MakeAttribute(kLightGreen, kBlack)}));
  screen.SetForeground(kMagenta);
  // From row 1, 23 line ends reach row 24 and the last one scrolls once. Row 24 comes in magenta,
  // while row 25 keeps the green from Clear.
  for (int i = 0; i < 24; ++i) screen.LineEnd();
  EXPECT_EQ(screen.frame().At(24, 1).attribute, MakeAttribute(kMagenta, kBlack));
  EXPECT_EQ(screen.frame().At(25, 1).attribute, MakeAttribute(kLightGreen, kBlack));
}

TEST(TextScreen, TabsWriteAtLeastOneSpaceUpToTheNextStop) {
  const struct {
    int start_column;
    int end_column;
  } cases[] = {{1, 9}, {2, 9}, {8, 9}, {9, 17}, {73, 81}, {80, 81}};
  for (const auto& c : cases) {
    TextScreen screen;
    screen.MoveCursor(1, c.start_column);
    screen.WriteByte(0x09);
    // Stops lie at columns 9, 17 and so on up to 81, and a tab on a stop goes to the next.
    EXPECT_EQ(screen.cursor_column(), c.end_column) << "from column " << c.start_column;
    EXPECT_EQ(screen.cursor_row(), 1);
  }
  TextScreen wrapped;  // from one past the last column the tab wraps first
  wrapped.MoveCursor(1, 81);
  wrapped.WriteByte(0x09);
  EXPECT_EQ(wrapped.cursor_row(), 2);
  EXPECT_EQ(wrapped.cursor_column(), 9);
}

TEST(TextScreen, ControlBytesActOrShowTheirGlyph) {
  TextScreen screen;
  screen.WriteItem("ab");
  screen.WriteByte(0x07);
  EXPECT_EQ(screen.TakeBells(), 1);
  EXPECT_EQ(screen.cursor_column(), 3) << "the bell writes nothing";
  for (int glyph : {0x00, 0x01, 0x06, 0x08, 0x0E, 0x1B, 0x7F, 0xFF}) {
    screen.WriteByte(static_cast<std::uint8_t>(glyph));
  }
  // Eight glyphs from column 3 end at 11, so each byte took one cell, 0x00 and ESC included. 0x08
  // is the fourth, hence column 6 below.
  EXPECT_EQ(screen.cursor_column(), 11);
  EXPECT_EQ(screen.frame().At(1, 6).glyph, 0x08) << "backspace is a glyph, not a move";

  screen.WriteByte(0x1D);  // left
  screen.WriteByte(0x1D);
  EXPECT_EQ(screen.cursor_column(), 9);
  screen.WriteByte(0x1F);  // down
  screen.WriteByte(0x1C);  // right
  EXPECT_EQ(screen.cursor_row(), 2);
  EXPECT_EQ(screen.cursor_column(), 10);
  screen.WriteByte(0x1E);  // up
  screen.WriteByte(0x1E);
  EXPECT_EQ(screen.cursor_row(), 1) << "never beyond the window";
  screen.WriteByte(0x0B);  // home
  EXPECT_EQ(screen.cursor_row(), 1);
  EXPECT_EQ(screen.cursor_column(), 1);
  screen.WriteByte(0x1D);
  EXPECT_EQ(screen.cursor_column(), 1) << "left from the home cell stays";
  screen.WriteByte(0x0D);
  screen.WriteByte(0x0A);
  // From home on row 1, CR leads to row 2 and LF to row 3, so a CR LF pair ends two lines.
  EXPECT_EQ(screen.cursor_row(), 3) << "CR and LF each make a line end";
  screen.WriteByte(0x0C);
  EXPECT_EQ(RowText(screen, 1), "");
  EXPECT_EQ(screen.cursor_row(), 1);
}

TEST(TextScreen, CursorMovesWrapAtTheRowEdgesWithoutScrolling) {
  TextScreen screen;
  screen.MoveCursor(2, 80);
  screen.WriteByte(0x1C);
  EXPECT_EQ(screen.cursor_row(), 3);
  EXPECT_EQ(screen.cursor_column(), 1);
  screen.WriteByte(0x1D);
  EXPECT_EQ(screen.cursor_row(), 2);
  EXPECT_EQ(screen.cursor_column(), 80);
  // In the window's last cell, right has no row to wrap to and down none to enter. Neither may
  // scroll, as a line end there would.
  screen.MoveCursor(24, 80);
  screen.WriteByte(0x1C);
  screen.WriteByte(0x1F);
  EXPECT_EQ(screen.cursor_row(), 24);
  EXPECT_EQ(screen.scroll_count(), 0);
}

TEST(TextScreen, AnItemThatDoesNotFitStartsOnAFreshRow) {
  const struct {
    int start_column;
    std::size_t length;
    int end_row, end_column;
  } cases[] = {
      {1, 100, 2, 21},  // from column 1 a long item just wraps
      {71, 10, 1, 81},  // exactly the room left
      {72, 10, 2, 11},  // one more than the room left
      {81, 1, 2, 2},    // no room at all
      {80, 0, 1, 80},   // an empty item never moves
  };
  // For example, 100 characters from column 1 fill row 1 and put 20 on row 2, ending at column 21.
  // From column 72 there are 9 cells left for 10 characters, so the whole item moves down and ends
  // at column 11.
  for (const auto& c : cases) {
    TextScreen screen;
    screen.MoveCursor(1, c.start_column);
    screen.WriteItem(std::string(c.length, 'z'));
    EXPECT_EQ(screen.cursor_row(), c.end_row) << c.length << " from column " << c.start_column;
    EXPECT_EQ(screen.cursor_column(), c.end_column)
        << c.length << " from column " << c.start_column;
  }
}

TEST(TextScreen, ClearingBlanksEveryCellWhateverWasWrittenBefore) {
  // Clearing passes over rows it knows to be blank in the colours already: every way a row
  // gets written must make it look again.
  const struct {
    const char* what;
    void (*write)(TextScreen&);
  } cases[] = {
      {"text", [](TextScreen& s) { s.WriteItem("abc"); }},
      {"a tab", [](TextScreen& s) { s.WriteByte('\t'); }},
      {"text, then less over its start",
       [](TextScreen& s) {
         // The shorter second write must not narrow what is known of the row: b to f still stand
         // in columns 2 to 6.
         s.WriteItem("abcdef");
         s.MoveCursor(1, 1);
         s.WriteItem("x");
       }},
      {"a glyph put", [](TextScreen& s) { s.PutGlyph(0x01); }},
      {"the last row", [](TextScreen& s) { s.PaintLastRow("F1", MakeAttribute(kYellow, kBlue)); }},
      {"a scrolled row", [](TextScreen& s) {
         // Above the last of 4 rows the window has 3, so two line ends reach its bottom and the
         // third scrolls.
         s.WriteItem("top");
         for (int i = 0; i < 3; ++i) s.LineEnd();
       }},
      {"text after a form feed in the same item",
       [](TextScreen& s) {
         // The form feed clears the screen halfway through the item and the y then lands on a row
         // just blanked, so noting once per item that the row was written is not enough.
         s.SetForeground(kLightGrey);
         s.WriteItem("x\fy");
       }},
  };
  for (const auto& c : cases) {
    TextScreen screen(20, 4);
    screen.Clear();
    screen.SetForeground(kLightRed);  // so that even spaces written differ from the blank
    c.write(screen);
    screen.SetForeground(kLightGrey);
    screen.Clear();
    for (int row = 1; row <= screen.rows(); ++row) {
      for (int column = 1; column <= screen.columns(); ++column) {
        ASSERT_EQ(screen.frame().At(row, column), (Cell{0x20, screen.attribute()}))
            << "after " << c.what << ", row " << row << " column " << column;
      }
    }
  }
}

}  // namespace
}  // namespace grixzarn
