#include "console/terminal/terminal_keyboard.h"

#include <poll.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <utility>

#include "console/program_end.h"

namespace grixzarn {

TerminalKeyboard::TerminalKeyboard(const Terminal& terminal, Charset charset,
                                   std::vector<KeyString> key_strings,
                                   const SignalWatch& signals, std::function<void()> show,
                                   std::function<void()> attend, FlowControl* flow)
    : terminal_(terminal),
      decoder_(charset, std::move(key_strings)),
      signals_(signals),
      show_(std::move(show)),
      attend_(std::move(attend)),
      flow_(flow) {}

KeyEvent TerminalKeyboard::NextKey(CallSite) {
  for (;;) {
    attend_();
    ReadAvailable();
    decoder_.Expire(KeyDecoder::Clock::now());
    if (decoder_.has_key()) return decoder_.TakeKey();
    // Nothing typed ahead: this is the moment to show the screen, once for all the keys
    // that were handled since the last wait.
    show_();
    WaitForInput(terminal_.fd(), signals_.wake_fd(), WaitDeadline());
  }
}

void TerminalKeyboard::AwaitAnswer() noexcept {
  if (flow_ == nullptr) return;
  try {
    while (flow_->Awaiting(KeyDecoder::Clock::now())) {
      // The signals wait for the next key wait; their pipe alone would end every poll here.
      WaitForInput(terminal_.fd(), -1, flow_->deadline());
      ReadAvailable();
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
}

void TerminalKeyboard::ReadAvailable() {
  char buffer[4096];
  for (;;) {
    // The keyboard's own bell: the terminal it is read from.
    for (int bells = decoder_.TakeBells(); bells > 0; --bells) terminal_.Write("\a");
    pollfd in{terminal_.fd(), POLLIN, 0};
    if (poll(&in, 1, 0) <= 0) return;
    const ssize_t n = read(terminal_.fd(), buffer, sizeof buffer);
    if (n > 0) {
      decoder_.Feed({buffer, static_cast<std::size_t>(n)}, KeyDecoder::Clock::now());
      if (const int answers = decoder_.TakeAnswers(); answers > 0 && flow_ != nullptr) {
        flow_->Answered(answers);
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

}  // namespace grixzarn
