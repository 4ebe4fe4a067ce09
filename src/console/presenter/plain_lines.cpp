/*
 * Maps text byte by byte through the glyph table, keeping line breaks and tabs; one byte may
 * become several.
 */
#include "console/presenter/plain_lines.h"

namespace grixzarn {

std::string PlainLines::Of(std::string_view bytes) const {
  std::string out;
  out.reserve(bytes.size());
  for (const char byte : bytes) {
    if (byte == '\r' || byte == '\n' || byte == '\t') {
      out += byte;
    } else {
      out += glyphs_.BytesOf(static_cast<std::uint8_t>(byte));
    }
  }
  return out;
}

}  // namespace grixzarn
