#pragma once

#include "console/console.h"
#include "settings/settings_record.h"

namespace grixzarn {

// Draws the 27 lines of the menu screen from the record, one after another, in their
// colours. On a 25-row screen the first four scroll out of sight and the cursor waits at the
// start of row 24, where the field editors write their prompts.
void DrawMainMenu(Console& console, const SettingsRecord& record);

}  // namespace grixzarn
