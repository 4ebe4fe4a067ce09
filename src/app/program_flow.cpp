#include "app/program_flow.h"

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

  // The record and the launch file are one pair: no other instance saves between them.
  const FileLock saving = store.LockSaving();
  store.Save(record);
  LaunchFileWriter(files).Write(record);
  console.EndProgram();
}

}  // namespace grixzarn
