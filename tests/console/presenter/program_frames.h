#pragma once
// The screens the program itself draws, as frames for the presenter: the menu drawn by the
// program's own DrawMainMenu from a saved record, and the baud menu its field editor writes
// below it. Byte counts taken on these are what a user's terminal receives.

#include "console/screen_frame.h"
#include "settings/settings_record.h"

namespace grixzarn::test_support {

// A saved record: death match off, host on, 9600, ATDT, 5551234, port 2, the skill level
// given, episode 1, no saved game.
SettingsRecord SavedRecord(int skill = 3);
// The menu of SavedRecord(skill), on an 80x25 screen whose text window shows
// the menu's 27 lines from `first_line` on, 1 to 5: from line 5 it is the program's own screen;
// from an earlier line, the top of the screen a taller terminal would show. The cursor where
// the drawing left it, or on the window's last row.
Frame MenuFrame(int first_line = 1, int skill = 3);
// The screen while the baud menu waits for its choice: the menu pushed up by the lines the
// editor wrote below it, the cursor after its last line.
Frame ChoiceMenuFrame();

}  // namespace grixzarn::test_support
