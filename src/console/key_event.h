#pragma once
// A key as the PC keyboard reports it: a character byte and, for extended keys, a scan code.

#include <cstdint>

namespace grixzarn {

struct KeyEvent {
  std::uint8_t character = 0;  // the byte ReadKey gives; 0 for every extended key
  std::uint8_t scan = 0;       // scan code of an extended key; 0 for ordinary keys

  bool extended() const { return character == 0; }
  // Ctrl-Break arrives as character 0 with scan code 0, as from the PC keyboard services.
  bool is_break() const { return character == 0 && scan == 0; }
  friend bool operator==(const KeyEvent&, const KeyEvent&) = default;
};

constexpr KeyEvent Ordinary(std::uint8_t character) { return {character, 0}; }
constexpr KeyEvent Extended(std::uint8_t scan) { return {0, scan}; }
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
}  // namespace scan

}  // namespace grixzarn
