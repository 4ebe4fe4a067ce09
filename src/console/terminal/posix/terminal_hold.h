#pragma once
// The terminal held for a session: taken at start (keys raw, screen set up), given back as it
// was found on every way out, and across a stop: given back before the process stops and
// taken again, with the whole screen drawn anew, once it is continued.

#include "console/terminal/posix/signal_watch.h"
#include "console/terminal/posix/terminal.h"
#include "console/terminal/screen_output.h"

namespace grixzarn {

class TerminalHold {
 public:
  // `keyboard`: the terminal keys come from, put in raw mode while held (may be null).
  // `display`: how the screen is shown (may be null), on `screen`.
  TerminalHold(SignalWatch& signals, Terminal* keyboard, ScreenOutput* display,
               const Terminal* screen)
      : signals_(signals), keyboard_(keyboard), display_(display), screen_(screen) {}

  // Takes the terminal; the whole screen is drawn when it is next shown. A job in the
  // background is stopped first, as the terminal stops any job that uses it from there,
  // until a shell brings it to the foreground; the terminal stays untouched when an ending
  // signal comes meanwhile.
  void Take();
  // Brings the screen up to date and keeps what a crash gives back current.
  void Show();
  // Gives the terminal back: the last frame, then the bytes that undo the session's modes,
  // then the terminal settings found at start. Harmless to repeat; never throws (short of
  // memory, the bytes composed after the last frame are sent).
  void GiveBack() noexcept;
  // Whether GiveBack would show the last frame: the terminal is held, and the job has not
  // been put in the background meanwhile.
  bool ShowsAtGiveBack() const {
    return held_ && (keyboard_ == nullptr || !keyboard_->InBackground());
  }

  // Acts on the signals that arrived; called where the program waits for a key. An ending
  // throws SignalEnding (the terminal is given back as the session unwinds). A stop gives
  // the terminal back and stops the process; once continued the terminal is taken again, as
  // after a stop from outside (SIGSTOP). A resize repaints at the new size.
  void AttendSignals();

 private:
  // False when an ending signal came while the job waited to be brought to the foreground.
  bool WaitForForeground();
  void PublishCrashRestore();

  SignalWatch& signals_;
  Terminal* keyboard_;
  ScreenOutput* display_;
  const Terminal* screen_;
  bool held_ = false;
};

}  // namespace grixzarn
