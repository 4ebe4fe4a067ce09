#include "console/presenter/presenter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "console/presenter/program_frames.h"
#include "console/presenter/vt_model.h"

namespace grixzarn {
namespace {

using test_support::AllTerminalKinds;
using test_support::BlankFrame;
using test_support::Describe;
using test_support::Visible;
using test_support::MenuFrame;
using test_support::PutText;
using Session = test_support::PresenterSession;

Frame WithCell(Frame frame, int row, int column, Cell cell) {
  frame.At(row, column) = cell;
  return frame;
}

Frame EveryGlyphInEveryColour() {
  Frame frame = BlankFrame();
  for (int i = 0; i < 256 * 7; ++i) {
    frame.cells[static_cast<std::size_t>(i)] = {static_cast<std::uint8_t>(i),
                                                static_cast<std::uint8_t>(i * 7 + i / 256)};
  }
  return frame;
}

Frame LastColumns() {
  Frame frame = BlankFrame();
  for (int row = 1; row <= frame.rows; ++row) {
    PutText(frame, row, 78, "\xB3\xB3\xBA", MakeAttribute(row % 16, (row / 3) % 16));
  }
  frame.cursor_row = 25;
  frame.cursor_column = 81;
  frame.cursor_visible = true;
  return frame;
}

Frame BackgroundBars() {
  Frame frame = BlankFrame();
  for (int row = 1; row <= frame.rows; ++row) {
    for (int column = 1 + row; column <= 80; ++column) {
      frame.At(row, column).attribute = MakeAttribute(kWhite, (row + column / 20) % 16);
    }
    PutText(frame, row, 40, "bar", MakeAttribute(kYellow, row % 8));
  }
  return frame;
}

Frame Cursor(Frame frame, int row, int column, bool visible, CursorShape shape) {
  frame.cursor_row = row;
  frame.cursor_column = column;
  frame.cursor_visible = visible;
  frame.cursor_shape = shape;
  return frame;
}

TEST(Presenter, EverySequenceOfFramesReplaysExactlyOnEveryKindOfTerminal) {
  const Frame menu = MenuFrame();
  const struct {
    const char* name;
    std::vector<Frame> frames;
  } cases[] = {
      {"menu, then a changed value", {menu, MenuFrame(1, 4)}},
      {"blank, menu, blank", {BlankFrame(), menu, BlankFrame()}},
      {"every glyph in every colour, then the menu", {EveryGlyphInEveryColour(), menu}},
      {"last column and bottom-right cell", {LastColumns(), menu, LastColumns()}},
      {"background bars and blanks over them",
       {BackgroundBars(), BlankFrame(), BackgroundBars(), menu}},
      {"cursor shapes and places",
       {Cursor(menu, 24, 1, true, CursorShape::kUnderline),
        Cursor(menu, 24, 5, true, CursorShape::kBlock),
        Cursor(menu, 3, 81, true, CursorShape::kBlock),
        Cursor(menu, 25, 80, false, CursorShape::kUnderline),
        Cursor(menu, 1, 1, true, CursorShape::kUnderline)}},
      {"a blank in another foreground",
       {menu, WithCell(menu, 20, 70, {0x20, MakeAttribute(kYellow, kBlack)}),
        WithCell(menu, 20, 70, {0x00, MakeAttribute(kRed, kBlack)})}},
  };
  test_support::FirstFailures failures;
  for (const TerminalTraits& traits : AllTerminalKinds()) {
    for (const auto& c : cases) {
      Session session(traits);
      for (std::size_t i = 0; i < c.frames.size(); ++i) {
        session.Show(c.frames[i]);
        const std::string where = "frame " + std::to_string(i) + ", " + Describe(traits);
        if (!failures.Check(c.name, session.Shows(c.frames[i]), where)) break;
      }
    }
  }
}

// Frames that change the way the program's screens do, and at random: cells, runs of text,
// blanked areas, the cursor, and sometimes the whole window moved up or down.
class FrameMutator {
 public:
  explicit FrameMutator(unsigned seed) : random_(seed) {}

