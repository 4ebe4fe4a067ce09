#pragma once
// The console of a run, set up from the process's standard descriptors and environment:
// which terminal shows the screen, where keys come from, what is redirected. Gives every
// terminal back as it was found when it ends, on every path.

#include <memory>
#include <optional>

#include "console/console.h"
#include "console/terminal/plain_screen.h"
#include "console/terminal/posix/display.h"
#include "console/terminal/posix/session_keys.h"
#include "console/terminal/posix/signal_watch.h"
#include "console/terminal/posix/terminal.h"
#include "console/terminal/posix/terminal_hold.h"
#include "console/terminal/posix/terminal_keyboard.h"
#include "console/text_screen.h"

namespace grixzarn {

class ConsoleSession {
 public:
  // Takes the terminal. May throw std::bad_alloc, with the terminal given back.
  ConsoleSession();
  ~ConsoleSession();
  ConsoleSession(const ConsoleSession&) = delete;
  ConsoleSession& operator=(const ConsoleSession&) = delete;

  Console& console() { return *console_; }
  // Gives the terminal back (waiting for an answer still on its way, as the end does) and
  // gives the program's exit code: 128 + n where an ending signal n has come by then, even
  // during that wait, else `exit_code`.
  int End(int exit_code) noexcept;

 private:
  // Gives the terminal back, once the answers still on their way have been read.
  void GiveBack() noexcept;

  // A descriptor this session opened, closed with it.
  struct OwnedDescriptor {
    int fd = -1;
    ~OwnedDescriptor();
  };

  SignalWatch signals_;
  OwnedDescriptor owned_tty_;                 // /dev/tty, opened when stdout is redirected
  std::optional<Terminal> keyboard_tty_;      // standard input, when it is a terminal
  std::optional<Terminal> screen_tty_;        // where the screen is shown, if anywhere
  std::unique_ptr<TextScreen> screen_;
  std::optional<Display> display_;            // a terminal with cursor addressing
  std::optional<PlainScreen> plain_screen_;   // a terminal that shows plain lines only
  std::optional<TerminalKeyboard> keyboard_;  // the keys typed at a terminal
  std::optional<SessionKeys> session_keys_;   // the wait for them
  std::unique_ptr<KeyInput> piped_keys_;      // or the bytes piped to standard input
  std::optional<Console> console_;
  std::optional<TerminalHold> hold_;
};

}  // namespace grixzarn
