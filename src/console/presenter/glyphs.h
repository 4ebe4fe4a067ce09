#pragma once
// What each code page 437 byte sends to the terminal in its character set, and which cells
// therefore look alike there.

#include <array>
#include <cstdint>
#include <string_view>

#include "console/screen_frame.h"
#include "console/terminal_traits.h"

namespace grixzarn {

class GlyphTable {
 public:
  // kUtf8: the UTF-8 of the glyph's Unicode character. kCp437: the byte itself, except the
  // bytes a terminal would act on (C0, DEL and the C1 range 0x80..0x9F, which terminals that
  // honour 8-bit controls read as CSI, OSC and so on), which get their ASCII stand-ins.
  // kAscii: the ASCII stand-in. Never a control byte.
  explicit GlyphTable(Charset charset);

  std::string_view BytesOf(std::uint8_t glyph) const {
    return {bytes_[glyph].data(), sizes_[glyph]};
  }
  // The same for every glyph that sends the same bytes.
  std::uint8_t LookOf(std::uint8_t glyph) const { return look_[glyph]; }
  // A blank shows only its background.
  bool IsBlank(std::uint8_t glyph) const { return look_[glyph] == look_[0x20]; }
  // Cells that the terminal shows alike: the same bytes, the same background, and the same
  // foreground unless they are blank.
  bool LookAlike(const Cell& a, const Cell& b) const {
    if (look_[a.glyph] != look_[b.glyph]) return false;
    if (BackgroundOf(a.attribute) != BackgroundOf(b.attribute)) return false;
    return ForegroundOf(a.attribute) == ForegroundOf(b.attribute) || IsBlank(a.glyph);
  }

 private:
  std::array<std::array<char, 4>, 256> bytes_{};
  std::array<std::uint8_t, 256> sizes_{};
  // The first byte whose glyph sends the same bytes.
  std::array<std::uint8_t, 256> look_{};
};

}  // namespace grixzarn
