#pragma once
// Shows the screen model on a terminal: one write per frame, only what changed.

#include <functional>
#include <string>

#include "console/presenter/presenter.h"
#include "console/terminal/bell_burst.h"
#include "console/terminal/flow_control.h"
#include "console/terminal/posix/terminal.h"
#include "console/text_screen.h"

namespace grixzarn {

class Display {
 public:
  // `flow`: how frames are kept from piling up on a slow line (see FlowControl).
  Display(const Terminal& terminal, TextScreen& screen, TerminalTraits traits,
          FlowSettings flow = {});

  // The flow control, whose answers the keyboard reports.
  FlowControl& flow() { return flow_; }
  // Reads the terminal's input until an awaited answer has come or its bound has passed
  // (the keyboard does), so that End never leaves one for whoever reads the terminal next.
  void SetCatchUp(std::function<void()> catch_up) { catch_up_ = std::move(catch_up); }

  // Sets the terminal up for the session (autowrap off, cursor hidden, keypad mode, where
  // needed), at the size it has now, and asks its position while it has never answered (see
  // FlowControl::Probe); the next Show paints every cell. Also how a session resumes after
  // the terminal was given back (a stop).
  void Begin();
  // Brings the terminal up to date with the model, in one write. While the terminal has not
  // caught up with what was sent (see FlowControl) nothing is sent: the model's latest state
  // goes out at a later call, once it has. The bells rung since the last frame ring once with
  // it, however many there were, and not again in the same burst (BellBurst): a paste of
  // refused keys is one bell, not a storm of them.
  void Show();
  // The terminal changed size: repaint everything (the part that fits, when it shrank).
  void Resized();
  // Waits for an awaited answer (SetCatchUp), shows the last frame, asking nothing after it,
  // and gives the terminal back, with the cursor where the model's is. Harmless to repeat.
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
  FlowControl flow_;
  std::function<void()> catch_up_;
  bool begun_ = false;
  bool ending_ = false;  // the last frame: sent whatever the flow control says
  std::string out_;
};

}  // namespace grixzarn
