#pragma once
// The terminal's current colours and the SGR sequence that changes them.

#include <cstdint>
#include <optional>
#include <string>

#include "console/terminal_traits.h"

namespace grixzarn {

// Colours as PC colour numbers 0..15, as far as the terminal can show them (see
// ReducedAttribute): on a terminal of eight colours the foreground's bright half is bold.
struct Pen {
  std::uint8_t foreground = 7;
  std::uint8_t background = 0;
  friend bool operator==(const Pen&, const Pen&) = default;
};

// Appends one SGR that takes the terminal from `from` to `to`, holding only what differs;
// nothing when nothing does. An unknown `from` (another program may have left bold,
// underline or reverse video on) gets a reset followed by both colours; without colours, the
// reset alone. On eight colours, bold (1) or normal intensity (22) comes with the foreground
// where its brightness changes.
void AppendPenChange(const std::optional<Pen>& from, const Pen& to, ColourDepth depth,
                     std::string& out);

// The attribute a terminal of this depth shows for a PC attribute: without colours, light grey
// on black for all; with eight, the background's bright half as its dark one (nothing can
// show it); with sixteen, the attribute itself.
std::uint8_t ReducedAttribute(std::uint8_t attribute, ColourDepth depth);

}  // namespace grixzarn
