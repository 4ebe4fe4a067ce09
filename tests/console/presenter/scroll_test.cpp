/*
 * Checks that when a frame's rows have moved, the presenter shifts the terminal's own rows rather
 * than repainting them, and that the result is still exact. Each session pairs a presenter with a
 * strict terminal model: Show sends one frame and returns its bytes, Shows compares the model's
 * screen with a frame. Each frame is sent as a change from the one before it, so the order of Show
 * calls decides what is measured. The early tests prove correctness on full, coloured rows; the
 * later ones bound byte counts on the program's own menu screens.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <utility>

#include "console/presenter/presenter.h"
#include "app/main_menu.h"
#include "console/fake_key_input.h"
#include "console/presenter/program_frames.h"
#include "console/presenter/vt_model.h"

namespace grixzarn {
namespace {

using test_support::AllTerminalKinds;
using test_support::BlankFrame;
using test_support::ChoiceMenuFrame;
using test_support::Describe;
using test_support::MenuFrame;
using test_support::PutText;
using test_support::ShiftedFrame;
using Session = test_support::PresenterSession;

// The second value is bce, the third how the cursor's shape is set; traits not listed keep their
// defaults.
const TerminalTraits kXterm{Charset::kUtf8, true, CursorStyleControl::kDecscusr};
const TerminalTraits kLinuxConsole{Charset::kUtf8, true, CursorStyleControl::kLinuxConsole};
const TerminalTraits kPlainUtf8{Charset::kUtf8, false, CursorStyleControl::kNone};
// Differs from kPlainUtf8 in the character set alone, and the two share the bound of 358 bytes in
// the table below.
const TerminalTraits kPlainAscii{Charset::kAscii, false, CursorStyleControl::kNone};

// The menu as the program leaves it (27 lines written, so the window shows lines 5 on).
Frame Menu(int skill = 3) { return MenuFrame(5, skill); }

// A frame in which a row landing in the wrong place shows up, since text and colours vary from row
// to row.
Frame Busy() {
  Frame frame = BlankFrame();
  for (int row = 1; row <= frame.rows; ++row) {
    std::string text = "row " + std::to_string(row) + " ";
    // The letter depends on row and column: row 1 starts with six characters, so its first letter
    // is 'a' + 7, an h, and row 2 has an i there.
    while (text.size() < 78)
      text += static_cast<char>('a' + (row + static_cast<int>(text.size())) % 26);
    // From column 2, 78 characters end at column 79, so both edge columns stay blank. Row 5 gets
    // foreground 5 on background 1.
    PutText(frame, row, 2, text, MakeAttribute(row % 16, (row / 4) % 8));
  }
  return frame;
}

TEST(PresenterScrolling, ShiftedFramesReplayExactly) {
  test_support::FirstFailures failures;
  for (const TerminalTraits& traits : AllTerminalKinds()) {
    Session session(traits);
    session.Show(Menu());
    session.Show(ChoiceMenuFrame());
    failures.Check("menu pushed up", session.Shows(ChoiceMenuFrame()), Describe(traits));
    // Skill 2 instead of 3, so the way back combines a shift with a changed value.
    session.Show(Menu(2));
    failures.Check("menu brought back", session.Shows(Menu(2)), Describe(traits));

    const Frame busy = Busy();
    session.Show(busy);
    // Positive shifts move rows up. The window has 24 rows, so 23 keeps just one: row 24 lands on
    // row 1.
    for (const int shift : {1, -1, 4, -4, 12, -23, 23, 2}) {
      const std::string where = "shift " + std::to_string(shift) + ", " + Describe(traits);
      const Frame moved = ShiftedFrame(busy, shift);
      session.Show(moved);
      // Stops this terminal kind's shifts at the first failure, as later frames would build on a
      // wrong screen; the next kind gets a new session.
      if (!failures.Check("a shift", session.Shows(moved), where)) break;
      session.Show(busy);
      if (!failures.Check("back from a shift", session.Shows(busy), where)) break;
    }
  }
}

TEST(PresenterScrolling, TheLastRowNeverScrolls) {
  for (const TerminalTraits& traits : AllTerminalKinds()) {
    // Repainted (ShiftedFramesReplayExactly) where it cannot shift at all.
    if (!traits.scroll_region && !(traits.insert_lines && traits.delete_lines)) continue;
    Session session(traits);
    Frame frame = Busy();
    PutText(frame, 25, 1, "F1 help  F2 done", MakeAttribute(kBlack, kLightGrey));
    session.Show(frame);
    const Frame moved = ShiftedFrame(frame, 4);
    const std::string bytes = session.Show(moved);
    EXPECT_TRUE(session.Shows(moved)) << Describe(traits);
    // Twenty text rows survive the shift, at least 1560 characters if painted again, so fewer than
    // 400 bytes means they were scrolled.
    EXPECT_LT(bytes.size(), 5u * 80) << "scrolled, not painted again, " << Describe(traits);
  }
}

// Takes the frame by value, leaving the caller's unchanged. The text must fit on the cursor's row,
// as the column advances without wrapping.
Frame Typed(Frame frame, std::string_view text) {
  PutText(frame, frame.cursor_row, frame.cursor_column, text, MakeAttribute(kWhite, kBlack));
  frame.cursor_column += static_cast<int>(text.size());
  return frame;
}

// The frames the byte counts here are taken on are the program's: the menu from line 5 on is
// the screen a menu pass of the program leaves on 80x25.
TEST(PresenterScrolling, TheMenuMeasuredIsTheProgramsOwnScreen) {
  TextScreen screen;
  test_support::FakeKeyInput no_keys({});
  Console console(screen, no_keys);
  console.ClearScreen();
  console.SetColour(kWhite);
  DrawMainMenu(console, test_support::SavedRecord());
  const Frame& drawn = screen.frame();
  const Frame menu = Menu();
  EXPECT_EQ(std::pair(drawn.cursor_row, drawn.cursor_column),
            std::pair(menu.cursor_row, menu.cursor_column));
  int differing = 0;
  for (int row = 1; row <= drawn.rows; ++row) {
    for (int column = 1; column <= drawn.columns; ++column) {
      // Equal cells skip the count; differing ones are all counted, but only the first is
      // described.
      if (drawn.At(row, column) == menu.At(row, column) || ++differing > 1) continue;
      ADD_FAILURE() << "row " << row << ", column " << column << ": the program shows glyph "
                    << int{drawn.At(row, column).glyph} << " in attribute "
                    << int{drawn.At(row, column).attribute} << ", the frame "
                    << int{menu.At(row, column).glyph} << " in "
                    << int{menu.At(row, column).attribute};
    }
  }
  EXPECT_EQ(differing, 0) << "cells of the menu frame that are not the program's screen";
  EXPECT_TRUE(drawn == menu) << "the menu frame is not the program's screen";
}

// With a scroll region, or without one where the terminal deletes and inserts lines (ansi).
TEST(PresenterScrolling, AFourRowShiftCostsAFractionOfARepaint) {
  int without_region = 0;
  for (const TerminalTraits& traits : AllTerminalKinds()) {
    if (!traits.scroll_region && !(traits.insert_lines && traits.delete_lines)) continue;
    without_region += traits.scroll_region ? 0 : 1;
    Session session(traits);
    session.Show(Menu());
    const std::size_t shifted = session.Show(ChoiceMenuFrame()).size();
    EXPECT_TRUE(session.Shows(ChoiceMenuFrame()));
    // Same size, but the terminal's contents are now unknown, so the next Show is a full repaint
    // to compare with. A shift of 76 bytes would need a repaint of at least 304.
    session.Resize(80, 25);
    const std::size_t repainted = session.Show(ChoiceMenuFrame()).size();
    EXPECT_LE(shifted * 4, repainted) << Describe(traits);
  }
  // Guards against the loop passing without having tried such a terminal.
  EXPECT_GT(without_region, 0) << "no terminal kind without a scroll region was tried";
}

// Bytes each typical change of the program's own screens costs, as it stands: a regression
// shows as a count above its bound. The first shift of a session sets the scroll region
// (which homes the cursor).
TEST(PresenterScrolling, TypicalChangesCostFewBytes) {
  // An empty `before` makes `after` the session's first frame. Bounds are inclusive, so 0 demands
  // that an unchanged menu sends nothing.
  const struct {
    const char* name;
    TerminalTraits traits;
    std::optional<Frame> before;
    Frame after;
    std::size_t most_bytes;
  } cases[] = {
      {"first menu, xterm", kXterm, std::nullopt, Menu(), 817},
      {"first menu, no bce", kPlainUtf8, std::nullopt, Menu(), 2291},
      {"menu redrawn unchanged", kXterm, Menu(), Menu(), 0},
      {"menu redrawn with one value changed", kXterm, Menu(), Menu(4), 14},
      {"a key typed at the prompt", kXterm, ChoiceMenuFrame(), Typed(ChoiceMenuFrame(), "3"), 3},
      {"menu pushed up by a choice menu, xterm", kXterm, Menu(), ChoiceMenuFrame(), 76},
      {"menu pushed up by a choice menu, linux", kLinuxConsole, Menu(), ChoiceMenuFrame(), 76},
      {"menu pushed up by a choice menu, no bce", kPlainUtf8, Menu(), ChoiceMenuFrame(), 358},
      {"menu pushed up by a choice menu, ascii", kPlainAscii, Menu(), ChoiceMenuFrame(), 358},
      {"menu brought back after a choice, xterm", kXterm, ChoiceMenuFrame(), Menu(2), 199},
      {"menu brought back after a choice, linux", kLinuxConsole, ChoiceMenuFrame(), Menu(2),
       199},
      {"menu brought back after a choice, no bce", kPlainUtf8, ChoiceMenuFrame(), Menu(2), 452},
  };
  for (const auto& c : cases) {
    Session session(c.traits);
    if (c.before) session.Show(*c.before);
    // Only the second frame's bytes are counted; what `before` cost is left out.
    const std::string bytes = session.Show(c.after);
    EXPECT_TRUE(session.Shows(c.after)) << c.name;
    EXPECT_LE(bytes.size(), c.most_bytes) << c.name << ": " << test_support::Visible(bytes);
  }
}

}  // namespace
}  // namespace grixzarn
