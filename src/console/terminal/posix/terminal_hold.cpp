#include "console/terminal/posix/terminal_hold.h"

#include <signal.h>

#include <string>

#include "console/program_end.h"
#include "console/terminal/posix/crash_restore.h"

namespace grixzarn {

void TerminalHold::Take() {
  if (keyboard_ != nullptr) {
    if (!WaitForForeground()) return;
    keyboard_->EnterRawMode();
  }
  if (display_ != nullptr) display_->Begin();
  held_ = true;
  // Nothing is drawn yet: the next showing paints the whole screen (the presenter knows
  // nothing of what the terminal shows), so a first frame of blanks is never sent at start.
  PublishCrashRestore();
}

void TerminalHold::Show() {
  if (!held_) return;
  if (display_ != nullptr) display_->Show();
  PublishCrashRestore();
}

void TerminalHold::GiveBack() noexcept {
  if (!held_) return;
  held_ = false;
  // Put in the background meanwhile (stopped from outside, then bg): the terminal is the
  // shell's now, and changing its settings from here would only stop the job once more.
  if (keyboard_ != nullptr && keyboard_->InBackground()) {
    crash_restore::Withdraw();
    return;
  }
  if (display_ != nullptr) {
    try {
      display_->End();
    } catch (...) {
      crash_restore::GiveBackNow();  // composing failed; what was composed ahead still serves
    }
  }
  if (keyboard_ != nullptr) keyboard_->RestoreMode();
  // Only now: a crash while giving back still finishes the job.
  crash_restore::Withdraw();
}

void TerminalHold::AttendSignals() {
  for (;;) {
    signals_.Drain();
    if (const int ending = signals_.ending_signal()) throw SignalEnding{ending};
    const int stop = signals_.TakeStop();
    if (stop == 0) break;
    GiveBack();
    SignalWatch::StopNow(stop);
    // Continued: an ending or another stop may have come meanwhile.
  }
  // Whoever stopped the process, the shell may have used the terminal meanwhile.
  if (signals_.TakeContinued() || !held_) {
    signals_.TakeResize();  // taking it draws at the size it has now
    Take();
  } else if (signals_.TakeResize() && held_ && display_ != nullptr) {
    display_->Resized();
    PublishCrashRestore();
  }
}

bool TerminalHold::WaitForForeground() {
  while (keyboard_->InBackground()) {
    if (signals_.ending_signal() != 0) return false;
    signals_.TakeContinued();
    SignalWatch::StopNow(SIGTTOU);
    // Not stopped at all: no shell can bring this job back (an orphaned process group).
    // Reading the terminal will fail, which ends the program as a hang-up would.
    if (!signals_.TakeContinued()) break;
  }
  return signals_.ending_signal() == 0;
}

void TerminalHold::PublishCrashRestore() {
  const std::string bytes = display_ != nullptr ? display_->CrashRestoreBytes() : std::string();
  crash_restore::Publish(screen_ != nullptr ? screen_->fd() : -1, bytes,
                         keyboard_ != nullptr ? keyboard_->fd() : -1,
                         keyboard_ != nullptr ? keyboard_->original_mode() : nullptr);
}

}  // namespace grixzarn
