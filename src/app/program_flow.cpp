#include "app/program_flow.h"

#include <functional>
#include <string>

#include "app/another_copy_wait.h"
#include "app/field_editors.h"
#include "app/main_menu.h"
#include "console/upper_case.h"
#include "launch/launch_file_writer.h"
#include "settings/settings_store.h"

namespace grixzarn {

void RunProgramFlow(Console& console, FileServices& files) {
  SettingsStore store(files);
  SettingsRecord record = store.Load();

  for (;;) {
    console.ClearScreen();
    console.SetColour(kWhite);
    DrawMainMenu(console, record);
    const std::string menu_key = UpperCase(console.ReadKey());
    if (menu_key == "Q") break;
    if (menu_key == "!") console.EndProgram();  // nothing saved, no launch file
    if (const FieldEditor edit = FieldEditorFor(menu_key[0])) edit(console, record);
  }

  // The record first, then the launch file, each opened only for its own step: a launch
  // file that cannot be written keeps the settings just saved. The lock holds from the save
  // until the launch file has its name, so that no other instance saves between the two.
  AnotherCopyWait waiting(console);
  const FileLock saving = store.LockSaving(std::ref(waiting));
  store.Save(record);
  LaunchFileWriter(files).Write(record);
  console.EndProgram();
}

}  // namespace grixzarn
