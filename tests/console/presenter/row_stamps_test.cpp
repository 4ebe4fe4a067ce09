// The presenter passes over rows the screen model has not changed since it showed them. A
// copy of a frame carries no record of that, so presenting a copy compares every row: the
// bytes for the model's own frame must be the same, whatever the model did in between.
#include <gtest/gtest.h>

#include <random>
#include <string>

#include "console/presenter/presenter.h"
#include "console/presenter/vt_model.h"
#include "console/text_screen.h"

namespace grixzarn {
namespace {

using test_support::AllTerminalKinds;
using test_support::Describe;

// What a program does to its screen: text with line ends, tabs, clears and cursor moves,
// colours, the last row, the cursor's look.
class ScreenMutator {
 public:
  explicit ScreenMutator(unsigned seed) : random_(seed) {}

  void Step(TextScreen& screen) {
    switch (Pick(9)) {
      case 0:
        screen.Clear();
        break;
      case 1:
        screen.SetForeground(Pick(16));
        break;
      case 2:
        screen.PaintLastRow(Text(Pick(screen.columns() + 2)), static_cast<std::uint8_t>(Pick(256)));
        break;
      case 3:
        screen.MoveCursor(1 + Pick(screen.window_rows()), 1 + Pick(screen.columns() + 1));
        break;
      case 4:
        screen.PutGlyph(static_cast<std::uint8_t>(Pick(256)));
        break;
      case 5:
        screen.SetCursorVisible(Pick(2) == 0);
        screen.SetCursorShape(Pick(2) == 0 ? CursorShape::kBlock : CursorShape::kUnderline);
        break;
      default: {
        // Line ends, tabs, form feeds and cursor moves among the glyphs.
        static constexpr char kControls[] = "\n\r\t\f\x0b\x1c\x1d\x1e\x1f";
        std::string item = Text(Pick(2 * screen.columns()));
        for (char& c : item) {
          if (Pick(12) == 0) c = kControls[Pick(sizeof kControls - 1)];
        }
        screen.WriteItem(item);
      }
    }
  }

 private:
  int Pick(int n) { return std::uniform_int_distribution<int>(0, n - 1)(random_); }
  std::string Text(int length) {
    std::string text;
    for (int i = 0; i < length; ++i) text += static_cast<char>(Pick(3) == 0 ? ' ' : 'a' + Pick(26));
    return text;
  }

  std::mt19937 random_;
};

TEST(RowStamps, TheModelsOwnFrameIsPresentedAsACopyOfItWouldBe) {
  struct Size {
    int columns;
    int rows;
  };
  // The program's screen, and a small one that scrolls often.
  constexpr Size kSizes[] = {{80, 25}, {17, 5}};
  for (const TerminalTraits& traits : AllTerminalKinds()) {
    for (const Size size : kSizes) {
      SCOPED_TRACE(Describe(traits) + " on " + std::to_string(size.columns) + "x" +
                   std::to_string(size.rows));
      TextScreen screen(size.columns, size.rows);
      Presenter stamped(traits);
      Presenter copied(traits);
      ASSERT_EQ(stamped.EnterSession(size.columns, size.rows),
                copied.EnterSession(size.columns, size.rows));
      ScreenMutator mutator(static_cast<unsigned>(size.columns));
      for (int frame = 0; frame < 200; ++frame) {
        for (int step = frame % 4; step >= 0; --step) mutator.Step(screen);
        // Resizes: to a terminal smaller than the screen, and back.
        if (frame == 80 || frame == 140) {
          const int less = frame == 80 ? 1 : 0;
          stamped.Invalidate(size.columns - 3 * less, size.rows - less);
          copied.Invalidate(size.columns - 3 * less, size.rows - less);
        }
        std::string from_model;
        std::string from_copy;
        stamped.Present(screen.frame(), from_model);
        const Frame copy = screen.frame();
        copied.Present(copy, from_copy);
        ASSERT_EQ(from_model, from_copy) << "frame " << frame;
      }
    }
  }
}

TEST(RowStamps, ARowTheModelLeftAloneIsPaintedAgainWhenTheTerminalScrolledOverIt) {
  // Lines on rows 1-10 and 13-20 with two blank rows between; then the same moved up a row,
  // but row 12 stays blank: the model never touches rows 11 and 12, while the terminal,
  // scrolling the window, brings line 13 onto row 12.
  const auto draw = [](TextScreen& screen, int first) {
    screen.Clear();
    for (int line = first; line <= 20 + first - 1; ++line) {
      const bool gap = line == 11 || line == 12 || (first == 2 && line == 13);
      screen.WriteItem(gap ? "" : "line " + std::to_string(line) + " of the text");
      screen.LineEnd();
    }
  };
  for (const TerminalTraits& traits : AllTerminalKinds()) {
    SCOPED_TRACE(Describe(traits));
    TextScreen screen;
    Presenter stamped(traits);
    Presenter copied(traits);
    stamped.EnterSession(80, 25);
    copied.EnterSession(80, 25);
    for (const int first : {1, 2}) {
      draw(screen, first);
      std::string from_model;
      std::string from_copy;
      stamped.Present(screen.frame(), from_model);
      const Frame copy = screen.frame();
      copied.Present(copy, from_copy);
      ASSERT_EQ(from_model, from_copy) << "lines from " << first;
    }
  }
}

}  // namespace
}  // namespace grixzarn
