#include "console/presenter/program_frames.h"

#include <algorithm>
#include <cstdint>

#include "app/field_editors.h"
#include "app/main_menu.h"
#include "console/console.h"
#include "console/fake_key_input.h"
#include "console/text_screen.h"
#include "support/sample_records.h"

namespace grixzarn::test_support {

namespace {

// The menu's 27 lines on a 25-row screen, whose window of 24 rows shows them from line 5 on.
constexpr int kFirstLineOnScreen = 5;

// A menu pass of the program: the screen cleared, white, the menu drawn.
void DrawMenuPass(Console& console, const SettingsRecord& record) {
  console.ClearScreen();
  console.SetColour(kWhite);
  DrawMainMenu(console, record);
}

}  // namespace

SettingsRecord SavedRecord(int skill) {
  SettingsRecord record = SampleRecord("saved");
  record.SkillLevel = static_cast<std::int16_t>(skill);
  return record;
}

Frame MenuFrame(int first_line, int skill) {
  // Drawn on a screen taller by the lines that would scroll out of sight no more, so that its
  // window starts at `first_line`; on 80x25 itself for line 5, the program's own screen.
  const int first = std::clamp(first_line, 1, kFirstLineOnScreen);
  TextScreen drawn_on(80, 25 + kFirstLineOnScreen - first);
  FakeKeyInput no_keys({});
  Console console(drawn_on, no_keys);
  DrawMenuPass(console, SavedRecord(skill));
  const Frame& drawn = drawn_on.frame();
  Frame frame = TextScreen().frame();
  const int window = frame.rows - 1;
  for (int row = 1; row <= window; ++row) {
    for (int column = 1; column <= frame.columns; ++column) {
      frame.At(row, column) = drawn.At(row, column);
    }
  }
  frame.cursor_row = std::min(drawn.cursor_row, window);
  frame.cursor_column = drawn.cursor_column;
  frame.cursor_visible = drawn.cursor_visible;
  return frame;
}

Frame ChoiceMenuFrame() {
  TextScreen screen;
  Frame waiting;
  // The frame the program would show when the editor waits for its key.
  FakeKeyInput keys({});
  keys.OnWait([&] { waiting = screen.frame(); });
  Console console(screen, keys);
  SettingsRecord record = SavedRecord(3);
  DrawMenuPass(console, record);
  try {
    FieldEditorFor('E')(console, record);
  } catch (const ScriptEnded&) {
  }
  return waiting;
}

}  // namespace grixzarn::test_support
