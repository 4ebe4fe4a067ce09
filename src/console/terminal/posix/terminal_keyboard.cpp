/*
 * Moves bytes from the terminal into a key decoder and hands out what it makes of them. ReadOnce
 * feeds it at most one buffer per call; keys, bells and the cursor style report then stay in the
 * decoder until TakeKey and TakeReports fetch them, while the answers leave with the read itself.
 */
#include "console/terminal/posix/terminal_keyboard.h"

#include <signal.h>

#include <cerrno>
#include <utility>

#include "console/program_end.h"
#include "console/terminal/posix/ready_wait.h"

namespace grixzarn {

TerminalKeyboard::TerminalKeyboard(Terminal& terminal, Charset charset,
                                   std::vector<KeyString> key_strings)
    : terminal_(terminal), decoder_(charset, std::move(key_strings)) {}

TerminalKeyboard::Read TerminalKeyboard::ReadOnce() {
  if (WaitReady(terminal_.fd(), Readiness::kRead, -1, 0) <= 0) return {};
  char buffer[4096];
  const long n = terminal_.Read(buffer, sizeof buffer);
  if (n > 0) {
    const Clock::time_point now = Clock::now();
    decoder_.Feed({buffer, static_cast<std::size_t>(n)}, now);
    return {true, decoder_.TakeAnswers(), now};
  }
  // errno counts only for a negative n; a read of 0 bytes is end of file and goes on to the throw.
  if (n < 0 && (errno == EINTR || errno == EAGAIN)) return {};
  throw SignalEnding{SIGHUP};
}

TerminalKeyboard::Reports TerminalKeyboard::TakeReports() {
  return {decoder_.TakeBells(), decoder_.TakeCursorStyleReport()};
}

void TerminalKeyboard::SetPatience(FlowControl::Patience patience) {
  decoder_.SetPatience(patience.escape, patience.sequence);
}

std::optional<KeyEvent> TerminalKeyboard::TakeKey() {
  if (!decoder_.has_key()) return std::nullopt;
  return decoder_.TakeKey();
}

}  // namespace grixzarn
