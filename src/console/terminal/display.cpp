#include "console/terminal/display.h"

namespace grixzarn {

Display::Display(const Terminal& terminal, TextScreen& screen, TerminalTraits traits)
    : terminal_(terminal), screen_(screen), presenter_(traits) {}

void Display::Begin() {
  TakeTerminalSize();
  terminal_.Write(presenter_.EnterSession(screen_.columns(), screen_.rows()));
  begun_ = true;
}

void Display::Show() {
  if (!begun_) return;
  out_.clear();
  presenter_.Present(screen_.frame(), out_);
  // The only control byte sent for its own sake.
  if (bells_.Ring(screen_.TakeBells(), BellBurst::Clock::now())) out_ += '\a';
  terminal_.Write(out_);
}

void Display::Resized() {
  if (!begun_) return;
  TakeTerminalSize();
  Show();
}

void Display::End() {
  if (!begun_) return;
  Show();
  terminal_.Write(presenter_.LeaveSession(screen_.frame()));
  begun_ = false;
}

std::string Display::CrashRestoreBytes() const {
  return presenter_.LeaveSessionBytes(screen_.frame());
}

void Display::TakeTerminalSize() {
  // The model keeps its own size; the terminal's tells the presenter how much of it shows.
  const TerminalSize size = terminal_.Size().value_or(TerminalSize{screen_.columns(), screen_.rows()});
  presenter_.Invalidate(size.columns, size.rows);
}

}  // namespace grixzarn
