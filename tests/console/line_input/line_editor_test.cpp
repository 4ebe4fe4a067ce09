/*
 * Runs scripted keys through a LineEditor and compares the text, the cursor offset and the number
 * of refused keys they leave, with no screen in play. Most tests are tables: ExpectAll hands the
 * keys of a case to Edit, which builds a new editor, so cases share no state and begin empty in
 * overwrite mode. The last two tests call Apply themselves, because Edit drops outcomes other than
 * a refusal and does not report the mode.
 */
#include "console/line_input/line_editor.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "console/fake_key_input.h"

namespace grixzarn {
namespace {

using namespace grixzarn::test_support;

// What a run of keys left behind.
struct EditResult {
  std::string text;
  // Zero-based offset into text; it equals the length when the cursor stands after the last
  // character, as 3 does for "abc".
  std::size_t position;
  int bells;
  friend bool operator==(const EditResult&, const EditResult&) = default;
  friend std::ostream& operator<<(std::ostream& out, const EditResult& r) {
    return out << "text \"" << r.text << "\", position " << r.position << ", bells " << r.bells;
  }
};

// An Enter or a break among the keys would not end the run: the loop applies what follows it too.
EditResult Edit(const std::vector<KeyEvent>& keys) {
  LineEditor editor;
  int bells = 0;
  for (const KeyEvent key : keys) {
    if (editor.Apply(key) == KeyOutcome::kRefused) ++bells;
  }
  return {editor.text(), editor.position(), bells};
}

struct Case {
  const char* what;
  std::vector<KeyEvent> keys;
  EditResult expected;
};

void ExpectAll(const std::vector<Case>& cases) {
  for (const auto& c : cases) EXPECT_EQ(Edit(c.keys), c.expected) << c.what;
}

// Overwriting past the last character appends. After "abc" and Left the cursor is at 2, so x
// replaces c while y and z lengthen the text to "abxyz".
TEST(LineEditor, TypesOverTheTextUntilInsertModeIsOn) {
  ExpectAll({
      {"typing", Keys({"abc"}), {"abc", 3, 0}},
      {"overwrite from the start", Keys({"abc", kHomeKey, "x"}), {"xbc", 1, 0}},
      {"overwrite runs past the end", Keys({"abc", kLeftKey, "xyz"}), {"abxyz", 5, 0}},
      {"Ins inserts", Keys({"abc", kHomeKey, kInsertKey, "x"}), {"xabc", 1, 0}},
      {"Ctrl-R inserts", Keys({"abc", kLeftKey, Ctrl('R'), "x"}), {"abxc", 3, 0}},
      {"Ins twice overwrites", Keys({"abc", kHomeKey, kInsertKey, kInsertKey, "x"}),
       {"xbc", 1, 0}},
  });
}

// Deletions with nothing to take are accepted without a bell. Ctrl-End and Ctrl-E cut from the
// cursor on: at offset 2, "abcdef" becomes "ab". Esc empties the entry even from inside it.
TEST(LineEditor, DeletesCharacters) {
  ExpectAll({
      {"Backspace", Keys({"abc", kBackspaceKey}), {"ab", 2, 0}},
      {"Backspace inside", Keys({"abc", kLeftKey, kBackspaceKey}), {"ac", 1, 0}},
      {"Backspace at the start takes the character under the cursor",
       Keys({"abc", kHomeKey, kBackspaceKey}), {"bc", 0, 0}},
      {"Backspace on an empty entry", Keys({kBackspaceKey}), {"", 0, 0}},
      {"Del", Keys({"abc", kHomeKey, kDeleteKey}), {"bc", 0, 0}},
      {"Del at the end", Keys({"abc", kDeleteKey}), {"abc", 3, 0}},
      {"Ctrl-End", Keys({"abcdef", kHomeKey, kRightKey, kRightKey, kCtrlEndKey}), {"ab", 2, 0}},
      {"Ctrl-E", Keys({"abcdef", kLeftKey, Ctrl('E')}), {"abcde", 5, 0}},
      {"Esc", Keys({"abc", kLeftKey, kEscKey}), {"", 0, 0}},
      {"Ctrl-U", Keys({"abc", Ctrl('U'), "d"}), {"d", 1, 0}},
  });
}

// A word move forward lands on the start of the next word, or on the end of the text from the last
// one. In "one two  three" the stops from 0 are 4 and 9. Right is the one move here that can
// change the text.
TEST(LineEditor, MovesByCharactersWordsAndEnds) {
  ExpectAll({
      {"Left", Keys({"abc", kLeftKey, kLeftKey}), {"abc", 1, 0}},
      {"Left at the start stays", Keys({"ab", kHomeKey, kLeftKey}), {"ab", 0, 0}},
      {"Ctrl-]", Keys({"abc", Ctrl(']')}), {"abc", 2, 0}},
      {"Right", Keys({"abc", kHomeKey, kRightKey}), {"abc", 1, 0}},
      {"Right at the end appends a space", Keys({"ab", kRightKey, kRightKey}), {"ab  ", 4, 0}},
      {"Ctrl-backslash", Keys({"ab", kHomeKey, Ctrl('\\')}), {"ab", 1, 0}},
      {"Home and Ctrl-N", Keys({"abc", kHomeKey, Ctrl('N')}), {"abc", 3, 0}},
      {"Ctrl-K and End", Keys({"abc", Ctrl('K'), "x", kEndKey}), {"xbc", 3, 0}},
      {"Ctrl-Right to the next word", Keys({"one two  three", kHomeKey, kCtrlRightKey}),
       {"one two  three", 4, 0}},
      {"Ctrl-F twice", Keys({"one two  three", kHomeKey, Ctrl('F'), Ctrl('F')}),
       {"one two  three", 9, 0}},
      {"Ctrl-Right from the last word", Keys({"one two", kLeftKey, kCtrlRightKey}),
       {"one two", 7, 0}},
      {"Ctrl-Left to the word's start", Keys({"one two  three", kCtrlLeftKey}),
       {"one two  three", 9, 0}},
      {"Ctrl-B over blanks", Keys({"one two  three", Ctrl('B'), Ctrl('B')}),
       {"one two  three", 4, 0}},
      {"Ctrl-Left from the first word", Keys({"one two", kCtrlLeftKey, kCtrlLeftKey,
                                              kCtrlLeftKey}), {"one two", 0, 0}},
      {"punctuation splits words", Keys({"a,b-c", kHomeKey, kCtrlRightKey, kCtrlRightKey}),
       {"a,b-c", 4, 0}},
  });
}

// The fill is 8 minus the offset modulo 8: five spaces after "abc", but a full eight from offset
// 8. Overwrite mode replaces characters with the spaces, insert mode pushes them along.
TEST(LineEditor, TabFillsToTheNextMultipleOfEightFromTheStartOfTheEntry) {
  ExpectAll({
      {"from the start", Keys({kTabKey}), {"        ", 8, 0}},
      {"after three", Keys({"abc", kTabKey}), {"abc     ", 8, 0}},
      {"from a stop", Keys({"abcdefgh", kTabKey}), {"abcdefgh        ", 16, 0}},
      {"over the text", Keys({"abcdefghij", kHomeKey, kTabKey}), {"        ij", 8, 0}},
      {"into the text", Keys({"ab", kHomeKey, kInsertKey, kTabKey}), {"        ab", 8, 0}},
  });
}

// Three results have to stay apart: a code typed as its own byte, a key dropped silently such as
// Ctrl-J or F1, and a refused key that counts a bell.
TEST(LineEditor, ControlLettersWithoutAJobAreTypedOrIgnored) {
  ExpectAll({
      {"Ctrl-A D O P Q S V W X Y Z",
       Keys({Ctrl('A'), Ctrl('D'), Ctrl('O'), Ctrl('P'), Ctrl('Q'), Ctrl('S'), Ctrl('V'),
             Ctrl('W'), Ctrl('X'), Ctrl('Y'), Ctrl('Z')}),
       {"\x01\x04\x0f\x10\x11\x13\x16\x17\x18\x19\x1a", 11, 0}},
      {"bytes from 0x80 up", Keys({"\x80\xe1\xff"}), {"\x80\xe1\xff", 3, 0}},
      {"Ctrl-J", Keys({"a", Ctrl('J'), "b"}), {"ab", 2, 0}},
      {"F1 to F12", Keys({"a", Extended(scan::kF1), Extended(0x40), Extended(scan::kF10),
                          Extended(scan::kF11), Extended(scan::kF12)}), {"a", 1, 0}},
      {"Up, Down, PgUp and PgDn ring",
       Keys({"a", kUpKey, kDownKey, Extended(scan::kPageUp), Extended(scan::kPageDown)}),
       {"a", 1, 4}},
      {"unassigned keys ring", Keys({"a", Ctrl('G'), Ctrl('L'), Extended(0x2D), Ordinary(0x1F)}),
       {"a", 1, 4}},
  });
}

// The limit holds for the resulting length, so overwriting inside a full entry still works. A tab
// at 250 needs six spaces, would reach 256 and adds none; at 247 it needs one and fits.
TEST(LineEditor, RefusesAWholeInsertionPastTwoHundredFiftyFiveCharacters) {
  const std::string full(255, 'x');
  ExpectAll({
      {"one more at the end", Keys({full.c_str(), "y"}), {full, 255, 1}},
      {"overwriting inside a full entry", Keys({full.c_str(), kHomeKey, "y"}),
       {std::string("y").append(254, 'x'), 1, 0}},
      {"inserting into a full entry", Keys({full.c_str(), kHomeKey, kInsertKey, "y"}),
       {full, 0, 1}},
      {"Right at the end of a full entry", Keys({full.c_str(), kRightKey}), {full, 255, 1}},
      {"a tab that would pass the limit",
       Keys({std::string(250, 'x').c_str(), kTabKey}), {std::string(250, 'x'), 250, 1}},
      {"a tab that fits", Keys({std::string(247, 'x').c_str(), kTabKey}),
       {std::string(247, 'x').append(1, ' '), 248, 0}},
      {"a tab over a full entry", Keys({full.c_str(), kHomeKey, kTabKey}),
       {std::string(8, ' ').append(247, 'x'), 8, 0}},
  });
}

TEST(LineEditor, ReportsTheKeysThatEndTheEntryOrShowTheKeyLine) {
  const struct {
    KeyEvent key;
    KeyOutcome outcome;
  } cases[] = {
      {kEnterKey, KeyOutcome::kEnter},
      {kCtrlCKey, KeyOutcome::kBreak},
      {kCtrlBreak, KeyOutcome::kBreak},
      {kCtrlTKey, KeyOutcome::kToggleKeyLine},
  };
  for (const auto& c : cases) {
    LineEditor editor;
    // Gives the entry something to lose, so a key that wrongly cleared or changed the text would
    // show.
    editor.Apply(Ordinary('a'));
    EXPECT_EQ(editor.Apply(c.key), c.outcome) << int{c.key.character} << "/" << int{c.key.scan};
    EXPECT_EQ(editor.text(), "a");
  }
}

TEST(LineEditor, StartsInOverwriteModeAndTogglesInsert) {
  LineEditor editor;
  EXPECT_FALSE(editor.insert_mode());
  editor.Apply(kInsertKey);
  EXPECT_TRUE(editor.insert_mode());
  editor.Apply(Ctrl('R'));
  EXPECT_FALSE(editor.insert_mode());
}

}  // namespace
}  // namespace grixzarn
