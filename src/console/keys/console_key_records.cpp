#include "console/keys/console_key_records.h"

#include "console/code_page_437.h"

namespace grixzarn {

namespace {

// Virtual-key codes, as the Windows console reports them.
namespace vk {
constexpr std::uint16_t kCancel = 0x03;  // Ctrl-Break
constexpr std::uint16_t kTab = 0x09;
constexpr std::uint16_t kShift = 0x10;
constexpr std::uint16_t kControl = 0x11;
constexpr std::uint16_t kMenu = 0x12;  // Alt
constexpr std::uint16_t kPageUp = 0x21;
constexpr std::uint16_t kPageDown = 0x22;
constexpr std::uint16_t kEnd = 0x23;
constexpr std::uint16_t kHome = 0x24;
constexpr std::uint16_t kLeft = 0x25;
constexpr std::uint16_t kUp = 0x26;
constexpr std::uint16_t kRight = 0x27;
constexpr std::uint16_t kDown = 0x28;
constexpr std::uint16_t kInsert = 0x2D;
constexpr std::uint16_t kDelete = 0x2E;
constexpr std::uint16_t k0 = 0x30;
constexpr std::uint16_t k2 = 0x32;
constexpr std::uint16_t k9 = 0x39;
constexpr std::uint16_t kA = 0x41;
constexpr std::uint16_t kZ = 0x5A;
constexpr std::uint16_t kNumpad0 = 0x60;
constexpr std::uint16_t kNumpad9 = 0x69;
constexpr std::uint16_t kF1 = 0x70;
constexpr std::uint16_t kF10 = 0x79;
constexpr std::uint16_t kF11 = 0x7A;
constexpr std::uint16_t kF12 = 0x7B;
constexpr std::uint16_t kMinus = 0xBD;  // OEM minus, the key right of 0
constexpr std::uint16_t kEquals = 0xBB;  // OEM plus, which is = unshifted
}  // namespace vk

enum class Modifier { kNone, kShift, kCtrl, kAlt };

// The one modifier the PC keyboard reads a key with: Alt before Ctrl before Shift.
Modifier ModifierOf(std::uint32_t state) {
  if ((state & (key_state::kLeftAlt | key_state::kRightAlt)) != 0) return Modifier::kAlt;
  if ((state & (key_state::kLeftCtrl | key_state::kRightCtrl)) != 0) return Modifier::kCtrl;
  if ((state & key_state::kShift) != 0) return Modifier::kShift;
  return Modifier::kNone;
}

// AltGr is reported as right Alt with left Ctrl: a key of the layout, not an Alt key.
bool AltGr(std::uint32_t state) {
  return (state & key_state::kRightAlt) != 0 && (state & key_state::kLeftCtrl) != 0;
}

struct CursorKey {
  std::uint16_t virtual_key;
  std::uint8_t plain, ctrl, alt;
};

constexpr CursorKey kCursorKeys[] = {
    {vk::kHome, scan::kHome, scan::kCtrlHome, scan::kAltHome},
    {vk::kUp, scan::kUp, scan::kCtrlUp, scan::kAltUp},
    {vk::kPageUp, scan::kPageUp, scan::kCtrlPageUp, scan::kAltPageUp},
    {vk::kLeft, scan::kLeft, scan::kCtrlLeft, scan::kAltLeft},
    {vk::kRight, scan::kRight, scan::kCtrlRight, scan::kAltRight},
    {vk::kEnd, scan::kEnd, scan::kCtrlEnd, scan::kAltEnd},
    {vk::kDown, scan::kDown, scan::kCtrlDown, scan::kAltDown},
    {vk::kPageDown, scan::kPageDown, scan::kCtrlPageDown, scan::kAltPageDown},
    {vk::kInsert, scan::kInsert, scan::kCtrlInsert, scan::kAltInsert},
    {vk::kDelete, scan::kDelete, scan::kCtrlDelete, scan::kAltDelete},
};

// The PC scan codes of the letter keys, A to Z.
constexpr std::uint8_t kLetterScans[26] = {
    0x1E, 0x30, 0x2E, 0x20, 0x12, 0x21, 0x22, 0x23, 0x17, 0x24, 0x25, 0x26, 0x32,
    0x31, 0x18, 0x19, 0x10, 0x13, 0x1F, 0x14, 0x16, 0x2F, 0x11, 0x2D, 0x15, 0x2C};

std::optional<std::uint8_t> FunctionKeyScan(std::uint16_t key, Modifier modifier) {
  if (key >= vk::kF1 && key <= vk::kF10) {
    const auto n = static_cast<std::uint8_t>(key - vk::kF1);
    switch (modifier) {
      case Modifier::kNone: return static_cast<std::uint8_t>(scan::kF1 + n);
      case Modifier::kShift: return static_cast<std::uint8_t>(scan::kShiftF1 + n);
      case Modifier::kCtrl: return static_cast<std::uint8_t>(scan::kCtrlF1 + n);
      case Modifier::kAlt: return static_cast<std::uint8_t>(scan::kAltF1 + n);
    }
  }
  if (key == vk::kF11 || key == vk::kF12) {
    const bool eleven = key == vk::kF11;
    switch (modifier) {
      case Modifier::kNone: return eleven ? scan::kF11 : scan::kF12;
      case Modifier::kShift: return eleven ? scan::kShiftF11 : scan::kShiftF12;
      case Modifier::kCtrl: return eleven ? scan::kCtrlF11 : scan::kCtrlF12;
      case Modifier::kAlt: return eleven ? scan::kAltF11 : scan::kAltF12;
    }
  }
  return std::nullopt;
}

// Alt with a letter, a digit, - or =: the key's scan code (Alt-1 to Alt-= from 0x78 on).
std::optional<std::uint8_t> AltKeyScan(std::uint16_t key) {
  if (key >= vk::kA && key <= vk::kZ) return kLetterScans[key - vk::kA];
  if (key >= vk::k0 + 1 && key <= vk::k9) {
    return static_cast<std::uint8_t>(scan::kAlt1 + (key - vk::k0 - 1));
  }
  if (key == vk::k0) return static_cast<std::uint8_t>(scan::kAlt1 + 9);
  if (key == vk::kMinus) return static_cast<std::uint8_t>(scan::kAlt1 + 10);
  if (key == vk::kEquals) return static_cast<std::uint8_t>(scan::kAlt1 + 11);
  return std::nullopt;
}

std::optional<KeyEvent> CharacterKey(char16_t character) {
  if (character == 0) return std::nullopt;
  // Control characters (Enter, Esc, Backspace, Ctrl with a letter) are keys as they are.
  if (character < 0x20 || character == 0x7F) return Ordinary(static_cast<std::uint8_t>(character));
  const std::optional<std::uint8_t> byte = UnicodeToCp437(character);
  if (!byte) return std::nullopt;
  return Ordinary(*byte);
}

}  // namespace

std::optional<KeyEvent> KeyOfRecord(const ConsoleKeyRecord& record) {
  const std::uint16_t key = record.virtual_key;
  if (!record.key_down) {
    // Alt held while a character's number was typed on the keypad: its character comes now.
    if (key == vk::kMenu) return CharacterKey(record.character);
    return std::nullopt;
  }
  if (key == vk::kShift || key == vk::kControl || key == vk::kMenu) return std::nullopt;
  if (key == vk::kCancel) return kCtrlBreak;

  const Modifier modifier = AltGr(record.state) ? Modifier::kNone : ModifierOf(record.state);
  // With Alt the keypad types a character's number, which comes when Alt is released.
  const bool keypad = (record.state & key_state::kEnhanced) == 0;
  if (modifier == Modifier::kAlt &&
      ((key >= vk::kNumpad0 && key <= vk::kNumpad9) ||
       (keypad && ((key >= vk::kPageUp && key <= vk::kDown) || key == vk::kInsert)))) {
    return std::nullopt;
  }
  for (const CursorKey& cursor : kCursorKeys) {
    if (cursor.virtual_key != key) continue;
    switch (modifier) {
      case Modifier::kCtrl: return Extended(cursor.ctrl);
      case Modifier::kAlt: return Extended(cursor.alt);
      default: return Extended(cursor.plain);  // Shift gives the plain key, as on a PC
    }
  }
  if (const auto function = FunctionKeyScan(key, modifier)) return Extended(*function);
  if (key == vk::kTab && modifier == Modifier::kShift) return Extended(scan::kShiftTab);
  if (key == vk::kTab && modifier == Modifier::kCtrl) return Extended(scan::kCtrlTab);
  if (key == vk::kTab && modifier == Modifier::kAlt) return Extended(scan::kAltTab);
  if (modifier == Modifier::kAlt) {
    if (const auto alt = AltKeyScan(key)) return Extended(*alt);
  }
  // Ctrl-2 (Ctrl-@) has the character NUL: a key of its own, never Ctrl-Break.
  if (key == vk::k2 && modifier == Modifier::kCtrl && record.character == 0) {
    return Extended(scan::kCtrl2);
  }
  return CharacterKey(record.character);
}

}  // namespace grixzarn
