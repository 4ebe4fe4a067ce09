#pragma once
// The escape sequences terminals send for the PC's extended keys, and the key each stands for.

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

#include "console/key_event.h"

namespace grixzarn {

// How a sequence was introduced.
enum class SequenceForm : std::uint8_t {
  kCsi,            // ESC [ parameters final
  kSs3,            // ESC O parameters final
  kLinuxFunction,  // ESC [ [ final: the Linux console's F1..F5
};

// One escape sequence read through its final byte, its parameters parsed.
struct EscapeSequence {
  static constexpr std::size_t kMaxParameters = 2;        // a key number and a modifier
  static constexpr std::uint16_t kParameterLimit = 9999;  // larger values saturate

  SequenceForm form = SequenceForm::kCsi;
  std::array<std::uint16_t, kMaxParameters> parameters{};
  std::uint8_t parameter_count = 0;
  // Private markers, sub-parameters, intermediate bytes or too many parameters: a sequence
  // that is no key of ours, read only to be dropped.
  bool foreign = false;
  std::uint8_t final = 0;
  // Preceded by a second ESC, as rxvt sends Alt with a cursor or function key.
  bool escape_prefixed = false;

  // Takes a parameter byte (0x30..0x3F).
  void AddParameterByte(std::uint8_t byte);
};

// A key's string as the terminal's terminfo entry lists it, and the PC key it stands for.
struct KeyString {
  std::string bytes;
  KeyEvent key;
  friend bool operator==(const KeyString&, const KeyString&) = default;
};

// The PC key a sequence stands for; nullopt when it stands for none of ours.
std::optional<KeyEvent> KeyForSequence(const EscapeSequence& sequence);

// A cursor position report, CSI r ; c R: the answer to a position request (DSR 6).
bool IsPositionReport(const EscapeSequence& sequence);

// The key that ESC followed by this byte stands for: Alt with a letter or a digit row key
// (either case), or Shift-Tab for ESC Tab (what the Linux console sends for it); nullopt for
// any other byte.
std::optional<KeyEvent> KeyAfterEscape(std::uint8_t byte);

}  // namespace grixzarn
