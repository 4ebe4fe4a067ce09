/*
 * Runs the menu's option editors against scripted keys and a screen model, then checks the record
 * they leave or the lines they write. The record tests are tables of cases handed to RunCases,
 * which finds the editor by its menu key, lets it edit a copy of the starting record and compares
 * the whole result with that start after the expected change. The screen tests build their own
 * console and read back text, colour and cursor row. Screen, key script and record are made anew
 * for each case, so none depends on the one before.
 */
#include "app/field_editors.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "console/fake_key_input.h"
#include "console/screen_text.h"
#include "support/printers.h"
#include "support/sample_records.h"

namespace grixzarn {
namespace {

using test_support::FakeKeyInput;
using test_support::Keys;
using test_support::RowText;

SettingsRecord SavedRecord() { return test_support::SampleRecord("editor"); }

struct EditorCase {
  char menu_key;
  std::vector<KeyEvent> keys;
  // Applied to the record before the edit, gives the record expected after it; the whole
  // record is compared, so an editor that touches another field fails.
  std::function<void(SettingsRecord&)> change;
  // Last, so that a case may leave it out and start from the saved sample; the toggle cases give
  // their own start.
  SettingsRecord before = SavedRecord();
};

void Unchanged(SettingsRecord&) {}

std::string Describe(const EditorCase& c) {
  std::string keys;
  // Control characters become dots to keep a failure message on one line: 'G' with "55" and Enter
  // reads: key G then "55.".
  for (const KeyEvent& k : c.keys) keys += k.character >= 0x20 ? char(k.character) : '.';
  return std::string("key ") + c.menu_key + " then \"" + keys + "\"";
}

void RunCases(const std::vector<EditorCase>& cases) {
  for (const EditorCase& c : cases) {
    TextScreen screen;
    FakeKeyInput keys(c.keys);
    Console console(screen, keys);
    SettingsRecord record = c.before;
    const FieldEditor edit = FieldEditorFor(c.menu_key);
    // A missing editor ends RunCases at once, because calling it would crash; the cases after it
    // are then not run.
    ASSERT_NE(edit, nullptr) << c.menu_key;
    edit(console, record);
    SettingsRecord expected = c.before;
    c.change(expected);
    EXPECT_EQ(record, expected) << Describe(c) << ": "
                                << test_support::FieldsThatDiffer(record, expected);
    // A leftover key means that the editor stopped before the script did, which a record compared
    // equal would not reveal.
    EXPECT_EQ(keys.pending(), 0u) << Describe(c) << ": every key of the script is read";
  }
}

TEST(FieldEditors, TogglesSwapOnAndOffAndLeaveOtherContentAlone) {
  RunCases({
      {'A', {}, [](SettingsRecord& r) { r.DeathMatch = "OFF"; }},
      {'B', {}, [](SettingsRecord& r) { r.Host = "ON "; }},
      {'A', {}, Unchanged, SettingsRecord{}},  // zero bytes: neither value
      {'B', {}, Unchanged, SettingsRecord{}},
  });
  // Lower case is neither of the two values, since the fields compare byte for byte.
  SettingsRecord lower;
  lower.DeathMatch = "on ";
  RunCases({{'A', {}, Unchanged, lower}});
}

TEST(FieldEditors, NumberPromptsStoreOnlyAnswersInRange) {
  // The accepted ranges are 1 to 4 for skill and 1 to 3 for episode, tested at both ends and just
  // outside. A number out of range ends the edit with the old value kept, while a line that is no
  // number is asked for again.
  auto skill = [](std::int16_t n) { return [n](SettingsRecord& r) { r.SkillLevel = n; }; };
  auto episode = [](std::int16_t n) { return [n](SettingsRecord& r) { r.Episode = n; }; };
  RunCases({
      {'C', Keys({"0\r"}), Unchanged},
      {'C', Keys({"5\r"}), Unchanged},
      {'C', Keys({"-1\r"}), Unchanged},
      {'C', Keys({"1\r"}), skill(1)},
      {'C', Keys({"4\r"}), skill(4)},
      {'C', Keys({"abc\r3\r"}), skill(3)},  // asked again until a line fits
      {'D', Keys({"0\r"}), Unchanged},
      {'D', Keys({"4\r"}), Unchanged},
      {'D', Keys({"1\r"}), episode(1)},
      {'D', Keys({"3\r"}), episode(3)},
  });
}

TEST(FieldEditors, TheNumberToDialIsCutOrPaddedToSevenAndAlwaysOverwritten) {
  // An empty answer does not keep the old number: it stores seven spaces. Quotes around an answer
  // are dropped and a comma inside them is kept, so "555,12" fills six bytes and one space is
  // added.
  auto number = [](const char* n) { return [n](SettingsRecord& r) { r.Number = n; }; };
  RunCases({
      {'G', Keys({"123456789\r"}), number("1234567")},
      {'G', Keys({"55\r"}), number("55     ")},
      {'G', Keys({"\r"}), number("       ")},
      {'G', Keys({"\"555,12\"\r"}), number("555,12 ")},
  });
}

TEST(FieldEditors, ChoiceMenusTakeOnlyTheirDigitsAsTyped) {
  auto baud = [](const char* v) { return [v](SettingsRecord& r) { r.Baud = v; }; };
  auto dial = [](const char* v) { return [v](SettingsRecord& r) { r.DialMethod = v; }; };
  auto port = [](const char* v) { return [v](SettingsRecord& r) { r.Port = v; }; };
  // Both fields change together. The slot is two less than the digit typed: 2 stores slot 0 and 7
  // stores slot 5, while 1 stores OFF in both.
  auto saved = [](const char* load, const char* slot) {
    return [load, slot](SettingsRecord& r) {
      r.LoadGame = load;
      r.SavedGame = slot;
    };
  };
  // One key answers these menus, so the scripts hold no Enter. A key that is not on the menu ends
  // the edit with the record as it was, rather than asking again.
  RunCases({
      {'E', Keys({"1"}), baud("2400 ")},
      {'E', Keys({"2"}), baud("9600 ")},
      {'E', Keys({"3"}), baud("19200")},
      {'E', Keys({"4"}), Unchanged},
      {'E', Keys({"Q"}), Unchanged},
      {'F', Keys({"1"}), dial("ATDT")},
      {'F', Keys({"2"}), dial("ATDP")},
      {'F', Keys({"a"}), Unchanged},
      {'H', Keys({"1"}), port("1")},
      {'H', Keys({"2"}), port("2")},
      {'H', Keys({"3"}), port("3")},
      {'H', Keys({"4"}), port("4")},
      {'H', Keys({"5"}), Unchanged},
      {'H', Keys({"q"}), Unchanged},
      {'I', Keys({"1"}), saved("OFF", "OFF")},
      {'I', Keys({"2"}), saved("ON ", "0  ")},
      {'I', Keys({"3"}), saved("ON ", "1  ")},
      {'I', Keys({"4"}), saved("ON ", "2  ")},
      {'I', Keys({"5"}), saved("ON ", "3  ")},
      {'I', Keys({"6"}), saved("ON ", "4  ")},
      {'I', Keys({"7"}), saved("ON ", "5  ")},
      {'I', Keys({"8"}), Unchanged},
      {'I', Keys({"Q"}), Unchanged},
      {'I', {Extended(scan::kF1)}, Unchanged},
  });
}

TEST(FieldEditors, ChoiceMenusWriteTheirLinesBelowWhatIsOnTheScreen) {
  const struct {
    char menu_key;
    std::vector<std::string> lines;
  } menus[] = {
      {'E', {"Which Baud?", "(1) 2400 Baud", "(2) 9600 Baud", "(3) 19200 Baud"}},
      {'F', {"Dial Method:", "(1) ATDT", "(2) ATDP"}},
      {'H', {"Port Number:", "(1) Port 1", "(2) Port 2", "(3) Port 3", "(4) Port 4"}},
      {'I',
       {"Saved Game to load:", "(1) No game - OFF", "(2) Saved game 0", "(3) Saved Game 1",
        "(4) Saved Game 2", "(5) Saved Game 3", "(6) Saved Game 4", "(7) Saved Game 5"}},
  };
  for (const auto& menu : menus) {
    TextScreen screen;
    // No menu offers x, so the editor writes its lines and returns without a choice.
    FakeKeyInput keys(Keys({"x"}));
    Console console(screen, keys);
    screen.SetForeground(kLightBlue);
    Write(console, "above");
    console.LineEnd();
    screen.SetForeground(kWhite);
    SettingsRecord record;
    FieldEditorFor(menu.menu_key)(console, record);
    EXPECT_EQ(RowText(screen, 1), "above") << "the screen is not cleared first";
    for (std::size_t i = 0; i < menu.lines.size(); ++i) {
      // Row 1 holds "above", so line i of the menu stands on row i + 2.
      EXPECT_EQ(RowText(screen, static_cast<int>(i) + 2), menu.lines[i]) << menu.menu_key;
    }
    EXPECT_EQ(screen.frame().At(2, 1).attribute, MakeAttribute(kWhite, kBlack));
    // The cursor ends on the row below the last line: the four baud lines fill rows 2 to 5, which
    // leaves it on row 6.
    EXPECT_EQ(screen.cursor_row(), static_cast<int>(menu.lines.size()) + 2);
  }
  // The trailing spaces of two prompt lines are part of them: written over a row of x.
  for (const char menu_key : {'H', 'I'}) {
    TextScreen screen;
    FakeKeyInput keys(Keys({"x"}));
    Console console(screen, keys);
    Write(console, std::string(30, 'x'));
    screen.MoveCursor(1, 1);
    SettingsRecord record;
    FieldEditorFor(menu_key)(console, record);
    const std::string row = RowText(screen, 1);
    // The first x left in the row marks where the prompt ended, as neither prompt contains that
    // letter. "Port Number: " covers 13 of the 30, its last space included.
    EXPECT_EQ(row.substr(0, row.find('x')),
              menu_key == 'H' ? "Port Number: " : "Saved Game to load: ");
  }
}

TEST(FieldEditors, TheBaudMenuSetsWhiteItself) {
  TextScreen screen;
  FakeKeyInput keys(Keys({"1"}));
  Console console(screen, keys);
  // Starts from another colour, so that white on the screen can only come from the editor.
  console.SetColour(kLightBlue);
  SettingsRecord record;
  ChooseBaud(console, record);
  EXPECT_EQ(screen.frame().At(1, 1).attribute, MakeAttribute(kWhite, kBlack));
}

TEST(FieldEditors, OnlyTheNineOptionKeysHaveEditors) {
  // Counts in an int, since a char could not reach 256 to end the loop. Lower-case letters have no
  // editor either, so a caller must upper-case the key first.
  for (int key = 0; key < 256; ++key) {
    const bool option = key >= 'A' && key <= 'I';
    EXPECT_EQ(FieldEditorFor(static_cast<char>(key)) != nullptr, option) << key;
  }
}

}  // namespace
}  // namespace grixzarn
