#pragma once
// The terminal's current colours and the SGR sequence that changes them.

#include <cstdint>
#include <optional>
#include <string>

namespace grixzarn {

// Colours as PC colour numbers 0..15.
struct Pen {
  std::uint8_t foreground = 7;
  std::uint8_t background = 0;
  friend bool operator==(const Pen&, const Pen&) = default;
};

// Appends one SGR that takes the terminal from `from` to `to`, holding only the colours that
// differ; nothing when none does. An unknown `from` (another program may have left bold,
// underline or reverse video on) gets a reset followed by both colours.
void AppendPenChange(const std::optional<Pen>& from, const Pen& to, std::string& out);

// Bytes AppendPenChange would send.
int PenChangeSize(const std::optional<Pen>& from, const Pen& to);

}  // namespace grixzarn
