#include "console/terminal/posix/display.h"

namespace grixzarn {

Display::Display(const Terminal& terminal, TextScreen& screen, TerminalTraits traits,
                 FlowSettings flow)
    : ScreenOutput(screen), terminal_(terminal), presenter_(traits), flow_(flow) {}

void Display::Enter() {
  TakeSize();
  const Clock::time_point now = Clock::now();
  std::string modes = presenter_.EnterSession(screen().columns(), screen().rows());
  flow_.Sending(modes.size(), now, false);
  modes += flow_.Probe(now);
  terminal_.Write(modes);
}

void Display::Send(bool ring, bool ending, Clock::time_point now) {
  out_.clear();
  presenter_.Present(screen().frame(), out_);
  // The only control byte sent for its own sake.
  if (ring) out_ += '\a';
  const std::string_view asked = flow_.Sending(out_.size(), now, !ending);
  out_ += asked;
  // The request after the frame follows its question; otherwise one is sent for it alone.
  if (presenter_.TakeQuestionAsked() && asked.empty()) out_ += flow_.After(now);
  terminal_.Write(out_);
}

void Display::Leave() {
  const std::string modes = presenter_.LeaveSession(screen().frame());
  terminal_.Write(modes);
  flow_.Sending(modes.size(), Clock::now(), false);
}

std::string Display::CrashRestoreBytes() const {
  return presenter_.LeaveSessionBytes(screen().frame());
}

void Display::TakeSize() {
  // The model keeps its own size; the terminal's tells the presenter how much of it shows.
  const TerminalSize size =
      terminal_.Size().value_or(TerminalSize{screen().columns(), screen().rows()});
  presenter_.Invalidate(size.columns, size.rows);
}

}  // namespace grixzarn
