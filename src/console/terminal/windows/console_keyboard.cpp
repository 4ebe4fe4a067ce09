#include "console/terminal/windows/console_keyboard.h"

#include <windows.h>

#include <algorithm>
#include <array>
#include <chrono>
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

KeyEvent ConsoleKeyboard::NextKey(CallSite /*where*/) { return *Next(std::nullopt); }

std::optional<KeyEvent> ConsoleKeyboard::KeyWithin(std::chrono::milliseconds most) {
  return Next(WaitClock::now() + most);
}

void ConsoleKeyboard::DiscardTypeAhead() {
  keys_.clear();
  FlushConsoleInputBuffer(input_);
  (void)events_.TakeBreak();
}

std::optional<KeyEvent> ConsoleKeyboard::Next(std::optional<WaitClock::time_point> until) {
  for (;;) {
    events_.Attend();
    if (events_.TakeBreak()) return kCtrlBreak;
    switch (EndOfTurn(!keys_.empty(), WaitClock::now(), until)) {
      case TurnEnd::kTakeKey: {
        const KeyEvent key = keys_.front();
        keys_.pop_front();
        return key;
      }
      case TurnEnd::kTimeUp:
        return std::nullopt;
      case TurnEnd::kShowAndWait:
        break;
    }
    show_();
    DWORD timeout = INFINITE;
    if (until) {
      // Rounded up: a wait that ends early would only go round again.
      const auto left = std::chrono::ceil<std::chrono::milliseconds>(*until - WaitClock::now());
      timeout = static_cast<DWORD>(std::max<long long>(left.count(), 0));
    }
    const std::array<HANDLE, 2> waits{input_, events_.wake()};
    const DWORD count = waits[1] != nullptr ? 2 : 1;  // without its event, the input alone
    const DWORD woke = WaitForMultipleObjects(count, waits.data(), FALSE, timeout);
    // A console that can no longer be waited on or read has gone: a hang-up.
    if (woke == WAIT_FAILED || (woke == WAIT_OBJECT_0 && !ReadRecords())) events_.HangUp();
  }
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
