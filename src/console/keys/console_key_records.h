#pragma once
// The keys of the Windows console: each key record (ReadConsoleInputW) is a virtual-key
// code, the key's character and the state of Shift, Ctrl and Alt, which map straight to the
// PC keyboard's character and scan code. Pure: the record's fields come as plain numbers.

#include <cstdint>
#include <optional>

#include "console/key_event.h"

namespace grixzarn {

// The control-key state bits of a key record.
namespace key_state {
inline constexpr std::uint32_t kRightAlt = 0x0001;
inline constexpr std::uint32_t kLeftAlt = 0x0002;
inline constexpr std::uint32_t kRightCtrl = 0x0004;
inline constexpr std::uint32_t kLeftCtrl = 0x0008;
inline constexpr std::uint32_t kShift = 0x0010;
inline constexpr std::uint32_t kEnhanced = 0x0100;  // a grey key, not one of the keypad
}  // namespace key_state

struct ConsoleKeyRecord {
  bool key_down = true;
  std::uint16_t virtual_key = 0;
  char16_t character = 0;  // UTF-16; 0 for a key without one
  std::uint32_t state = 0;  // key_state bits
};

// The key a record gives, as the PC keyboard gives it; none for a key released, a Shift,
// Ctrl or Alt key alone, or a character code page 437 does not have. A character typed
// with Alt and the numeric keypad comes with the release of Alt, and is taken from there.
// AltGr (right Alt with Ctrl) types the character it gives, as the layout has it.
std::optional<KeyEvent> KeyOfRecord(const ConsoleKeyRecord& record);

}  // namespace grixzarn
