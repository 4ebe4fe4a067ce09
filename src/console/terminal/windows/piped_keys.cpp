#include "console/terminal/windows/piped_keys.h"

#include <windows.h>

#include <utility>

#include "console/run_error.h"

namespace grixzarn {

PipedKeys::PipedKeys(void* input, ConsoleEvents& events, std::function<void()> show)
    : input_(input), events_(events), show_(std::move(show)) {}

KeyEvent PipedKeys::NextKey(CallSite where) {
  events_.Attend();
  for (;;) {
    if (begin_ == end_ && !Fill()) throw RunError(RunErrorCode::kInputPastEndOfFile, where);
    const auto byte = static_cast<std::uint8_t>(buffer_[begin_++]);
    if (const std::optional<KeyEvent> key = bytes_.KeyOf(byte)) return *key;
  }
}

std::optional<KeyEvent> PipedKeys::KeyWithin(std::chrono::milliseconds most) {
  show_();
  events_.Attend();
  const auto milliseconds = static_cast<DWORD>(most.count());
  if (events_.wake() != nullptr) {
    WaitForSingleObject(events_.wake(), milliseconds);
  } else {
    Sleep(milliseconds);
  }
  events_.Attend();
  return std::nullopt;
}

// A pipe's read blocks until bytes come or the writer is gone; the console's events are
// acted on before and after it (a hang-up during it ends the program when the grace ends).
bool PipedKeys::Fill() {
  show_();
  events_.Attend();
  if (input_ == nullptr || input_ == INVALID_HANDLE_VALUE) return false;
  DWORD got = 0;
  const bool read = ReadFile(input_, buffer_.data(), static_cast<DWORD>(buffer_.size()), &got,
                             nullptr);
  events_.Attend();
  if (!read || got == 0) return false;  // the end of the input, or input that cannot be read
  begin_ = 0;
  end_ = got;
  return true;
}

}  // namespace grixzarn
