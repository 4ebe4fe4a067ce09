#include "console/terminal/posix/session_keys.h"

#include <cstdint>

#include "console/terminal/posix/terminal.h"
#include "console/terminal/wait_turn.h"

namespace grixzarn {

namespace {
constexpr std::uint8_t kBell = 0x07;
}  // namespace

KeyEvent SessionKeys::NextKey(CallSite) { return *Next(std::nullopt); }

std::optional<KeyEvent> SessionKeys::KeyWithin(std::chrono::milliseconds most) {
  return Next(WaitClock::now() + most);
}

std::optional<KeyEvent> SessionKeys::Next(std::optional<WaitClock::time_point> until) {
  for (;;) {
    // A stop gives the terminal back: the answer on its way is read first, as at the end.
    if (signals_.stop_asked() && hold_.ShowsAtGiveBack()) AwaitAnswer();
    hold_.AttendSignals();
    ReadAvailable();
    const WaitClock::time_point now = WaitClock::now();
    TakePatience(now);
    keyboard_.Expire(now);
    HandOnReports();
    switch (EndOfTurn(keyboard_.has_key(), now, until)) {
      case TurnEnd::kTakeKey:
        return keyboard_.TakeKey();
      case TurnEnd::kTimeUp:
        return std::nullopt;
      case TurnEnd::kShowAndWait:
        break;
    }
    hold_.Show();
    const FlowControl* const frames = flow();
    WaitForInput(keyboard_.fd(), signals_.wake_fd(),
                 WakeAt(until, keyboard_.deadline(),
                        frames != nullptr ? frames->deadline() : std::nullopt));
  }
}

void SessionKeys::AwaitAnswer() noexcept {
  FlowControl* const frames = flow();
  if (frames == nullptr) return;
  try {
    // An ending signal ends this wait too: the user has said so, whatever is left unread.
    while (signals_.ending_signal() == 0 && frames->Awaiting(WaitClock::now())) {
      if (!WaitForInput(keyboard_.fd(), signals_.wake_fd(), frames->deadline())) {
        // Another signal woke it (a resize, say): it waits for the next key wait, and its
        // byte would end every poll here.
        signals_.Drain();
        continue;
      }
      ReadAvailable();
      HandOnReports();  // the cursor style reported among them is given back at the end
    }
  } catch (...) {
    // The terminal is gone (SignalEnding from the read): no answer can come any more.
  }
}

void SessionKeys::DiscardTypeAhead() {
  ReadAvailable();
  keyboard_.Clear();
  HandOnReports();
}

void SessionKeys::ReadAvailable() {
  for (;;) {
    TakePatience(WaitClock::now());
    const TerminalKeyboard::Read read = keyboard_.ReadOnce();
    if (!read.any) return;
    if (read.answers > 0 && flow() != nullptr) flow()->Answered(read.answers, read.at);
  }
}

void SessionKeys::HandOnReports() {
  const TerminalKeyboard::Reports reports = keyboard_.TakeReports();
  // Once a burst of dropped keys, with the next frame.
  if (reports.bells > 0) screen_.WriteByte(kBell);
  if (reports.cursor_style && display_ != nullptr) {
    display_->CursorStyleReported(*reports.cursor_style);
  }
}

void SessionKeys::TakePatience(WaitClock::time_point now) {
  if (const FlowControl* const frames = flow()) keyboard_.SetPatience(frames->PatienceAt(now));
}

}  // namespace grixzarn
