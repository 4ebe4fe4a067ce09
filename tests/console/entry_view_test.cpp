/*
 * Checks how an entry is redrawn on the screen behind its prompt. A view is made once the prompt
 * is written, and the entry starts where the cursor then stands. Each Show takes the whole text
 * and a cursor offset counted from 0, so a test shows one text, then another, and checks that
 * rows, cursor and scroll count fit the second.
 */
#include "console/entry_view.h"

#include <gtest/gtest.h>

#include <string>

#include "console/screen_text.h"

namespace grixzarn {
namespace {

using test_support::RowText;

// The prompt takes 16 cells, so 64 of the 70 characters fit on row 1 and 6 go to row 2. Offset 1
// then lands in column 16 + 1 + 1 = 18.
TEST(EntryView, RunsOverRowsAndBlanksWhatAShorterTextLeaves) {
  TextScreen screen;
  screen.WriteItem("Number to dial: ");
  EntryView view(screen);
  view.Show(std::string(70, 'a'), 70);
  EXPECT_EQ(RowText(screen, 1), std::string("Number to dial: ").append(64, 'a'));
  EXPECT_EQ(RowText(screen, 2), std::string(6, 'a'));
  EXPECT_EQ(screen.cursor_row(), 2);
  EXPECT_EQ(screen.cursor_column(), 7);

  view.Show("xyz", 1);
  EXPECT_EQ(RowText(screen, 1), "Number to dial: xyz");
  EXPECT_EQ(RowText(screen, 2), "");
  EXPECT_EQ(screen.cursor_column(), 18);
}

TEST(EntryView, ShowsControlBytesAsGlyphs) {
  TextScreen screen;
  EntryView view(screen);
  view.Show("a\x07\x0d\x0a\x0c" "b", 6);
  EXPECT_EQ(RowText(screen, 1), "a\x07\x0d\x0a\x0c" "b");
  EXPECT_EQ(screen.TakeBells(), 0);
}

// Row 24 is the last of the window. After P: it holds 78 characters, so the 79th moves the prompt
// up to row 23 and the remaining 22 stand on row 24. The second Show must start from row 23, or
// the X would be drawn a row too low.
TEST(EntryView, FollowsItsFirstRowWhenTheWindowScrolls) {
  TextScreen screen;
  screen.MoveCursor(24, 1);
  screen.WriteItem("P:");
  EntryView view(screen);
  const std::string long_text(100, 'a');
  view.Show(long_text, long_text.size());  // the 79th character scrolls the window
  ASSERT_EQ(screen.scroll_count(), 1);
  std::string edited = long_text;
  edited[0] = 'X';
  view.Show(edited, 1);
  EXPECT_EQ(RowText(screen, 23), std::string("P:X").append(77, 'a'));
  EXPECT_EQ(RowText(screen, 24), std::string(22, 'a'));
  EXPECT_EQ(screen.cursor_row(), 23);
  EXPECT_EQ(screen.cursor_column(), 4);
}

// 75 cells of prompt and 5 of text fill the row exactly. Column 81 means that the row is full and
// the move to the next one is still owed; it is paid by the sixth character, or by a line end,
// which then adds no row of its own.
TEST(EntryView, ACursorAfterAFullRowWaitsPastItsLastColumnUntilTheNextCharacter) {
  TextScreen screen;
  screen.MoveCursor(24, 1);
  const std::string prompt(75, 'P');
  screen.WriteItem(prompt);
  EntryView view(screen);
  view.Show("abcde", 5);
  EXPECT_EQ(screen.scroll_count(), 0);
  EXPECT_EQ(screen.cursor_row(), 24);
  EXPECT_EQ(screen.cursor_column(), 81);

  view.Show("abcdef", 6);
  EXPECT_EQ(screen.scroll_count(), 1);
  EXPECT_EQ(RowText(screen, 24), "f");
  EXPECT_EQ(screen.cursor_column(), 2);

  view.Show("abcde", 5);  // the row made for "f" stays, the cursor goes back up
  EXPECT_EQ(screen.cursor_row(), 23);
  EXPECT_EQ(screen.cursor_column(), 81);
  view.PlaceCursorAfterText();
  screen.LineEnd();
  EXPECT_EQ(screen.scroll_count(), 1) << "a line end adds no blank row";
  EXPECT_EQ(RowText(screen, 23), prompt + "abcde");
  EXPECT_EQ(screen.cursor_row(), 24);
  EXPECT_EQ(screen.cursor_column(), 1);
}

// With an empty entry, offset 0 waits behind the prompt in column 81. Once there is a first
// character, the same offset means the cell of that character, in column 1 of the new row.
TEST(EntryView, AnEntryAfterAPromptThatFillsItsRowStartsBelowWithItsFirstCharacter) {
  TextScreen screen;
  screen.MoveCursor(24, 1);
  screen.WriteItem(std::string(80, 'P'));
  EntryView view(screen);
  view.Show("", 0);
  EXPECT_EQ(screen.scroll_count(), 0);
  EXPECT_EQ(screen.cursor_column(), 81);
  view.Show("a", 1);
  EXPECT_EQ(screen.scroll_count(), 1);
  EXPECT_EQ(RowText(screen, 24), "a");
  view.Show("a", 0);
  EXPECT_EQ(screen.cursor_row(), 24);
  EXPECT_EQ(screen.cursor_column(), 1);
}

// The prompt starts on the bottom row and 72 cells need four rows of 20, so three scrolls push the
// entry's first row out above the window. Redrawing must skip that row and still place the others
// by their offsets.
TEST(EntryView, AnEntryTallerThanTheWindowKeepsItsVisibleRowsRight) {
  TextScreen screen(20, 4);  // a window of three rows
  screen.MoveCursor(3, 1);
  screen.WriteItem("P:");
  EntryView view(screen);
  std::string text;
  for (int i = 0; i < 70; ++i) text += static_cast<char>('a' + i % 26);
  view.Show(text, text.size());
  text.pop_back();
  view.Show(text, text.size());
  // 2 + 69 cells over four rows: the first scrolled away, the others show offsets 20 to 70.
  EXPECT_EQ(RowText(screen, 1), text.substr(18, 20));
  // The letters repeat every 26 and a row holds 20, so each row has its own text and a row drawn
  // at the wrong offset would show.
  EXPECT_EQ(RowText(screen, 2), text.substr(38, 20));
  EXPECT_EQ(RowText(screen, 3), text.substr(58));
  EXPECT_EQ(screen.cursor_row(), 3);
  EXPECT_EQ(screen.cursor_column(), 12);
}

}  // namespace
}  // namespace grixzarn
