/*
 * Works out once, for one character set, what bytes each glyph sends and which glyphs send the
 * same, so that drawing and comparing cells later need only table lookups.
 */
#include "console/presenter/glyphs.h"

#include <string>

#include "console/code_page_437.h"

namespace grixzarn {

namespace {

bool TerminalActsOn(std::uint8_t byte) { return byte < 0x20 || (byte >= 0x7F && byte < 0xA0); }

std::string TerminalBytes(Charset charset, std::uint8_t glyph) {
  std::string bytes;
  switch (charset) {
    case Charset::kUtf8:
      AppendUtf8(bytes, Cp437ToUnicode(glyph));
      break;
    case Charset::kCp437:
      bytes += TerminalActsOn(glyph) ? Cp437ToAscii(glyph) : static_cast<char>(glyph);
      break;
    case Charset::kAscii:
      bytes += Cp437ToAscii(glyph);
      break;
  }
  return bytes;
}

}  // namespace

GlyphTable::GlyphTable(Charset charset) {
  std::array<std::string, 256> all;
  for (std::size_t glyph = 0; glyph < 256; ++glyph) {
    all[glyph] = TerminalBytes(charset, static_cast<std::uint8_t>(glyph));
    // Four bytes hold any UTF-8 character, so nothing is cut off and the size below matches the
    // copy.
    all[glyph].copy(bytes_[glyph].data(), bytes_[glyph].size());
    sizes_[glyph] = static_cast<std::uint8_t>(all[glyph].size());
    // The search stops at the glyph itself at the latest, whose entry was just filled.
    std::size_t first = 0;
    while (all[first] != all[glyph]) ++first;
    look_[glyph] = static_cast<std::uint8_t>(first);
  }
}

}  // namespace grixzarn
