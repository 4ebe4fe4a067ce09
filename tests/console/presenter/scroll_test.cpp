#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "console/presenter/presenter.h"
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

constexpr TerminalTraits kXterm{Charset::kUtf8, true, CursorStyleControl::kDecscusr};
constexpr TerminalTraits kLinuxConsole{Charset::kUtf8, true, CursorStyleControl::kLinuxConsole};
constexpr TerminalTraits kPlainUtf8{Charset::kUtf8, false, CursorStyleControl::kNone};
constexpr TerminalTraits kPlainAscii{Charset::kAscii, false, CursorStyleControl::kNone};

// The menu as the program leaves it (27 lines written, so the window shows lines 5 on).
Frame Menu(std::string_view skill = " 3 ") { return MenuFrame(5, skill); }

Frame Busy() {
  Frame frame = BlankFrame();
  for (int row = 1; row <= frame.rows; ++row) {
    std::string text = "row " + std::to_string(row) + " ";
    while (text.size() < 78)
      text += static_cast<char>('a' + (row + static_cast<int>(text.size())) % 26);
    PutText(frame, row, 2, text, MakeAttribute(row % 16, (row / 4) % 8));
  }
  return frame;
}

TEST(PresenterScrolling, ShiftedFramesReplayExactly) {
  for (const TerminalTraits& traits : AllTerminalKinds()) {
    Session session(traits);
    session.Show(Menu());
    session.Show(ChoiceMenuFrame());
    EXPECT_TRUE(session.Shows(ChoiceMenuFrame())) << "menu pushed up, " << Describe(traits);
    session.Show(Menu(" 2 "));
    EXPECT_TRUE(session.Shows(Menu(" 2 "))) << "menu brought back, " << Describe(traits);

    const Frame busy = Busy();
    session.Show(busy);
    for (const int shift : {1, -1, 4, -4, 12, -23, 23, 2}) {
      const Frame moved = ShiftedFrame(busy, shift);
      session.Show(moved);
      EXPECT_TRUE(session.Shows(moved)) << "shift " << shift << ", " << Describe(traits);
      session.Show(busy);
      EXPECT_TRUE(session.Shows(busy)) << "back from shift " << shift << ", " << Describe(traits);
    }
  }
}

TEST(PresenterScrolling, TheLastRowNeverScrolls) {
  for (const TerminalTraits& traits : AllTerminalKinds()) {
    if (!traits.scroll_region) continue;  // repainted: ShiftedFramesReplayExactly
    Session session(traits);
    Frame frame = Busy();
    PutText(frame, 25, 1, "F1 help  F2 done", MakeAttribute(kBlack, kLightGrey));
    session.Show(frame);
    const Frame moved = ShiftedFrame(frame, 4);
    const std::string bytes = session.Show(moved);
    EXPECT_TRUE(session.Shows(moved)) << Describe(traits);
    EXPECT_LT(bytes.size(), 5u * 80) << "scrolled, not painted again, " << Describe(traits);
  }
}

Frame Typed(Frame frame, std::string_view text) {
  PutText(frame, frame.cursor_row, frame.cursor_column, text, MakeAttribute(kWhite, kBlack));
  frame.cursor_column += static_cast<int>(text.size());
  return frame;
}

TEST(PresenterScrolling, AFourRowShiftCostsAFractionOfARepaint) {
  for (const TerminalTraits& traits : AllTerminalKinds()) {
    if (!traits.scroll_region) continue;
    Session session(traits);
    session.Show(Menu());
    const std::size_t shifted = session.Show(ChoiceMenuFrame()).size();
    EXPECT_TRUE(session.Shows(ChoiceMenuFrame()));
    session.Resize(80, 25);
    const std::size_t repainted = session.Show(ChoiceMenuFrame()).size();
    EXPECT_LE(shifted * 4, repainted) << Describe(traits);
  }
}

// Bytes each typical change costs: a regression shows as a count above its bound. The first
// shift of a session sets the scroll region (6 bytes, which home the cursor).
TEST(PresenterScrolling, TypicalChangesCostFewBytes) {
  const struct {
    const char* name;
    TerminalTraits traits;
    std::optional<Frame> before;
    Frame after;
    std::size_t most_bytes;
  } cases[] = {
      {"first menu, xterm", kXterm, std::nullopt, Menu(), 624},
      {"first menu, no bce", kPlainUtf8, std::nullopt, Menu(), 2266},
      {"menu redrawn unchanged", kXterm, Menu(), Menu(), 0},
      {"menu redrawn with one value changed", kXterm, Menu(), Menu(" 4 "), 18},
      {"a key typed at the prompt", kXterm, ChoiceMenuFrame(), Typed(ChoiceMenuFrame(), "3"), 6},
      {"menu pushed up by a choice menu, xterm", kXterm, Menu(), ChoiceMenuFrame(), 103},
      {"menu pushed up by a choice menu, linux", kLinuxConsole, Menu(), ChoiceMenuFrame(), 103},
      {"menu pushed up by a choice menu, no bce", kPlainUtf8, Menu(), ChoiceMenuFrame(), 380},
      {"menu pushed up by a choice menu, ascii", kPlainAscii, Menu(), ChoiceMenuFrame(), 380},
      {"menu brought back after a choice, xterm", kXterm, ChoiceMenuFrame(), Menu(" 2 "), 180},
      {"menu brought back after a choice, linux", kLinuxConsole, ChoiceMenuFrame(), Menu(" 2 "),
       180},
      {"menu brought back after a choice, no bce", kPlainUtf8, ChoiceMenuFrame(), Menu(" 2 "), 423},
  };
  for (const auto& c : cases) {
    Session session(c.traits);
    if (c.before) session.Show(*c.before);
    const std::string bytes = session.Show(c.after);
    EXPECT_TRUE(session.Shows(c.after)) << c.name;
    EXPECT_LE(bytes.size(), c.most_bytes) << c.name << ": " << test_support::Visible(bytes);
  }
}

}  // namespace
}  // namespace grixzarn
