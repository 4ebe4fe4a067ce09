#pragma once
// A key as the PC keyboard reports it: a character byte and, for extended keys, a scan code.

#include <cstdint>

namespace grixzarn {

struct KeyEvent {
  std::uint8_t character = 0;  // the byte ReadKey gives; 0 for every extended key
  std::uint8_t scan = 0;       // scan code of an extended key; 0 for ordinary keys

  bool extended() const { return character == 0; }
  friend bool operator==(const KeyEvent&, const KeyEvent&) = default;
};

constexpr KeyEvent Ordinary(std::uint8_t character) { return {character, 0}; }
constexpr KeyEvent Extended(std::uint8_t scan) { return {0, scan}; }
// Ctrl-Break arrives as character 0 with scan code 0, as from the PC keyboard services.
inline constexpr KeyEvent kCtrlBreak{0, 0};

// PC scan codes of the extended keys this program knows.
namespace scan {
inline constexpr std::uint8_t kF1 = 0x3B;  // F1..F10 are 0x3B..0x44
inline constexpr std::uint8_t kF10 = 0x44;
inline constexpr std::uint8_t kF11 = 0x85;
inline constexpr std::uint8_t kF12 = 0x86;
inline constexpr std::uint8_t kHome = 0x47;
inline constexpr std::uint8_t kUp = 0x48;
inline constexpr std::uint8_t kPageUp = 0x49;
inline constexpr std::uint8_t kLeft = 0x4B;
inline constexpr std::uint8_t kRight = 0x4D;
inline constexpr std::uint8_t kEnd = 0x4F;
inline constexpr std::uint8_t kDown = 0x50;
inline constexpr std::uint8_t kPageDown = 0x51;
inline constexpr std::uint8_t kInsert = 0x52;
inline constexpr std::uint8_t kDelete = 0x53;
inline constexpr std::uint8_t kCtrlLeft = 0x73;
inline constexpr std::uint8_t kCtrlRight = 0x74;
inline constexpr std::uint8_t kCtrlEnd = 0x75;
inline constexpr std::uint8_t kCtrlPageDown = 0x76;
inline constexpr std::uint8_t kCtrlHome = 0x77;
inline constexpr std::uint8_t kCtrlPageUp = 0x84;
inline constexpr std::uint8_t kCtrlUp = 0x8D;
inline constexpr std::uint8_t kCtrlDown = 0x91;
inline constexpr std::uint8_t kCtrlInsert = 0x92;
inline constexpr std::uint8_t kCtrlDelete = 0x93;
// Alt with a letter: the scan code of the letter's key (Alt-Q 0x10 ... Alt-M 0x32).
inline constexpr std::uint8_t kAltQ = 0x10;  // Alt-Q..Alt-P are 0x10..0x19
inline constexpr std::uint8_t kAltA = 0x1E;  // Alt-A..Alt-L are 0x1E..0x26
inline constexpr std::uint8_t kAltZ = 0x2C;  // Alt-Z..Alt-M are 0x2C..0x32
inline constexpr std::uint8_t kAlt1 = 0x78;  // Alt-1..Alt-9, Alt-0, Alt--, Alt-= are 0x78..0x83
// Ctrl-2 (Ctrl-@): the key whose character would be NUL, which must not read as Ctrl-Break.
inline constexpr std::uint8_t kCtrl2 = 0x03;
inline constexpr std::uint8_t kShiftTab = 0x0F;
inline constexpr std::uint8_t kCtrlTab = 0x94;
inline constexpr std::uint8_t kAltTab = 0xA5;
// The modified function keys: F1..F10 of each family are consecutive.
inline constexpr std::uint8_t kShiftF1 = 0x54;
inline constexpr std::uint8_t kCtrlF1 = 0x5E;
inline constexpr std::uint8_t kAltF1 = 0x68;
inline constexpr std::uint8_t kShiftF11 = 0x87;
inline constexpr std::uint8_t kShiftF12 = 0x88;
inline constexpr std::uint8_t kCtrlF11 = 0x89;
inline constexpr std::uint8_t kCtrlF12 = 0x8A;
inline constexpr std::uint8_t kAltF11 = 0x8B;
inline constexpr std::uint8_t kAltF12 = 0x8C;
// Alt with a grey cursor key (enhanced keyboard).
inline constexpr std::uint8_t kAltHome = 0x97;
inline constexpr std::uint8_t kAltUp = 0x98;
inline constexpr std::uint8_t kAltPageUp = 0x99;
inline constexpr std::uint8_t kAltLeft = 0x9B;
inline constexpr std::uint8_t kAltRight = 0x9D;
inline constexpr std::uint8_t kAltEnd = 0x9F;
inline constexpr std::uint8_t kAltDown = 0xA0;
inline constexpr std::uint8_t kAltPageDown = 0xA1;
inline constexpr std::uint8_t kAltInsert = 0xA2;
inline constexpr std::uint8_t kAltDelete = 0xA3;
}  // namespace scan

}  // namespace grixzarn
