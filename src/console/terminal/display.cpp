#include "console/terminal/display.h"

namespace grixzarn {

Display::Display(const Terminal& terminal, TextScreen& screen, TerminalTraits traits)
    : terminal_(terminal), screen_(screen), presenter_(traits) {}

void Display::Begin() {
  terminal_.Write(presenter_.EnterSession(screen_.columns(), screen_.rows()));
  begun_ = true;
}

void Display::Show() {
  if (!begun_) return;
  out_.clear();
  presenter_.Present(screen_.frame(), out_);
  // The bells the model rang; the only control byte sent for its own sake.
  for (int bells = screen_.TakeBells(); bells > 0; --bells) {
    out_ += '\a';
  }
  terminal_.Write(out_);
}

void Display::Resized() {
  if (!begun_) return;
  const TerminalSize size = terminal_.Size().value_or(TerminalSize{});
  presenter_.Invalidate(size.columns, size.rows);
  Show();
}

void Display::End() {
  if (!begun_) return;
  Show();
  terminal_.Write(presenter_.LeaveSession(screen_.frame()));
  begun_ = false;
}

std::string Display::CrashRestoreBytes() {
  Presenter copy = presenter_;
  return copy.LeaveSession(screen_.frame());
}

}  // namespace grixzarn
