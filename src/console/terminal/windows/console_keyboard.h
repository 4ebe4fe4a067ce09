#pragma once
// Keys from the Windows console's input (ReadConsoleInputW): each key record is a PC key
// (KeyOfRecord), Ctrl-C among them, as the console's own handling of it is off while the
// session holds the input; Ctrl-Break comes as an event and is a key too. A change of the
// window's size is a redraw. The console's input buffer is the type-ahead.

#include <chrono>
#include <deque>
#include <functional>
#include <optional>

#include "console/key_input.h"
#include "console/terminal/wait_turn.h"
#include "console/terminal/windows/console_events.h"

namespace grixzarn {

class ConsoleKeyboard : public KeyInput {
 public:
  // `show` brings the screen up to date before each wait; `resized` redraws it at the
  // window's new size.
  ConsoleKeyboard(void* input, ConsoleEvents& events, std::function<void()> show,
                  std::function<void()> resized);
  ~ConsoleKeyboard() override { GiveBack(); }
  ConsoleKeyboard(const ConsoleKeyboard&) = delete;
  ConsoleKeyboard& operator=(const ConsoleKeyboard&) = delete;

  // Sets the input's mode for the session (no line editing, no echo, Ctrl-C as a key, size
  // changes reported); GiveBack sets the mode it had back. Harmless to repeat.
  void Take();
  void GiveBack();
  // GiveBack for a crash: nothing allocated, nothing thrown.
  void GiveBackAfterCrash() const;

  KeyEvent NextKey(CallSite where) override;
  std::optional<KeyEvent> KeyWithin(std::chrono::milliseconds most) override;
  void DiscardTypeAhead() override;
  bool redirected() const override { return false; }

 private:
  // The next key, waiting until `until` at the most (no limit without it), in the order of
  // every wait for a key (EndOfTurn).
  std::optional<KeyEvent> Next(std::optional<WaitClock::time_point> until);
  // False where the console's input cannot be read.
  bool ReadRecords();

  void* input_;
  ConsoleEvents& events_;
  std::function<void()> show_;
  std::function<void()> resized_;
  std::deque<KeyEvent> keys_;  // read from the console, not yet taken
  std::optional<unsigned long> saved_mode_;
};

}  // namespace grixzarn
