#pragma once
// Shows the screen model on a terminal: one write per frame, only what changed.

#include <string>

#include "console/presenter/presenter.h"
#include "console/terminal/flow_control.h"
#include "console/terminal/posix/terminal.h"
#include "console/terminal/screen_output.h"
#include "console/text_screen.h"

namespace grixzarn {

class Display : public ScreenOutput {
 public:
  // `flow`: how frames are kept from piling up on a slow line (see FlowControl).
  Display(const Terminal& terminal, TextScreen& screen, TerminalTraits traits,
          FlowSettings flow = {});

  // The flow control, which the session tells of the answers it reads.
  FlowControl& flow() { return flow_; }

  // Begin sets the terminal up for the session (autowrap off, cursor hidden, keypad mode,
  // where needed), at the size it has now, and asks its position while it has never
  // answered (see FlowControl::Probe); the next Show paints every cell. While the terminal
  // has not caught up with what was sent (see FlowControl) Show sends nothing. End shows the
  // last frame, asking nothing after it (the session has read the answers awaited before,
  // see SessionKeys::AwaitAnswer), and leaves the cursor where the model's is.
  std::string CrashRestoreBytes() const override;
  // The terminal answered the session's question for its cursor style: the style given back.
  void CursorStyleReported(int style) { presenter_.CursorStyleReported(style); }

 private:
  void Enter() override;
  void Leave() override;
  void TakeSize() override;
  bool MaySend(Clock::time_point now) override { return flow_.MaySend(now); }
  void Send(bool ring, bool ending, Clock::time_point now) override;

  const Terminal& terminal_;
  Presenter presenter_;
  FlowControl flow_;
  std::string out_;
};

}  // namespace grixzarn
