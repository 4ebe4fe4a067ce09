#pragma once
// The keys of a session whose keyboard is a terminal, and the one place where the order of a
// wait for them lives: act on the signals (TerminalHold), read everything that has arrived
// (TerminalKeyboard), hand on what it held (answers to the flow control, a reported cursor
// style to the display, bells owed to the screen model), and, when no key is waiting, show
// the screen and wait until input, a signal or the earliest deadline (NextWaitTurn).

#include <optional>

#include "console/key_input.h"
#include "console/terminal/posix/display.h"
#include "console/terminal/posix/signal_watch.h"
#include "console/terminal/posix/terminal_hold.h"
#include "console/terminal/posix/terminal_keyboard.h"
#include "console/terminal/wait_turn.h"
#include "console/text_screen.h"

namespace grixzarn {

class SessionKeys : public KeyInput {
 public:
  // `display` (may be null) is the terminal's full screen, when it is the keyboard's too.
  SessionKeys(TerminalKeyboard& keyboard, TerminalHold& hold, const SignalWatch& signals,
              TextScreen& screen, Display* display)
      : keyboard_(keyboard), hold_(hold), signals_(signals), screen_(screen), display_(display) {}

  KeyEvent NextKey(CallSite where) override;
  std::optional<KeyEvent> KeyWithin(std::chrono::milliseconds most) override;
  void DiscardTypeAhead() override;
  bool redirected() const override { return false; }

  // Reads the terminal until the answer the flow control awaits has come, its bound has
  // passed, an ending signal has come or the terminal is gone; keys typed meanwhile wait as
  // type-ahead. Before the terminal is given back, so that no answer is left for the shell.
  // Never throws.
  void AwaitAnswer() noexcept;

 private:
  // The next key, waiting until `until` at the most (no limit without it).
  std::optional<KeyEvent> Next(std::optional<WaitClock::time_point> until);
  // Reads all that has arrived, however much, so the terminal never blocks on a program that
  // cannot keep up, and hands the answers on as they come.
  void ReadAvailable();
  void HandOnReports();
  // How far apart the bytes of a sequence may come, by what the flow control measured.
  void TakePatience(WaitClock::time_point now);
  FlowControl* flow() const { return display_ != nullptr ? &display_->flow() : nullptr; }

  TerminalKeyboard& keyboard_;
  TerminalHold& hold_;
  const SignalWatch& signals_;
  TextScreen& screen_;  // rings the bells owed for dropped keys
  Display* display_;
};

}  // namespace grixzarn
