#pragma once
// PC text colours as the colour parameters of SGR (ECMA-48 8.3.117, with the bright sets
// 90..97 and 100..107 of the xterm control-sequence document).

#include <array>
#include <cstdint>

namespace grixzarn {

// The PC orders its colour bits blue 1, green 2, red 4; ECMA-48 orders them red 1, green 2,
// blue 4. Bit 3 is intensity on both sides and picks the bright set.
inline constexpr std::array<std::uint8_t, 8> kAnsiColourOfPcColour{
    0,  // black
    4,  // blue
    2,  // green
    6,  // cyan
    1,  // red
    5,  // magenta
    3,  // brown (ANSI yellow)
    7,  // light grey (ANSI white)
};
inline constexpr int kPcIntensityBit = 8;

constexpr bool SwapsRedAndBlue(int pc, int ansi) {
  return ansi == (((pc & 1) << 2) | (pc & 2) | ((pc & 4) >> 2));
}
static_assert([] {
  for (int pc = 0; pc < 8; ++pc) {
    if (!SwapsRedAndBlue(pc, kAnsiColourOfPcColour[static_cast<std::size_t>(pc)])) return false;
  }
  return true;
}());

// SGR parameter that selects a PC colour (0..15) as the foreground: 30..37 or 90..97.
constexpr int SgrForegroundOf(int pc_colour) {
  const int ansi = kAnsiColourOfPcColour[static_cast<std::size_t>(pc_colour & 7)];
  return ((pc_colour & kPcIntensityBit) != 0 ? 90 : 30) + ansi;
}

// SGR parameter that selects a PC colour (0..15) as the background: 40..47 or 100..107. PC
// black is 40, an explicit black, never the terminal's default background.
constexpr int SgrBackgroundOf(int pc_colour) {
  const int ansi = kAnsiColourOfPcColour[static_cast<std::size_t>(pc_colour & 7)];
  return ((pc_colour & kPcIntensityBit) != 0 ? 100 : 40) + ansi;
}

}  // namespace grixzarn
