#pragma once
// One small editor per menu key "A" to "I". Each asks for at most one key or one line below
// the menu already on the screen, changes at most its own fields, and prints no message of
// its own: a choice that is not offered leaves the record as it was.

#include <span>

#include "console/console.h"
#include "settings/settings_record.h"

namespace grixzarn {

using FieldEditor = void (*)(Console& console, SettingsRecord& record);

void ToggleDeathMatch(Console& console, SettingsRecord& record);
void ToggleHost(Console& console, SettingsRecord& record);
void AskSkillLevel(Console& console, SettingsRecord& record);
void AskEpisode(Console& console, SettingsRecord& record);
void ChooseBaud(Console& console, SettingsRecord& record);
void ChooseDialMethod(Console& console, SettingsRecord& record);
void AskNumberToDial(Console& console, SettingsRecord& record);
void ChoosePort(Console& console, SettingsRecord& record);
void ChooseSavedGame(Console& console, SettingsRecord& record);

// The editor of an upper-cased menu key, or nullptr for a key that only redraws the menu.
FieldEditor FieldEditorFor(char menu_key);

}  // namespace grixzarn
