#pragma once
// Signals from outside, turned into events that a key wait can see. Handlers only set flags
// and write a byte to a pipe (async-signal-safe); the program acts on them where it waits.

#include <termios.h>

#include <string>

namespace grixzarn {

class SignalWatch {
 public:
  // Installs the handlers for the whole run: SIGWINCH (a resize), SIGHUP, SIGTERM, SIGINT and
  // SIGQUIT (an ending asked from outside), SIGPIPE ignored, and the crash signals, which give
  // the terminal back before the default action.
  SignalWatch();
  ~SignalWatch();  // puts the previous handlers back
  SignalWatch(const SignalWatch&) = delete;
  SignalWatch& operator=(const SignalWatch&) = delete;

  // Readable whenever a signal has arrived; poll it beside the input.
  int wake_fd() const;
  // The ending signal that arrived, or 0.
  int ending_signal() const;
  // True once per resize.
  bool TakeResize();
  // Empties the wake pipe.
  void Drain();

  // What a crash must write to the terminal (and the terminal settings it must put back)
  // before the default action ends the process; composed in advance, since a crash handler
  // may not build strings.
  static void SetCrashRestore(int tty_fd, std::string bytes, const termios* original);
};

}  // namespace grixzarn
