#include "console/terminal/windows/console_keyboard.h"

#include <windows.h>

#include <array>
#include <utility>

#include "console/keys/console_key_records.h"

namespace grixzarn {

ConsoleKeyboard::ConsoleKeyboard(void* input, ConsoleEvents& events, std::function<void()> show,
                                 std::function<void()> resized)
    : input_(input), events_(events), show_(std::move(show)), resized_(std::move(resized)) {}

void ConsoleKeyboard::Take() {
  DWORD mode = 0;
  if (saved_mode_ || !GetConsoleMode(input_, &mode)) return;
  saved_mode_ = mode;
  // No ENABLE_PROCESSED_INPUT (Ctrl-C is a key), no line input or echo, no mouse or quick
  // edit selection; the extended flag is needed for quick edit to be turned off.
  SetConsoleMode(input_, ENABLE_WINDOW_INPUT | ENABLE_EXTENDED_FLAGS);
}

void ConsoleKeyboard::GiveBack() {
  if (!saved_mode_) return;
  SetConsoleMode(input_, *std::exchange(saved_mode_, std::nullopt));
}

void ConsoleKeyboard::GiveBackAfterCrash() const {
  if (saved_mode_) SetConsoleMode(input_, *saved_mode_);
}

KeyEvent ConsoleKeyboard::NextKey(CallSite /*where*/) {
  for (;;) {
    if (const std::optional<KeyEvent> key = Wait(INFINITE)) return *key;
  }
}

std::optional<KeyEvent> ConsoleKeyboard::KeyWithin(std::chrono::milliseconds most) {
  const auto until = std::chrono::steady_clock::now() + most;
  for (;;) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        until - std::chrono::steady_clock::now());
    if (left.count() <= 0) {
      events_.Attend();
      return std::nullopt;
    }
    if (const std::optional<KeyEvent> key = Wait(static_cast<DWORD>(left.count()))) return key;
  }
}

void ConsoleKeyboard::DiscardTypeAhead() {
  keys_.clear();
  FlushConsoleInputBuffer(input_);
  (void)events_.TakeBreak();
}

// One wait: a key already read, or one that comes, or nothing when the time is up or
// something else woke the wait (a resize, an event acted on).
std::optional<KeyEvent> ConsoleKeyboard::Wait(unsigned long timeout) {
  events_.Attend();
  if (events_.TakeBreak()) return kCtrlBreak;
  if (!keys_.empty()) {
    const KeyEvent key = keys_.front();
    keys_.pop_front();
    return key;
  }
  show_();
  const std::array<HANDLE, 2> waits{input_, events_.wake()};
  const DWORD count = waits[1] != nullptr ? 2 : 1;  // without its event, the input alone
  const DWORD woke = WaitForMultipleObjects(count, waits.data(), FALSE, timeout);
  // A console that can no longer be waited on or read has gone: a hang-up.
  if (woke == WAIT_FAILED || (woke == WAIT_OBJECT_0 && !ReadRecords())) events_.HangUp();
  events_.Attend();
  if (events_.TakeBreak()) return kCtrlBreak;
  if (keys_.empty()) return std::nullopt;
  const KeyEvent key = keys_.front();
  keys_.pop_front();
  return key;
}

bool ConsoleKeyboard::ReadRecords() {
  std::array<INPUT_RECORD, 64> records{};
  DWORD count = 0;
  if (!ReadConsoleInputW(input_, records.data(), static_cast<DWORD>(records.size()), &count)) {
    return false;
  }
  bool resized = false;
  for (DWORD i = 0; i < count; ++i) {
    const INPUT_RECORD& record = records[i];
    if (record.EventType == WINDOW_BUFFER_SIZE_EVENT) resized = true;
    if (record.EventType != KEY_EVENT) continue;
    const KEY_EVENT_RECORD& event = record.Event.KeyEvent;
    const ConsoleKeyRecord key_record{event.bKeyDown != FALSE, event.wVirtualKeyCode,
                                      static_cast<char16_t>(event.uChar.UnicodeChar),
                                      event.dwControlKeyState};
    if (const std::optional<KeyEvent> key = KeyOfRecord(key_record)) {
      // A key held down comes as one record with its count of repeats.
      for (WORD n = 0; n < std::max<WORD>(event.wRepeatCount, 1); ++n) keys_.push_back(*key);
    }
  }
  if (resized) resized_();
  return true;
}

}  // namespace grixzarn
