#pragma once
// Shows the screen model on a terminal: one write per frame, only what changed.

#include "console/presenter/presenter.h"
#include "console/terminal/terminal.h"
#include "console/text_screen.h"

namespace grixzarn {

class Display {
 public:
  Display(const Terminal& terminal, TextScreen& screen, TerminalTraits traits);

  // Sets the terminal up for the session (scroll region, autowrap off, cursor hidden).
  void Begin();
  // Brings the terminal up to date with the model, bells included.
  void Show();
  // The terminal changed size: repaint everything, clipped to what fits.
  void Resized();
  // Shows the last frame and gives the terminal back, with the cursor where the model's is.
  void End();
  // The bytes End would send, composed now for a crash handler.
  std::string CrashRestoreBytes();

 private:
  const Terminal& terminal_;
  TextScreen& screen_;  // not const: showing takes the bells it rang
  Presenter presenter_;
  bool begun_ = false;
  std::string out_;
};

}  // namespace grixzarn
