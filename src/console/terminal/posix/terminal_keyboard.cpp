#include "console/terminal/posix/terminal_keyboard.h"

#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <utility>

#include "console/program_end.h"
#include "console/terminal/posix/ready_wait.h"

namespace grixzarn {

TerminalKeyboard::TerminalKeyboard(Terminal& terminal, Charset charset,
                                   std::vector<KeyString> key_strings,
                                   const SignalWatch& signals, std::function<void()> show,
                                   std::function<void()> attend, std::function<void()> ring,
                                   std::function<void(int)> cursor_style_reported,
                                   FlowControl* flow)
    : terminal_(terminal),
      decoder_(charset, std::move(key_strings)),
      signals_(signals),
      show_(std::move(show)),
      attend_(std::move(attend)),
      ring_(std::move(ring)),
      cursor_style_reported_(std::move(cursor_style_reported)),
      flow_(flow) {}

KeyEvent TerminalKeyboard::NextKey(CallSite) { return *Next(std::nullopt); }

std::optional<KeyEvent> TerminalKeyboard::KeyWithin(std::chrono::milliseconds most) {
  return Next(KeyDecoder::Clock::now() + most);
}

std::optional<KeyEvent> TerminalKeyboard::Next(
    std::optional<KeyDecoder::Clock::time_point> until) {
  for (;;) {
    attend_();
    ReadAvailable();
    const auto now = KeyDecoder::Clock::now();
    TakePatience(now);
    decoder_.Expire(now);
    TakeReports();
    if (decoder_.has_key()) return decoder_.TakeKey();
    if (until && now >= *until) return std::nullopt;
    // Nothing typed ahead: this is the moment to show the screen, once for all the keys
    // that were handled since the last wait.
    show_();
    auto wake = WaitDeadline();
    if (until && (!wake || *until < *wake)) wake = until;
    WaitForInput(terminal_.fd(), signals_.wake_fd(), wake);
  }
}

void TerminalKeyboard::AwaitAnswer() noexcept {
  if (flow_ == nullptr) return;
  try {
    // An ending signal ends this wait too: the user has said so, whatever is left unread.
    while (signals_.ending_signal() == 0 && flow_->Awaiting(KeyDecoder::Clock::now())) {
      if (!WaitForInput(terminal_.fd(), signals_.wake_fd(), flow_->deadline())) {
        // Another signal woke it (a resize, say): it waits for the next key wait, and its
        // byte would end every poll here.
        signals_.Drain();
        continue;
      }
      ReadAvailable();
      TakeReports();  // the cursor style reported among them is given back at the end
    }
  } catch (...) {
    // The terminal is gone (SignalEnding from the read): no answer can come any more.
  }
}

std::optional<KeyDecoder::Clock::time_point> TerminalKeyboard::WaitDeadline() const {
  const auto keys = decoder_.deadline();
  const auto flow = flow_ != nullptr ? flow_->deadline() : std::nullopt;
  if (!keys || !flow) return keys ? keys : flow;
  return std::min(*keys, *flow);
}

void TerminalKeyboard::DiscardTypeAhead() {
  ReadAvailable();
  decoder_.Clear();
  TakeReports();
}

void TerminalKeyboard::ReadAvailable() {
  char buffer[4096];
  for (;;) {
    if (WaitReady(terminal_.fd(), Readiness::kRead, -1, 0) <= 0) return;
    const long n = terminal_.Read(buffer, sizeof buffer);
    if (n > 0) {
      const auto now = KeyDecoder::Clock::now();
      TakePatience(now);
      decoder_.Feed({buffer, static_cast<std::size_t>(n)}, now);
      if (const int answers = decoder_.TakeAnswers(); answers > 0 && flow_ != nullptr) {
        flow_->Answered(answers, now);
      }
    } else if (n < 0 && (errno == EINTR || errno == EAGAIN)) {
      return;
    } else {
      // The terminal is gone (end of file or an error after a hangup): end as the
      // hangup signal would.
      throw SignalEnding{SIGHUP};
    }
  }
}

void TerminalKeyboard::TakePatience(KeyDecoder::Clock::time_point now) {
  if (flow_ == nullptr) return;
  const FlowControl::Patience patience = flow_->PatienceAt(now);
  decoder_.SetPatience(patience.escape, patience.sequence);
}

void TerminalKeyboard::TakeReports() {
  if (decoder_.TakeBells() > 0 && ring_) ring_();
  if (const auto style = decoder_.TakeCursorStyleReport(); style && cursor_style_reported_) {
    cursor_style_reported_(*style);
  }
}

}  // namespace grixzarn