  Frame Next(Frame frame) {
    switch (Pick(6)) {
      case 0:
        for (int i = Pick(6); i >= 0; --i) frame.At(Row(frame), Column(frame)) = RandomCell();
        break;
      case 1: {
        const Cell cell = RandomCell();
        const int row = Row(frame);
        for (int column = Column(frame), n = Pick(30); column <= frame.columns && n > 0;
             ++column, --n) {
          frame.At(row, column) = {kGlyphs[static_cast<std::size_t>(Pick(kGlyphs.size()))],
                                   cell.attribute};
        }
        break;
      }
      case 2: {
        const Cell blank{0x20, RandomCell().attribute};
        const int top = Row(frame);
        for (int row = top, n = Pick(8); row <= frame.rows && n >= 0; ++row, --n) {
          for (int column = Column(frame); column <= frame.columns; ++column)
            frame.At(row, column) = blank;
        }
        break;
      }
      case 3: {
        const int window = frame.rows - 1;
        const int shift = Pick(9) - 4;
        Frame moved = frame;
        for (int row = 1; row <= window; ++row) {
          const int from = row + shift;
          for (int column = 1; column <= frame.columns; ++column) {
            moved.At(row, column) = from >= 1 && from <= window ? frame.At(from, column) : Cell{};
          }
        }
        frame = moved;
        break;
      }
      default:
        break;
    }
    frame.cursor_row = Row(frame);
    frame.cursor_column = 1 + Pick(static_cast<std::size_t>(frame.columns + 1));
    frame.cursor_visible = Pick(2) == 0;
    frame.cursor_shape = Pick(2) == 0 ? CursorShape::kBlock : CursorShape::kUnderline;
    return frame;
  }

 private:
  static constexpr std::array<std::uint8_t, 14> kGlyphs{'A',  'z',  ' ',  ' ',  0x00, 0xCD, 0xBA,
                                                        0x01, 0x1B, 0x0A, 0x7F, 0x9B, 0xFF, 0xDB};
  int Pick(std::size_t n) { return static_cast<int>(random_() % n); }
  int Row(const Frame& frame) { return 1 + Pick(static_cast<std::size_t>(frame.rows)); }
  int Column(const Frame& frame) { return 1 + Pick(static_cast<std::size_t>(frame.columns)); }
  Cell RandomCell() {
    // Few colours, so that runs share them as on the real screens.
    static constexpr std::array<std::uint8_t, 6> kAttributes{
        MakeAttribute(kLightGrey, kBlack), MakeAttribute(kYellow, kBlack),
        MakeAttribute(kWhite, kBlue),      MakeAttribute(kLightCyan, kBlack),
        MakeAttribute(kBlack, kLightGrey), MakeAttribute(kRed, kDarkGrey)};
    return {kGlyphs[static_cast<std::size_t>(Pick(kGlyphs.size()))],
            kAttributes[static_cast<std::size_t>(Pick(kAttributes.size()))]};
  }

