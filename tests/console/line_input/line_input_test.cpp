/*
 * Runs AskInteger and AskText on a console built over a screen model and a scripted keyboard, then
 * checks the value returned, the rows, the cursor, the bells and any redirected output. Session
 * ties these together and is built anew for a separate script. Where the state during typing
 * matters, a test sets an OnWait hook before asking; it runs ahead of each key and records what
 * the screen shows at that moment.
 */
#include "console/line_input/line_input.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "console/line_input/function_key_line.h"
#include "console/program_end.h"
#include "console/run_error.h"
#include "console/fake_key_input.h"
#include "console/screen_text.h"

namespace grixzarn {
namespace {

using namespace grixzarn::test_support;

constexpr std::string_view kSkillPrompt = "Skill level (1-4):";
// Sixteen characters, which leaves 64 columns of an 80-column row; the lengths used in the
// wrapping tests below rest on this.
constexpr std::string_view kNumberPrompt = "Number to dial: ";

std::string Joined(std::string_view a, std::string_view b) { return std::string(a).append(b); }

// A console on a real screen model, reading a key script.
struct Session {
  // Without redirected output the console gets an empty ByteSink. The other sink captures this, so
  // a Session has to stay where it was built.
  explicit Session(std::vector<KeyEvent> script, bool input_redirected = false,
                   bool output_redirected = false)
      : keys(std::move(script), input_redirected),
        console(screen, keys,
                output_redirected
                    ? ByteSink([this](std::string_view bytes) { output.append(bytes); })
                    : ByteSink{}) {}

  // Both ends are included and rows count from 1. A blank row compares equal to an empty string.
  std::vector<std::string> Rows(int first, int last) const {
    std::vector<std::string> rows;
    for (int row = first; row <= last; ++row) rows.push_back(RowText(screen, row));
    return rows;
  }

