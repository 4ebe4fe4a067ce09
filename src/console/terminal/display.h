#pragma once
// Shows the screen model on a terminal: one write per frame, only what changed.

#include <string>

#include "console/presenter/presenter.h"
#include "console/terminal/bell_burst.h"
#include "console/terminal/terminal.h"
#include "console/text_screen.h"

namespace grixzarn {

class Display {
 public:
  Display(const Terminal& terminal, TextScreen& screen, TerminalTraits traits);

  // Sets the terminal up for the session (scroll region, autowrap off, cursor hidden), at
  // the size it has now; the next Show paints every cell. Also how a session resumes after
  // the terminal was given back (a stop).
  void Begin();
  // Brings the terminal up to date with the model, in one write. The bells rung since the
  // last frame ring once with it, however many there were, and not again in the same burst
  // (BellBurst): a paste of refused keys is one bell, not a storm of them.
  void Show();
  // The terminal changed size: repaint everything (the part that fits, when it shrank).
  void Resized();
  // Shows the last frame and gives the terminal back, with the cursor where the model's is.
  // Harmless to repeat.
  void End();
  // The bytes End would send after the frame last shown, for a crash handler.
  std::string CrashRestoreBytes() const;
  // The terminal answered the session's question for its cursor style: the style given back.
  void CursorStyleReported(int style) { presenter_.CursorStyleReported(style); }

 private:
  void TakeTerminalSize();

  const Terminal& terminal_;
  TextScreen& screen_;  // not const: showing takes the bells it rang
  Presenter presenter_;
  BellBurst bells_;
  bool begun_ = false;
  std::string out_;
};

}  // namespace grixzarn
