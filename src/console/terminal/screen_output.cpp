#include "console/terminal/screen_output.h"

namespace grixzarn {

void ScreenOutput::Begin() {
  Enter();
  begun_ = true;
  ending_ = false;
}

void ScreenOutput::Show() {
  if (!begun_) return;
  const Clock::time_point now = Clock::now();
  // Asked even of the last frame: it gives up an answer whose bound has passed.
  if (!MaySend(now) && !ending_) return;
  Send(bells_.Ring(screen_.TakeBells(), now), ending_, now);
}

void ScreenOutput::Resized() {
  if (!begun_) return;
  TakeSize();
  Show();
}

void ScreenOutput::End() {
  if (!begun_) return;
  ending_ = true;
  Show();
  ending_ = false;
  Leave();
  begun_ = false;
}

}  // namespace grixzarn