  // The order of declaration matters: console is built last, from the screen, the keys and a sink
  // that appends to output, and is destroyed first.
  TextScreen screen;
  FakeKeyInput keys;
  std::string output;
  Console console;
};

// A refused line costs a blank row, its messages and a new prompt. 32768 is one past the largest
// 16-bit value and reports an overflow before the request to start again.
TEST(AskInteger, RefusesALineThatDoesNotFitAndAsksAgain) {
  const struct {
    const char* typed;
    std::vector<std::string> rows_after;  // up to the prompt shown again
  } cases[] = {
      {"abc", {"", "Redo from start"}},
      {"32768", {"", "Overflow", "Redo from start"}},
      {"40000%", {"", "Type mismatch", "Redo from start"}},
      {"1,2", {"", "Redo from start"}},
  };
  for (const auto& c : cases) {
    Session session(Keys({c.typed, kEnterKey, "3", kEnterKey}));
    EXPECT_EQ(AskInteger(session.console, kSkillPrompt), 3) << c.typed;
    std::vector<std::string> expected{Joined(kSkillPrompt, c.typed)};
    expected.insert(expected.end(), c.rows_after.begin(), c.rows_after.end());
    expected.push_back(Joined(kSkillPrompt, "3"));
    expected.push_back("");
    // The last expected row is the blank one where Enter left the cursor: row 5 for "abc", row 6
    // for the two cases with an extra message.
    const int last = static_cast<int>(expected.size());
    EXPECT_EQ(session.Rows(1, last), expected) << c.typed;
    EXPECT_EQ(session.screen.cursor_row(), last) << c.typed;
    EXPECT_EQ(session.screen.cursor_column(), 1) << c.typed;
  }
}

// An empty line counts as 0, and &HFFFF gives -1 because its 16 bits are read as a signed number.
// In "123", Left then Backspace removes the 2, leaving 13.
TEST(AskInteger, ReturnsTheValueOfTheEditedLine) {
  const struct {
    std::vector<KeyEvent> keys;
    std::int16_t value;
  } cases[] = {
      {Keys({kEnterKey}), 0},
      {Keys({"  12  ", kEnterKey}), 12},
      {Keys({"&HFFFF", kEnterKey}), -1},
      {Keys({"95", kHomeKey, kInsertKey, "-", kEnterKey}), -95},
      {Keys({"123", kLeftKey, kBackspaceKey, kEnterKey}), 13},
      {Keys({"77", kEscKey, "4", kEnterKey}), 4},
  };
  for (const auto& c : cases) {
    Session session(c.keys);
    EXPECT_EQ(AskInteger(session.console, kSkillPrompt), c.value);
    EXPECT_EQ(session.keys.pending(), 0u);
  }
}

// An unquoted comma makes two items, so the line is refused and asked again. Quotes keep the comma
// in one item; they stay on the row but not in the value.
TEST(AskText, ReturnsOneItemAndRefusesTwo) {
  Session session(Keys({"555,1234", kEnterKey, "\"555,1234\"", kEnterKey}));
  EXPECT_EQ(AskText(session.console, kNumberPrompt), "555,1234");
  EXPECT_EQ(session.Rows(1, 4), (std::vector<std::string>{
                                    "Number to dial: 555,1234", "", "Redo from start",
                                    "Number to dial: \"555,1234\""}));

  Session spaced(Keys({"  555 1234  ", kEnterKey}));
  EXPECT_EQ(AskText(spaced.console, kNumberPrompt), "555 1234");
  Session empty(Keys({kEnterKey}));
  EXPECT_EQ(AskText(empty.console, kNumberPrompt), "");
}

// Deleting c moves d one cell left, so the cell where d stood has to be blanked or the row would
// read "abdd".
TEST(AskText, TheRowShowsTheEditedTextOnly) {
  Session session(Keys({"abcd", kLeftKey, kLeftKey, kDeleteKey, kEnterKey}));
  EXPECT_EQ(AskText(session.console, kNumberPrompt), "abd");
  EXPECT_EQ(RowText(session.screen, 1), "Number to dial: abd");
}

// The word goes after the whole text, even with the cursor at Home, where writing at the cursor
// would cover the digits. The 9 and Enter behind the first break must not reach a later prompt.
TEST(AskText, ABreakWritesBreakAfterTheTypedTextAndEndsTheProgram) {
  const struct {
    std::vector<KeyEvent> keys;
    const char* row;
  } cases[] = {
      {Keys({"555", kCtrlCKey, "9", kEnterKey}), "Number to dial: 555*Break*"},
      {Keys({"555", kHomeKey, kCtrlCKey}), "Number to dial: 555*Break*"},
      {Keys({kCtrlBreak}), "Number to dial: *Break*"},
  };
  for (const auto& c : cases) {
    Session session(c.keys);
    EXPECT_THROW(AskText(session.console, kNumberPrompt), BreakEnding) << c.row;
    EXPECT_EQ(session.Rows(1, 2), (std::vector<std::string>{c.row, ""}));
    EXPECT_EQ(session.keys.discards(), 1);
    EXPECT_EQ(session.keys.pending(), 0u) << "keys typed ahead are discarded";
    EXPECT_FALSE(session.screen.frame().cursor_visible);
  }
}

// "*Break*" takes seven columns and is not split. With 57 characters typed, 16 + 57 + 7 is exactly
// 80; with 58 it would be 81, so the word moves down whole. An entry that has already wrapped is
// measured on its last row.
TEST(AskText, BreakStandsAfterTheTextWhenItFitsAndOnAFreshRowWhenNot) {
  const struct {
    std::size_t typed;
    std::vector<std::string> rows;
  } cases[] = {
      {50, {Joined(kNumberPrompt, std::string(50, 'x')).append("*Break*")}},
      {57, {Joined(kNumberPrompt, std::string(57, 'x')).append("*Break*")}},  // just fits
      {58, {Joined(kNumberPrompt, std::string(58, 'x')), "*Break*"}},
      {60, {Joined(kNumberPrompt, std::string(60, 'x')), "*Break*"}},
      {64, {Joined(kNumberPrompt, std::string(64, 'x')), "*Break*"}},  // the row is full
      {70, {Joined(kNumberPrompt, std::string(64, 'x')), std::string(6, 'x') + "*Break*"}},
  };
  for (const auto& c : cases) {
    Session session(Keys({std::string(c.typed, 'x').c_str(), kHomeKey, kCtrlCKey}));
    EXPECT_THROW(AskText(session.console, kNumberPrompt), BreakEnding);
    std::vector<std::string> expected = c.rows;
    expected.emplace_back("");
    EXPECT_EQ(session.Rows(1, static_cast<int>(expected.size())), expected) << c.typed;
  }
}

TEST(AskText, TheCursorShowsOnlyWhileTypingAndItsShapeTellsTheMode) {
  Session session(Keys({"a", kInsertKey, "b", kEnterKey, "c", kEnterKey}));
  std::vector<std::pair<bool, CursorShape>> seen;
  session.keys.OnWait([&] {
    seen.emplace_back(session.screen.frame().cursor_visible, session.screen.frame().cursor_shape);
  });
  EXPECT_EQ(AskText(session.console, kNumberPrompt), "ab");
  EXPECT_FALSE(session.screen.frame().cursor_visible);
  EXPECT_EQ(AskText(session.console, kNumberPrompt), "c");
  // One pair for the wait before each of the six keys. Ins changes the shape from the wait for b
  // on, and the second prompt starts again with the underline.
  const std::vector<std::pair<bool, CursorShape>> expected{
      {true, CursorShape::kUnderline}, {true, CursorShape::kUnderline},
      {true, CursorShape::kBlock},     {true, CursorShape::kBlock},
      {true, CursorShape::kUnderline},  // every entry starts in overwrite mode
      {true, CursorShape::kUnderline},
  };
  EXPECT_EQ(seen, expected);
  EXPECT_FALSE(session.screen.frame().cursor_visible);
  EXPECT_EQ(session.screen.frame().cursor_shape, CursorShape::kUnderline);
}

TEST(AskText, RingsTheBellForRefusedKeys) {
  Session session(Keys({std::string(255, 'x').c_str(), "y", kUpKey, kEnterKey}));
  EXPECT_EQ(AskText(session.console, kNumberPrompt), std::string(255, 'x'));
  // One bell for the y that would be character 256 and one for Up.
  EXPECT_EQ(session.screen.TakeBells(), 2);
}

TEST(AskText, CtrlTTogglesTheFunctionKeyLineWhichGoesWhenThePromptIsAnswered) {
  Session session(Keys({"a,b", kCtrlTKey, kEnterKey, kCtrlTKey, kCtrlTKey, "c", kEnterKey}));
  std::vector<std::string> last_rows;
  session.keys.OnWait([&] { last_rows.push_back(RowText(session.screen, 25)); });
  EXPECT_EQ(AskText(session.console, kNumberPrompt), "c");
  const std::string key_line = FunctionKeyLineText(80);
  // Rows read from the screen come without trailing blanks, so the 80-column text is trimmed to
  // match.
  const std::string shown = key_line.substr(0, key_line.find_last_not_of(' ') + 1);
  EXPECT_EQ(shown, "1       2       3       4       5       6       7       8       9       10");
  // Waits before: a , b ^T Enter(refused line) ^T ^T c Enter
  const std::vector<std::string> expected{"", "", "", "", shown, shown, "", shown, shown};
  EXPECT_EQ(last_rows, expected) << "the line stays on while the prompt is asked again";
  EXPECT_EQ(RowText(session.screen, 25), "");
}

// Prompt and entry take 116 cells, so typing from the bottom row scrolls once and Enter scrolls
// again. The X must replace the first a on the row the prompt has moved up to, not the one it
// started on.
TEST(AskText, ALongEntryFollowsTheWindowAsItScrolls) {
  Session session(Keys({std::string(100, 'a').c_str(), kHomeKey, "X", kEnterKey}));
  session.screen.MoveCursor(24, 1);
  EXPECT_EQ(AskText(session.console, kNumberPrompt), "X" + std::string(99, 'a'));
  EXPECT_EQ(session.Rows(22, 24), (std::vector<std::string>{
                                      Joined(kNumberPrompt, "X").append(63, 'a'),
                                      std::string(36, 'a'), ""}));
  EXPECT_EQ(session.screen.scroll_count(), 2);
}

TEST(AskText, AnEntryEndingInTheLastColumnKeepsItsRowUntilTheNextCharacter) {
  // Typed on the window's bottom row after "Number to dial: ", which leaves 64 columns. The
  // last wait, for Enter, shows where the keys left the cursor.
  const struct {
    // Column 81 stands for a filled row whose wrap is still to come: 16 + 64 cells are used and
    // nothing has scrolled. The tab adds four spaces to 60 characters, reaching the same place.
    // Going back from 66 to 64 returns to that column, but on row 23, since the scroll is not
    // undone.
    const char* what;
    std::vector<KeyEvent> keys;
    long scrolls;
    int row, column;  // where the cursor waits for the next key
  } cases[] = {
      {"64 characters", Keys({std::string(64, 'x').c_str()}), 0, 24, 81},
      {"a 65th", Keys({std::string(65, 'x').c_str()}), 1, 24, 2},
      {"a tab", Keys({std::string(60, 'x').c_str(), kTabKey}), 0, 24, 81},
      {"spaces", Keys({std::string(62, 'x').c_str(), "  "}), 0, 24, 81},
      {"Right at the end", Keys({std::string(63, 'x').c_str(), kRightKey}), 0, 24, 81},
      {"Backspace back to 64", Keys({std::string(66, 'x').c_str(), kBackspaceKey, kBackspaceKey}),
       1, 23, 81},
      {"End", Keys({std::string(64, 'x').c_str(), kHomeKey, kEndKey}), 0, 24, 81},
      {"Home", Keys({std::string(64, 'x').c_str(), kHomeKey}), 0, 24, 17},
  };
  for (const auto& c : cases) {
    std::vector<KeyEvent> keys = c.keys;
    keys.push_back(kEnterKey);
    Session session(keys);
    session.screen.MoveCursor(24, 1);
    std::vector<long> waits;  // scrolls, row, column at each wait for a key
    session.keys.OnWait([&] {
      // Assigned afresh at each wait, so the values from the last one remain.
      waits = {session.screen.scroll_count(), session.screen.cursor_row(),
               session.screen.cursor_column()};
    });
    AskText(session.console, kNumberPrompt);
    EXPECT_EQ(waits, (std::vector<long>{c.scrolls, c.row, c.column})) << c.what;
  }
}

TEST(AskText, AnEntryEndingTheRowLeavesNoBlankRow) {
  const std::string p75(75, 'P');
  const std::string p80(80, 'P');
  const struct {
    const std::string& prompt;
    const char* typed;
    std::vector<std::string> rows;
  } cases[] = {
      {p75, "abcde", {p75 + "abcde", "next", ""}},
      {p80, "ab", {p80, "ab", "next"}},  // the prompt fills the row: typing starts below
      {p80, "", {p80, "next", ""}},
  };
  for (const auto& c : cases) {
    Session session(Keys({c.typed, kEnterKey}));
    EXPECT_EQ(AskText(session.console, c.prompt), c.typed);
    // Shows where later output lands: directly under the entry, since Enter after a full row must
    // not move down twice.
    Write(session.console, "next");
    EXPECT_EQ(session.Rows(1, 3), c.rows) << c.prompt.size() << " + \"" << c.typed << "\"";
  }
}

TEST(AskInteger, ReadsRedirectedInputLineByLineAsIfTyped) {
  std::vector<std::pair<bool, int>> waits;  // cursor visible, row
  // Carriage return and line feed each end a line here, so this script holds a refused line and a
  // valid one.
  Session session(Keys({"abc\r12\n"}), /*input_redirected=*/true);
  session.keys.OnWait([&] {
    waits.emplace_back(session.screen.frame().cursor_visible, session.screen.cursor_row());
  });
  EXPECT_EQ(AskInteger(session.console, kSkillPrompt), 12);
  EXPECT_EQ(session.Rows(1, 5), (std::vector<std::string>{
                                    "Skill level (1-4):abc", "", "Redo from start",
                                    "Skill level (1-4):12", ""}));
  for (const auto& [visible, row] : waits) EXPECT_FALSE(visible) << "row " << row;
}

TEST(AskText, TakesRedirectedBytesAsTheyAre) {
  // Backspace, Ctrl-C and Esc codes are plain text in redirected input: they neither edit nor
  // break. The literals are split because a hex escape would take the following b or c as another
  // digit. The 300 characters are cut to 255 and the rest is dropped, so the third prompt finds no
  // input and throws.
  Session session(Keys({"a\x08" "b\x03" "c\x1b\n", std::string(300, 'x').c_str(), "\r"}),
                  /*input_redirected=*/true);
  EXPECT_EQ(AskText(session.console, kNumberPrompt), "a\x08" "b\x03" "c\x1b");
  EXPECT_EQ(RowText(session.screen, 1), "Number to dial: a\x08" "b\x03" "c\x1b");
  EXPECT_EQ(AskText(session.console, kNumberPrompt), std::string(255, 'x'))
      << "a longer line keeps what an entry can hold";
  EXPECT_THROW(AskText(session.console, kNumberPrompt), RunError);
}

TEST(AskText, RedirectedOutputGetsTheScreenTextWhileTheScreenShowsOnlyTheEcho) {
  // The output gets the prompt and the finished line, while the screen echoes just the typing from
  // the cursor's place, here column 5.
  Session typed(Keys({"55x", kBackspaceKey, "5", kEnterKey}), false, /*output_redirected=*/true);
  typed.screen.MoveCursor(3, 5);
  EXPECT_EQ(AskText(typed.console, kNumberPrompt), "555");
  EXPECT_EQ(typed.output, "Number to dial: 555\r\n") << "the line, not its editing";
  EXPECT_EQ(typed.Rows(3, 4), (std::vector<std::string>{"    555", ""}));
  EXPECT_EQ(typed.screen.cursor_row(), 4);
  EXPECT_EQ(typed.screen.cursor_column(), 1);

  Session refused(Keys({"abc", kEnterKey, "3", kEnterKey}), false, true);
  EXPECT_EQ(AskInteger(refused.console, kSkillPrompt), 3);
  EXPECT_EQ(refused.output,
            "Skill level (1-4):abc\r\n\r\nRedo from start\r\nSkill level (1-4):3\r\n");
  // Neither the prompts nor the message reach the screen, so the two echoed answers stand on
  // adjoining rows.
  EXPECT_EQ(refused.Rows(1, 3), (std::vector<std::string>{"abc", "3", ""}));

  // Prompt, digits and "*Break*" make 93 characters, more than a row holds, yet no line break is
  // put into the output.
  Session broken(Keys({std::string(70, '5').c_str(), kCtrlCKey}), false, true);
  EXPECT_THROW(AskText(broken.console, kNumberPrompt), BreakEnding);
  EXPECT_EQ(broken.output, Joined(kNumberPrompt, std::string(70, '5')).append("*Break*"))
      << "redirected output never wraps";
  EXPECT_EQ(broken.Rows(1, 2), (std::vector<std::string>{std::string(70, '5'), ""}));
}

}  // namespace
}  // namespace grixzarn
