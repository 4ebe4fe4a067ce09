/*
 * Checks that frames whose rows have moved up or down end up exactly right on the modelled
 * terminals, and that the bytes sent for them stay few. Helpers build menu frames and numbered,
 * coloured test rows. Each test then shows a sequence of frames through one session, which joins a
 * presenter to a model terminal, and asks the session whether the screen matches. The order of the
 * Show calls matters, since what a frame costs depends on what the screen showed before it. A new
 * session per terminal or case keeps them independent.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "console/presenter.h"
#include "console/vt_model.h"

namespace grixzarn {
namespace {

using testing::AllTerminalKinds;
using testing::BlankFrame;
using testing::Describe;
using testing::MenuFrame;
using testing::PutText;
using Session = testing::PresenterSession;

// The second value is back colour erase: where it is false, blanks in a colour cannot be left to
// an erase, which is why the byte bounds below are higher for such terminals.
constexpr TerminalTraits kXterm{Charset::kUtf8, true, CursorStyleControl::kDecscusr};
constexpr TerminalTraits kLinuxConsole{Charset::kUtf8, true, CursorStyleControl::kLinuxConsole};
constexpr TerminalTraits kPlainUtf8{Charset::kUtf8, false, CursorStyleControl::kNone};
constexpr TerminalTraits kPlainAscii{Charset::kAscii, false, CursorStyleControl::kNone};

// The menu as the program leaves it (27 lines written, so the window shows lines 5 on).
Frame Menu(std::string_view skill = " 3 ") { return MenuFrame(5, skill); }

// A choice menu written below the menu pushes it up by four rows.
Frame ChoiceMenu() {
  Frame frame = MenuFrame(9);
  const std::uint8_t prompt = MakeAttribute(kYellow, kBlack);
  PutText(frame, 20, 1, "Skill level:", prompt);
  PutText(frame, 21, 1, "  1  I'm too young to die", MakeAttribute(kLightGrey, kBlack));
  PutText(frame, 22, 1, "  2  Hey, not too rough", MakeAttribute(kLightGrey, kBlack));
  PutText(frame, 23, 1, "  3  Hurt me plenty", MakeAttribute(kLightGrey, kBlack));
  PutText(frame, 24, 1, "Choice (1-3):", prompt);
  frame.cursor_row = 24;
  // The prompt fills columns 1 to 13, so column 15 leaves one blank before the typed answer.
  frame.cursor_column = 15;
  frame.cursor_visible = true;
  return frame;
}

// The window rows moved up by `shift` (down when negative); rows moved in are blank.
Frame Shifted(const Frame& frame, int shift) {
  // Copying the whole frame keeps the last row and the cursor where they were. Rows are then read
  // from `frame`, not `moved`, so the loop's direction cannot matter.
  Frame moved = frame;
  const int window = frame.rows - 1;
  for (int row = 1; row <= window; ++row) {
    for (int column = 1; column <= frame.columns; ++column) {
      // With 25 rows the window is 24. A shift of 4 puts row 24 in row 20 and blanks rows 21 to
      // 24; a shift of -23 leaves only old row 1, now in row 24.
      const int from = row + shift;
      moved.At(row, column) = from >= 1 && from <= window ? frame.At(from, column) : Cell{};
    }
  }
  return moved;
}

// Each row carries its own number, so a row landing at the wrong height cannot pass for another.
Frame Busy() {
  Frame frame = BlankFrame();
  for (int row = 1; row <= frame.rows; ++row) {
    std::string text = "row " + std::to_string(row) + " ";
    while (text.size() < 78) text += static_cast<char>('a' + (row + static_cast<int>(text.size())) % 26);
    // Text covers columns 2 to 79. Colours vary by row too: row 9 has foreground 9 and background
    // 2.
    PutText(frame, row, 2, text, MakeAttribute(row % 16, (row / 4) % 8));
  }
  return frame;
}

TEST(PresenterScrolling, ShiftedFramesReplayExactly) {
  for (const TerminalTraits& traits : AllTerminalKinds()) {
    Session session(traits);
    session.Show(Menu());
    session.Show(ChoiceMenu());
    EXPECT_TRUE(session.Shows(ChoiceMenu())) << "menu pushed up, " << Describe(traits);
    session.Show(Menu(" 2 "));
    EXPECT_TRUE(session.Shows(Menu(" 2 "))) << "menu brought back, " << Describe(traits);

    const Frame busy = Busy();
    session.Show(busy);
    // Shifts run from one row to 23, which leaves a single old row in the window. Going back to
    // `busy` after each gives every shift the same start and also tests the reverse move.
    for (const int shift : {1, -1, 4, -4, 12, -23, 23, 2}) {
      const Frame moved = Shifted(busy, shift);
      session.Show(moved);
      EXPECT_TRUE(session.Shows(moved)) << "shift " << shift << ", " << Describe(traits);
      session.Show(busy);
      EXPECT_TRUE(session.Shows(busy)) << "back from shift " << shift << ", " << Describe(traits);
    }
  }
}

TEST(PresenterScrolling, TheLastRowNeverScrolls) {
  for (const TerminalTraits& traits : AllTerminalKinds()) {
    Session session(traits);
    Frame frame = Busy();
    // This overwrites the start of row 25, which Shifted leaves in place, so the match below fails
    // if scrolling carries the row away.
    PutText(frame, 25, 1, "F1 help  F2 done", MakeAttribute(kBlack, kLightGrey));
    session.Show(frame);
    const Frame moved = Shifted(frame, 4);
    const std::string bytes = session.Show(moved);
    EXPECT_TRUE(session.Shows(moved)) << Describe(traits);
    // Four line feeds in a row, one for each row of the shift; a plain repaint with the right
    // result would not be enough.
    EXPECT_NE(bytes.find("\n\n\n\n"), std::string::npos) << "scrolled by line feeds, " << Describe(traits);
  }
}

Frame Typed(Frame frame, std::string_view text) {
  PutText(frame, frame.cursor_row, frame.cursor_column, text, MakeAttribute(kWhite, kBlack));
  // The cursor follows the text: typing "3" at column 15 leaves it at 16.
  frame.cursor_column += static_cast<int>(text.size());
  return frame;
}

TEST(PresenterScrolling, AFourRowShiftCostsAFractionOfARepaint) {
  for (const TerminalTraits& traits : AllTerminalKinds()) {
    Session session(traits);
    session.Show(Menu());
    const std::size_t shifted = session.Show(ChoiceMenu()).size();
    EXPECT_TRUE(session.Shows(ChoiceMenu()));
    // The size stays the same; the call is there to make the screen's contents unknown, so the
    // next Show has to paint everything.
    session.Resize(80, 25);
    const std::size_t repainted = session.Show(ChoiceMenu()).size();
    // The shift may cost at most a quarter of the repaint: against 600 bytes, up to 150.
    EXPECT_LE(shifted * 4, repainted) << Describe(traits);
  }
}

// Bytes each typical change costs: a regression shows as a count above its bound.
TEST(PresenterScrolling, TypicalChangesCostFewBytes) {
  const struct {
    const char* name;
    TerminalTraits traits;
    std::optional<Frame> before;
    Frame after;
    // An upper bound, so cheaper output still passes. Zero means that not even a cursor move may
    // be sent.
    std::size_t most_bytes;
  } cases[] = {
      {"first menu, xterm", kXterm, std::nullopt, Menu(), 624},
      {"first menu, no bce", kPlainUtf8, std::nullopt, Menu(), 2266},
      {"menu redrawn unchanged", kXterm, Menu(), Menu(), 0},
      {"menu redrawn with one value changed", kXterm, Menu(), Menu(" 4 "), 18},
      {"a key typed at the prompt", kXterm, ChoiceMenu(), Typed(ChoiceMenu(), "3"), 6},
      {"menu pushed up by a choice menu, xterm", kXterm, Menu(), ChoiceMenu(), 130},
      {"menu pushed up by a choice menu, linux", kLinuxConsole, Menu(), ChoiceMenu(), 130},
      {"menu pushed up by a choice menu, no bce", kPlainUtf8, Menu(), ChoiceMenu(), 369},
      {"menu pushed up by a choice menu, ascii", kPlainAscii, Menu(), ChoiceMenu(), 369},
      {"menu brought back after a choice, xterm", kXterm, ChoiceMenu(), Menu(" 2 "), 177},
      {"menu brought back after a choice, linux", kLinuxConsole, ChoiceMenu(), Menu(" 2 "), 177},
      {"menu brought back after a choice, no bce", kPlainUtf8, ChoiceMenu(), Menu(" 2 "), 421},
  };
  for (const auto& c : cases) {
    Session session(c.traits);
    // Without a `before` frame the case measures the first paint on an unknown screen. The bytes
    // of `before` itself are not counted.
    if (c.before) session.Show(*c.before);
    const std::string bytes = session.Show(c.after);
    EXPECT_TRUE(session.Shows(c.after)) << c.name;
    EXPECT_LE(bytes.size(), c.most_bytes) << c.name << ": " << testing::Escaped(bytes);
  }
}

}  // namespace
}  // namespace grixzarn
