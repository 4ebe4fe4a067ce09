#include "console/terminal/posix/stdin_key_input.h"

#include <unistd.h>

#include <cerrno>
#include <utility>

#include "console/run_error.h"
#include "console/terminal/posix/terminal.h"

namespace grixzarn {

StdinKeyInput::StdinKeyInput(int fd, const SignalWatch& signals, std::function<void()> show,
                             std::function<void()> attend)
    : fd_(fd), signals_(signals), show_(std::move(show)), attend_(std::move(attend)) {}

KeyEvent StdinKeyInput::NextKey(CallSite where) {
  // Signals are acted on before every key, not only when the input runs dry: an ending that
  // cut a blocked write short must stop the keys piped in after it from taking effect.
  attend_();
  for (;;) {
    if (begin_ == end_ && !Fill()) throw RunError(RunErrorCode::kInputPastEndOfFile, where);
    const auto byte = static_cast<std::uint8_t>(buffer_[begin_++]);
    if (const std::optional<KeyEvent> key = bytes_.KeyOf(byte)) return *key;
  }
}

std::optional<KeyEvent> StdinKeyInput::KeyWithin(std::chrono::milliseconds most) {
  const auto until = std::chrono::steady_clock::now() + most;
  show_();
  for (;;) {
    attend_();
    if (std::chrono::steady_clock::now() >= until) return std::nullopt;
    WaitForInput(-1, signals_.wake_fd(), until);
  }
}

bool StdinKeyInput::Fill() {
  show_();
  for (;;) {
    attend_();
    if (!WaitForInput(fd_, signals_.wake_fd(), std::nullopt)) continue;
    const ssize_t n = read(fd_, buffer_.data(), buffer_.size());
    if (n > 0) {
      begin_ = 0;
      end_ = static_cast<std::size_t>(n);
      return true;
    }
    if (n < 0 && (errno == EINTR || errno == EAGAIN)) continue;
    return false;  // the end of the input, or input that can no longer be read
  }
}

}  // namespace grixzarn
