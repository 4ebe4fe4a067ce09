#include "console/terminal/posix/display.h"

namespace grixzarn {

Display::Display(const Terminal& terminal, TextScreen& screen, TerminalTraits traits,
                 FlowSettings flow)
    : terminal_(terminal), screen_(screen), presenter_(traits), flow_(flow) {}

void Display::Begin() {
  TakeTerminalSize();
  const FlowControl::Clock::time_point now = FlowControl::Clock::now();
  std::string modes = presenter_.EnterSession(screen_.columns(), screen_.rows());
  flow_.Sending(modes.size(), now, false);
  modes += flow_.Probe(now);
  terminal_.Write(modes);
  begun_ = true;
  ending_ = false;
}

void Display::Show() {
  if (!begun_) return;
  const FlowControl::Clock::time_point now = FlowControl::Clock::now();
  // Held back while the terminal catches up: a later call sends the state the model has then.
  if (!flow_.MaySend(now) && !ending_) return;
  out_.clear();
  presenter_.Present(screen_.frame(), out_);
  // The only control byte sent for its own sake.
  if (bells_.Ring(screen_.TakeBells(), BellBurst::Clock::now())) out_ += '\a';
  const std::string_view asked = flow_.Sending(out_.size(), now, !ending_);
  out_ += asked;
  // The request after the frame follows its question; otherwise one is sent for it alone.
  if (presenter_.TakeQuestionAsked() && asked.empty()) out_ += flow_.After(now);
  terminal_.Write(out_);
}

void Display::Resized() {
  if (!begun_) return;
  TakeTerminalSize();
  Show();
}

void Display::End() {
  if (!begun_) return;
  if (catch_up_) catch_up_();
  ending_ = true;
  Show();
  ending_ = false;
  const std::string modes = presenter_.LeaveSession(screen_.frame());
  terminal_.Write(modes);
  flow_.Sending(modes.size(), FlowControl::Clock::now(), false);
  begun_ = false;
}

std::string Display::CrashRestoreBytes() const {
  return presenter_.LeaveSessionBytes(screen_.frame());
}

void Display::TakeTerminalSize() {
  // The model keeps its own size; the terminal's tells the presenter how much of it shows.
  const TerminalSize size =
      terminal_.Size().value_or(TerminalSize{screen_.columns(), screen_.rows()});
  presenter_.Invalidate(size.columns, size.rows);
}

}  // namespace grixzarn
