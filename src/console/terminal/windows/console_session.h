#pragma once
// The console of a run on Windows, set up from the process's standard handles: which console
// shows the screen, where keys come from, what is redirected. Gives the console back as it
// was found when it ends, on every path.

#include <memory>
#include <optional>
#include <string_view>

#include "console/console.h"
#include "console/terminal/windows/console_events.h"
#include "console/terminal/windows/console_keyboard.h"
#include "console/terminal/windows/console_screen.h"
#include "console/text_screen.h"

namespace grixzarn {

// The console cannot show the screen (no VT processing: a console older than Windows 10
// 1809); what() is the one line said before the program ends.
struct ConsoleRefused {
  const char* what() const {
    return "grixzarn: this console cannot show the menu (it needs Windows 10 1809 or later)";
  }
};

class ConsoleSession {
 public:
  // Takes the console. May throw std::bad_alloc or ConsoleRefused, with the console given
  // back.
  ConsoleSession();
  ~ConsoleSession();
  ConsoleSession(const ConsoleSession&) = delete;
  ConsoleSession& operator=(const ConsoleSession&) = delete;

  Console& console() { return *console_; }
  // Gives the console back and gives the program's exit code, `exit_code`: the console's
  // own endings (a close, a log-off) end the run where it waits, with a code of their own.
  int End(int exit_code) noexcept;
  // For a crash: the console's settings given back, nothing allocated.
  void GiveBackAfterCrash() const;

 private:
  void GiveBack();

  ConsoleEvents events_;
  void* owned_output_ = nullptr;  // CONOUT$, opened when standard output is redirected
  std::unique_ptr<TextScreen> screen_;
  std::optional<ConsoleScreen> display_;
  std::optional<ConsoleKeyboard> keyboard_;
  std::unique_ptr<KeyInput> piped_;
  std::optional<Console> console_;
};

// Writes to standard output, whatever it is.
void WriteStandardOutput(std::string_view bytes);

}  // namespace grixzarn