  std::mt19937 random_;
};

TEST(Presenter, RandomSequencesOfFramesReplayExactly) {
  unsigned seed = 1;
  test_support::FirstFailures failures;
  for (const TerminalTraits& traits : AllTerminalKinds()) {
    FrameMutator mutator(seed++);
    Session session(traits);
    Frame frame = MenuFrame();
    for (int step = 0; step < 80; ++step) {
      frame = mutator.Next(frame);
      session.Show(frame);
      const std::string where = "step " + std::to_string(step) + ", " + Describe(traits);
      if (!failures.Check("a random sequence", session.Shows(frame), where)) break;
    }
  }
}

TEST(Presenter, AfterAResizeRepaintsWhatFitsOnTheTerminal) {
  const struct {
    int columns, rows;
  } sizes[] = {{80, 25}, {60, 20}, {100, 30}, {80, 24}, {79, 25}, {1, 1}, {120, 50}};
  test_support::FirstFailures failures;
  for (const TerminalTraits& traits : AllTerminalKinds()) {
    Session session(traits);
    Frame frame = Cursor(LastColumns(), 25, 81, true, CursorShape::kBlock);
    session.Show(frame);
    FrameMutator mutator(7);
    for (const auto& size : sizes) {
      const std::string where =
          std::to_string(size.columns) + "x" + std::to_string(size.rows) + ", " + Describe(traits);
      session.Resize(size.columns, size.rows);
      session.Show(frame);
      if (!failures.Check("repainted at the new size", session.Shows(frame), where)) break;
      frame = mutator.Next(frame);
      session.Show(frame);
      if (!failures.Check("a change after the resize", session.Shows(frame), where)) break;
    }
  }
}

TEST(Presenter, SendsNothingForAnUnchangedFrame) {
  for (const TerminalTraits& traits : AllTerminalKinds()) {
    Session session(traits);
    const Frame frame = Cursor(MenuFrame(), 24, 7, true, CursorShape::kBlock);
    session.Show(frame);
    EXPECT_EQ(Visible(session.Show(frame)), "") << Describe(traits);
    // A blank's foreground cannot be seen.
    EXPECT_EQ(Visible(session.Show(WithCell(frame, 24, 60, {0x20, MakeAttribute(kRed, kBlack)}))),
              "")
        << Describe(traits);
  }
}

TEST(Presenter, OneChangedCellSendsOneMoveOneColourAndOneGlyph) {
  Session session({Charset::kUtf8, false, CursorStyleControl::kNone});
  Frame frame = BlankFrame();
  session.Show(frame);
  frame.At(5, 10) = {'X', MakeAttribute(kYellow, kBlack)};
  frame.cursor_row = 5;
  frame.cursor_column = 11;
  EXPECT_EQ(Visible(session.Show(frame)), Visible("\x1b[5;10H\x1b[93mX"));
}

TEST(Presenter, ChangesOnlyTheColourComponentsThatDiffer) {
  Session session({Charset::kUtf8, false, CursorStyleControl::kNone});
  Frame frame = BlankFrame();
  session.Show(frame);
  PutText(frame, 1, 1, "A", MakeAttribute(kYellow, kBlue));
  PutText(frame, 1, 2, "B", MakeAttribute(kWhite, kBlue));
  PutText(frame, 1, 3, "C", MakeAttribute(kWhite, kRed));
  PutText(frame, 1, 4, "D", MakeAttribute(kRed, kLightGrey));
  PutText(frame, 1, 5, " ", MakeAttribute(kBlue, kDarkGrey));  // a blank keeps the foreground
  frame.cursor_column = 6;
  // The hidden cursor stayed where the blank frame's painting ended: home first.
  EXPECT_EQ(Visible(session.Show(frame)),
            Visible("\x1b[H\x1b[93;44mA\x1b[97mB\x1b[41mC\x1b[31;47mD\x1b[100m "));
}

TEST(Presenter, SendsColoursAsTheTerminalCanShowThem) {
  const struct {
    ColourDepth colours;
    const char* first;   // how the blank frame begins
    const char* change;  // the frame below, from the blank one
  } cases[] = {
      // The reset of whatever was left on, as an empty parameter, then both colours.
      {ColourDepth::kSixteen, "\x1b[H\x1b[;37;40m",
       "\x1b[H\x1b[97mA\x1b[37mB\x1b[93mC\x1b[33mD\x1b[104m "},
      // Bright as bold with the colour's dark half; no bright background at all.
      {ColourDepth::kEight, "\x1b[H\x1b[;37;40m",
       "\x1b[H\x1b[1mA\x1b[22mB\x1b[1;33mC\x1b[22mD\x1b[44m "},
      // The text alone, after a reset; the terminal's own blank is the one wanted, so the
      // blank screen is an erase, with or without bce.
      {ColourDepth::kNone, "\x1b[m\x1b[2J", "\x1b[HABCD"},
  };
  for (const auto& c : cases) {
    TerminalTraits traits;
    traits.colours = c.colours;
    Session session(traits);
    Frame frame = BlankFrame();
    const std::string first = session.Show(frame);
    EXPECT_EQ(Visible(first.substr(0, std::string_view(c.first).size())), Visible(c.first));
    PutText(frame, 1, 1, "A", MakeAttribute(kWhite, kBlack));
    PutText(frame, 1, 2, "B", MakeAttribute(kLightGrey, kBlack));
    PutText(frame, 1, 3, "C", MakeAttribute(kYellow, kBlack));
    PutText(frame, 1, 4, "D", MakeAttribute(kBrown, kBlack));
    PutText(frame, 1, 5, " ", MakeAttribute(kBrown, kLightBlue));
    frame.cursor_column = 6;
    EXPECT_EQ(Visible(session.Show(frame)), Visible(c.change)) << Describe(traits);
    EXPECT_TRUE(session.Shows(frame)) << Describe(traits);
  }

  TerminalTraits eight;
  eight.colours = ColourDepth::kEight;
  Session menu(eight);
  // The program's own screen opens in white: on eight colours, bold with the dark half.
  EXPECT_EQ(Visible(menu.Show(MenuFrame(5)).substr(0, 14)), Visible("\x1b[H\x1b[;1;37;40m"));
}

TEST(Presenter, MovesOneRowDownByALineFeedWhereItKeepsTheColumnAndTheWindowDoesNotScroll) {
  for (const bool keeps : {false, true}) {
    TerminalTraits traits;
    traits.line_feed_keeps_column = keeps;
    Session session(traits);
    Frame frame = BlankFrame();
    session.Show(frame);
    PutText(frame, 10, 30, "X", MakeAttribute(kLightGrey, kBlack));
    PutText(frame, 11, 31, "Y", MakeAttribute(kLightGrey, kBlack));
    EXPECT_EQ(Visible(session.Show(frame)),
              Visible(keeps ? "\x1b[10;30HX\nY" : "\x1b[10;30HX\x1b[BY"));
    // Once the window scrolls as a region of its own (after its first shift), a line feed
    // from its bottom row would scroll it.
    frame = test_support::ShiftedFrame(MenuFrame(), 4);
    session.Show(MenuFrame());
    session.Show(frame);
    PutText(frame, 24, 30, "X", MakeAttribute(kLightGrey, kBlack));
    PutText(frame, 25, 31, "Y", MakeAttribute(kLightGrey, kBlack));
    const std::string bytes = session.Show(frame);
    EXPECT_TRUE(bytes.ends_with("X\x1b[25;31HY")) << Visible(bytes);
    EXPECT_TRUE(session.Shows(frame));
  }
}

// Each erase, move and shift where the entry lists it and the change makes it the cheapest,
// and never where the entry lacks it: then the next cheapest way. Without colours an erase
// gives the blank wanted whatever bce says.
TEST(Presenter, UsesEachEraseMoveAndShiftWhereTheEntryHasItAndNeverWhereItLacksIt) {
  TerminalTraits mono;  // vt100: no colours, no bce
  mono.colours = ColourDepth::kNone;
  mono.line_feed_keeps_column = true;
  const auto without = [](TerminalTraits traits, bool TerminalTraits::*capability) {
    traits.*capability = false;
    return traits;
  };
  TerminalTraits tmux;  // every shift
  tmux.line_feed_keeps_column = true;
  tmux.scroll_up = tmux.scroll_down = tmux.insert_lines = tmux.delete_lines = true;
  TerminalTraits no_scrolls = without(without(tmux, &TerminalTraits::scroll_up),
                                      &TerminalTraits::scroll_down);
  TerminalTraits no_shifts = without(without(no_scrolls, &TerminalTraits::insert_lines),
                                     &TerminalTraits::delete_lines);
  TerminalTraits far_moves;  // a line feed leaves the column unknown
  far_moves.line_feed_keeps_column = false;

  const Frame menu = MenuFrame(5);  // the program's own screen
  Frame row_blanked = menu;  // "(A) Death Match [OFF]" gone, the 17 blanks before it left
  PutText(row_blanked, 13, 18, std::string(63, ' '), MakeAttribute(kLightGrey, kBlack));
  Frame title_blanked = menu;  // 16 cells in the middle of an introduction line
  PutText(title_blanked, 4, 20, std::string(16, ' '), MakeAttribute(kLightGrey, kBlack));
  Frame two_cells = BlankFrame();
  PutText(two_cells, 10, 30, "X", MakeAttribute(kLightGrey, kBlack));
  PutText(two_cells, 11, 40, "Y", MakeAttribute(kLightGrey, kBlack));
  const Frame up = test_support::ShiftedFrame(menu, 4);
  const Frame down = test_support::ShiftedFrame(menu, -4);

  const struct {
    const char* name;
    TerminalTraits traits;
    Frame before;
    Frame after;
    const char* sent;  // what the change is sent by
    const char* never;
  } cases[] = {
      {"EL", mono, menu, row_blanked, "\x1b[K", ""},
      {"no EL: ECH", without(mono, &TerminalTraits::erase_line), menu, row_blanked, "\x1b[21X",
       "\x1b[K"},
      {"neither: spaces", without(without(mono, &TerminalTraits::erase_line),
                                  &TerminalTraits::erase_characters),
       menu, row_blanked, "\x1b[13;18H    ", "X"},
      {"ECH", mono, menu, title_blanked, "\x1b[16X", ""},
      {"no ECH: spaces", without(mono, &TerminalTraits::erase_characters), menu, title_blanked,
       "    ", "X"},
      {"ED", mono, menu, BlankFrame(), "\x1b[2J", ""},
      {"no ED: EL on each row", without(mono, &TerminalTraits::erase_display), menu,
       BlankFrame(), "\x1b[K", "J"},
      {"CHA after a line feed", far_moves, BlankFrame(), two_cells, "X\n\x1b[40GY", ""},
      {"no CHA: CUD and CUF", without(far_moves, &TerminalTraits::column_address), BlankFrame(),
       two_cells, "X\x1b[B\x1b[9CY", "G"},
      {"SU", tmux, menu, up, "\x1b[4S", "\n\n\n\n"},
      {"no SU: DL", no_scrolls, menu, up, "\x1b[4M", "S"},
      {"neither: line feeds", no_shifts, menu, up, "\n\n\n\n", "\x1b[4"},
      {"SD", tmux, menu, down, "\x1b[4T", "\x1bM"},
      {"no SD: IL", no_scrolls, menu, down, "\x1b[4L", "T"},
      {"neither: reverse indexes", no_shifts, menu, down, "\x1bM\x1bM\x1bM\x1bM", "\x1b[4"},
  };
  for (const auto& c : cases) {
    Session session(c.traits);
    session.Show(c.before);
    const std::string bytes = session.Show(c.after);
    EXPECT_TRUE(session.Shows(c.after)) << c.name;
    EXPECT_NE(bytes.find(c.sent), std::string::npos) << c.name << ": " << Visible(bytes);
    if (*c.never != '\0') {
      EXPECT_EQ(bytes.find(c.never), std::string::npos) << c.name << ": " << Visible(bytes);
    }
  }
}

TEST(Presenter, PaintsTheCursorsRowFirstWhereThatSavesTheMoveToIt) {
  // Enter at the skill prompt: the prompt row is blanked where the typing ended, then the
  // value is written into the menu above it.
  Session session({Charset::kUtf8, false, CursorStyleControl::kNone});
  const std::string blank_row(80, ' ');
  Frame menu = MenuFrame(5);
  PutText(menu, 24, 1, blank_row, MakeAttribute(kLightGrey, kBlack));
  PutText(menu, 24, 1, "Skill level (1-4):3", MakeAttribute(kWhite, kBlack));
  session.Show(Cursor(menu, 24, 20, true, CursorShape::kUnderline));
  Frame entered = MenuFrame(5, 4);
  PutText(entered, 24, 1, blank_row, MakeAttribute(kLightGrey, kBlack));
  // The skill level's digit is on row 15, in the values' light blue.
  EXPECT_EQ(Visible(session.Show(entered)),
            Visible("\x1b[?25l\r" + std::string(19, ' ') + "\x1b[15;36H\x1b[94m4"));
  EXPECT_TRUE(session.Shows(entered));
}

TEST(Presenter, PaintsTheFirstFrameWithAnExplicitBlackBackground) {
  Session plain({Charset::kUtf8, false, CursorStyleControl::kNone});
  const std::string first = plain.Show(BlankFrame());
  EXPECT_EQ(Visible(first.substr(0, 12)), Visible("\x1b[H\x1b[;37;40m"));
  // Every cell written once, CR LF to the next row: no row scrolls on its own yet, so even
  // the last is a line feed away. The cursor is hidden, so it is not taken home.
  EXPECT_EQ(first.size(), 12u + 80 * 25 + 24 * 2);
  EXPECT_EQ(plain.model().At(25, 80).background, 0);

  Session erasing({Charset::kUtf8, true, CursorStyleControl::kNone});
  EXPECT_EQ(Visible(erasing.Show(BlankFrame())), Visible("\x1b[;37;40m\x1b[2J"));
  EXPECT_EQ(erasing.model().At(25, 80).background, 0);
}

TEST(Presenter, SendsCursorVisibilityAndShapeOnlyOnChange) {
  const struct {
    CursorStyleControl style;
    const char* block;
    const char* underline;
  } cases[] = {
      {CursorStyleControl::kDecscusr, "\x1b[1 q", "\x1b[3 q"},
      {CursorStyleControl::kLinuxConsole, "\x1b[?4c", "\x1b[?2c"},
      {CursorStyleControl::kNone, "", ""},
  };
  for (const auto& c : cases) {
    Session session({Charset::kUtf8, false, c.style});
    const Frame menu = MenuFrame();
    session.Show(menu);
    const Frame block = Cursor(menu, menu.cursor_row, 1, true, CursorShape::kBlock);
    // Showing the cursor first takes it to its place, then sets its shape and shows it.
    const std::string shown = session.Show(block);
    const std::string look = std::string(c.block) + "\x1b[?25h";
    ASSERT_GE(shown.size(), look.size());
    EXPECT_EQ(Visible(shown.substr(shown.size() - look.size())), Visible(look));
    EXPECT_LE(shown.size() - look.size(), 8u) << "one cursor move: " << Visible(shown);
    EXPECT_EQ(Visible(session.Show(block)), "");
    EXPECT_EQ(
        Visible(session.Show(Cursor(block, block.cursor_row, 1, true, CursorShape::kUnderline))),
        Visible(c.underline));
    EXPECT_EQ(
        Visible(session.Show(Cursor(block, block.cursor_row, 1, false, CursorShape::kUnderline))),
        Visible("\x1b[?25l"));
  }
}

// Each mode where the entry has it and the session needs it: autowrap off only where a glyph
// in the last column would wrap at once (am without xenl), the cursor hidden only where it
// can be (civis), the window's own scroll region only once it shifts, keypad mode where the
// entry has both strings; what the session changed is given back, nothing else.
TEST(Presenter, SendsEachModeOnlyWhereTheTerminalHasItAndTheSessionNeedsIt) {
  TerminalTraits no_entry;  // a terminal without an entry: autowrap off, cursor hidden
  TerminalTraits xenl = no_entry;
  xenl.autowrap_off = false;
  TerminalTraits vt100 = xenl;
  vt100.cursor_hiding = false;
  vt100.colours = ColourDepth::kNone;
  TerminalTraits keypad = xenl;
  keypad.keypad_on = "\x1b[?1h\x1b=";
  keypad.keypad_off = "\x1b[?1l\x1b>";
  TerminalTraits no_region = no_entry;
  no_region.scroll_region = false;
  const struct {
    const char* name;
    TerminalTraits traits;
    bool shifts;  // the window shifts during the session
    const char* enter;
    const char* leave;  // after the menu, the cursor on row 7 one past the last column
  } cases[] = {
      {"no entry", no_entry, false, "\x1b[?7l\x1b[?25l", "\x1b[m\x1b[?7h\x1b[7;80H\x1b[?25h"},
      {"no entry, a shift", no_entry, true, "\x1b[?7l\x1b[?25l",
       "\x1b[m\x1b[r\x1b[?7h\x1b[7;80H\x1b[?25h"},
      {"xenl", xenl, true, "\x1b[?25l", "\x1b[m\x1b[r\x1b[7;80H\x1b[?25h"},
      // Without colours the reset that went before the first glyph is all that was sent.
      {"vt100: no civis", vt100, true, "", "\x1b[r\x1b[7;80H"},
      // Nothing changed, and the cursor that cannot be hidden stands where it is left.
      {"vt100, no shift", vt100, false, "", ""},
      {"keypad mode", keypad, false, "\x1b[?25l\x1b[?1h\x1b=",
       "\x1b[m\x1b[7;80H\x1b[?25h\x1b[?1l\x1b>"},
      {"no scroll region", no_region, true, "\x1b[?7l\x1b[?25l",
       "\x1b[m\x1b[?7h\x1b[7;80H\x1b[?25h"},
  };
  for (const auto& c : cases) {
    Presenter presenter(c.traits);
    test_support::VtModel model(test_support::OptionsFor(c.traits, 80, 25));
    const std::string enter = presenter.EnterSession(80, 25);
    EXPECT_EQ(Visible(enter), Visible(c.enter)) << c.name;
    std::string frames;
    presenter.Present(MenuFrame(), frames);
    if (c.shifts) presenter.Present(test_support::ShiftedFrame(MenuFrame(), 4), frames);
    Frame last = MenuFrame();
    last.cursor_row = 7;
    last.cursor_column = 81;
    presenter.Present(last, frames);
    EXPECT_EQ(frames.find("\x1b[;24r") != std::string::npos, c.shifts && c.traits.scroll_region)
        << c.name << ": the region set only for a shift";
    EXPECT_EQ(Visible(presenter.LeaveSessionBytes(last)), Visible(c.leave)) << c.name;
    const std::string leave = presenter.LeaveSession(last);
    EXPECT_EQ(Visible(leave), Visible(c.leave)) << c.name;
    if (c.traits.keypad_on.empty()) {  // the model knows no keypad mode
      EXPECT_NO_THROW(model.Feed(enter + frames + leave)) << c.name;
    }
  }
}

TEST(Presenter, LeavesTheCursorWhereItShowsOnATerminalThatShrank) {
  // Row 24 of the model is row 19 of the bottom 20, column 75 is column 60 of the columns 16
  // to 75. The region and the modes are unknown after the resize: all are given back.
  Presenter shrunk({Charset::kUtf8, false, CursorStyleControl::kLinuxConsole});
  shrunk.Invalidate(60, 20);
  Frame last = MenuFrame();
  last.cursor_row = 24;
  last.cursor_column = 75;
  EXPECT_EQ(Visible(shrunk.LeaveSessionBytes(last)),
            Visible("\x1b[r\x1b[?7h\x1b[19;60H\x1b[?25h"))
      << "no cursor size was sent, so none is given back";
  EXPECT_EQ(shrunk.LeaveSessionBytes(last), shrunk.LeaveSession(last));
}

// The shape a terminal started with, given back where the session changed it: by the entry's
// Se, else as the terminal reported it when asked before the first shape, else its default.
// The same bytes at the end, at a stop and for a crash.
TEST(Presenter, GivesTheCursorShapeBackAsTheTerminalHadIt) {
  const std::string request = "\x1bP$q q\x1b\\";
  const struct {
    const char* name;
    CursorStyleControl style;
    const char* end;  // Se
    bool asks;
    std::optional<int> reported;
    const char* given_back;
    int default_style = 0;  // the terminal's own, where 0 is not it
  } cases[] = {
      {"Se", CursorStyleControl::kDecscusr, "\x1b[2 q", false, 4, "\x1b[2 q"},
      {"reported", CursorStyleControl::kDecscusr, "", true, 2, "\x1b[2 q"},
      {"a steady bar reported", CursorStyleControl::kDecscusr, "", true, 6, "\x1b[6 q"},
      {"not reported", CursorStyleControl::kDecscusr, "", true, std::nullopt, "\x1b[0 q"},
      {"no such style", CursorStyleControl::kDecscusr, "", true, 7, "\x1b[0 q"},
      {"not asked", CursorStyleControl::kDecscusr, "", false, std::nullopt, "\x1b[0 q"},
      {"urxvt, not reported", CursorStyleControl::kDecscusr, "", true, std::nullopt, "\x1b[2 q",
       2},
      {"urxvt, reported", CursorStyleControl::kDecscusr, "", true, 4, "\x1b[4 q", 2},
      {"linux", CursorStyleControl::kLinuxConsole, "", false, std::nullopt, "\x1b[?0c"},
      {"no shape", CursorStyleControl::kNone, "", false, std::nullopt, ""},
  };
  const Frame menu = MenuFrame();
  const Frame typing = Cursor(menu, 24, 20, true, CursorShape::kUnderline);
  const Frame inserting = Cursor(menu, 24, 20, true, CursorShape::kBlock);
  // Nothing shifted the window, so its region is not given back.
  const std::string leave_menu = "\x1b[m\x1b[?7h\x1b[24H\x1b[?25h";
  for (const auto& c : cases) {
    TerminalTraits traits;
    traits.cursor_style = c.style;
    traits.cursor_style_end = c.end;
    traits.cursor_style_asked = c.asks;
    traits.cursor_style_default = c.default_style;
    Presenter presenter(traits);
    const auto asked = [&](const Frame& frame) {
      std::string out;
      presenter.Present(frame, out);
      return out.find(request) != std::string::npos;
    };
    EXPECT_EQ(presenter.EnterSession(80, 25).find(request), std::string::npos) << c.name;
    EXPECT_FALSE(asked(menu)) << c.name << ": no shape needed yet";
    // A session that sent no shape gives none back.
    EXPECT_EQ(Visible(presenter.LeaveSessionBytes(menu)), Visible(leave_menu)) << c.name;
    EXPECT_EQ(asked(typing), c.asks) << c.name;
    EXPECT_FALSE(asked(inserting)) << c.name << ": asked once";
    if (c.reported) presenter.CursorStyleReported(*c.reported);
    // The typing cursor stands where the session ends already: it is not moved.
    const std::string expected = "\x1b[m\x1b[?7h" + std::string(c.given_back) + "\x1b[?25h";
    EXPECT_EQ(Visible(presenter.LeaveSessionBytes(typing)), Visible(expected)) << c.name;
    // Taken again without being given back (a stop from outside): the shape is the
    // session's own now, not worth asking.
    presenter.EnterSession(80, 25);
    EXPECT_FALSE(asked(typing)) << c.name;
    EXPECT_EQ(Visible(presenter.LeaveSession(typing)), Visible(expected)) << c.name;
    // Given back, taken again: asked again with the next shape.
    presenter.EnterSession(80, 25);
    EXPECT_FALSE(asked(menu)) << c.name;
    EXPECT_EQ(Visible(presenter.LeaveSessionBytes(menu)), Visible(leave_menu)) << c.name;
    EXPECT_EQ(asked(typing), c.asks) << c.name;
  }
}

// Only the answer to the session's own question counts, and only once: a report pasted
// before the question, or a forged one after the real answer, decides nothing.
TEST(Presenter, OnlyTheFirstStyleReportAfterTheQuestionCounts) {
  const struct {
    const char* name;
    std::vector<int> before;  // reported before the question
    std::vector<int> after;   // reported after it, in order
    const char* given_back;
  } cases[] = {
      {"pasted before asking", {6}, {}, "\x1b[0 q"},
      {"pasted, then the answer", {6}, {4}, "\x1b[4 q"},
      {"the answer, then a forged one", {}, {4, 2}, "\x1b[4 q"},
      {"a bad answer, then a forged good one", {}, {9, 2}, "\x1b[0 q"},
  };
  const Frame typing = Cursor(MenuFrame(), 24, 20, true, CursorShape::kUnderline);
  for (const auto& c : cases) {
    TerminalTraits traits;
    traits.cursor_style = CursorStyleControl::kDecscusr;
    traits.cursor_style_asked = true;
    Presenter presenter(traits);
    presenter.EnterSession(80, 25);
    for (const int style : c.before) presenter.CursorStyleReported(style);
    std::string out;
    presenter.Present(typing, out);
    for (const int style : c.after) presenter.CursorStyleReported(style);
    const std::string given_back = presenter.LeaveSession(typing);
    EXPECT_NE(given_back.find(c.given_back), std::string::npos)
        << c.name << ": gave back " << Visible(given_back) << ", not " << Visible(c.given_back);
  }
}

}  // namespace
}  // namespace grixzarn
