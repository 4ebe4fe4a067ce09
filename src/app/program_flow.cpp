#include "app/program_flow.h"

#include <chrono>
#include <functional>
#include <string_view>

#include "app/field_editors.h"
#include "app/main_menu.h"
#include "console/program_end.h"
#include "console/upper_case.h"
#include "launch/launch_file_writer.h"
#include "settings/settings_store.h"

namespace grixzarn {

namespace {

constexpr std::string_view kAnotherCopySaving =
    "Another copy is saving these files: waiting for it (Ctrl-C stops)";
constexpr std::string_view kBreakText = "*Break*";
// Long enough that a save of the other copy, which takes milliseconds, passes unremarked.
constexpr auto kTellAfter = std::chrono::milliseconds(500);
// How often the lock is tried again: the other copy says nothing when it is done.
constexpr auto kTryEvery = std::chrono::milliseconds(50);
constexpr std::uint8_t kCtrlC = 0x03;

// Between tries of the saving lock while another copy holds it (stopped in its save, say, or
// slow on a network share). After a moment the last row says so. Ctrl-C or Ctrl-Break stops
// waiting as a break, nothing saved; other keys are dropped, since nothing reads keys after
// a quit (the exit pause drops what was typed ahead anyway). Signals end the wait as they end
// a key wait. The row is cleared again when the wait is over, however it ends.
class AnotherCopyWait {
 public:
  explicit AnotherCopyWait(Console& console) : console_(console) {}
  ~AnotherCopyWait() {
    if (told_) console_.PaintLastRow({});
  }
  AnotherCopyWait(const AnotherCopyWait&) = delete;
  AnotherCopyWait& operator=(const AnotherCopyWait&) = delete;

  void operator()(std::chrono::steady_clock::duration waited) {
    if (!told_ && waited >= kTellAfter) {
      console_.PaintLastRow(kAnotherCopySaving);
      told_ = true;
    }
    const auto key = console_.ReadKeyWithin(kTryEvery);
    if (key && (*key == Ordinary(kCtrlC) || *key == kCtrlBreak)) {
      console_.DiscardTypeAhead();
      Write(console_, kBreakText);
      throw BreakEnding{};
    }
  }

 private:
  Console& console_;
  bool told_ = false;
};

}  // namespace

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
