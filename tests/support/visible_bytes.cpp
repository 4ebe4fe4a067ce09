/*
 * Spells bytes out as printable text in one pass, each judged alone.
 */
#include "support/visible_bytes.h"

#include <cstdint>
#include <cstdio>

namespace grixzarn::test_support {

std::string Visible(std::string_view bytes) {
  std::string visible;
  visible.reserve(bytes.size());
  for (const char c : bytes) {
    // Where char is signed, 0x9B would otherwise reach %02X as FFFFFF9B.
    const auto byte = static_cast<std::uint8_t>(c);
    if (byte == 0x1B) {
      visible += "\\e";
    } else if (byte == '\\') {
      // Doubled, so a backslash followed by e reads \\e, unlike ESC.
      visible += "\\\\";
    } else if (byte >= 0x20 && byte < 0x7F) {
      visible += c;
    } else {
      char hex[8];
      std::snprintf(hex, sizeof hex, "\\x%02X", byte);
      visible += hex;
    }
  }
  return visible;
}

}  // namespace grixzarn::test_support
