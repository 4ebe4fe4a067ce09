#include "key_test_support.h"

#include <cstdio>

namespace grixzarn {

void PrintTo(const KeyEvent& key, std::ostream* out) {
  char text[32];
  std::snprintf(text, sizeof text, "%s 0x%02X", key.extended() ? "extended" : "ordinary",
                key.extended() ? key.scan : key.character);
  *out << text;
}

namespace test_support {

std::string Visible(std::string_view bytes) {
  std::string visible;
  for (const char c : bytes) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte == 0x1B) {
      visible += "\\e";
    } else if (byte < 0x20 || byte >= 0x7F) {
      char hex[8];
      std::snprintf(hex, sizeof hex, "\\x%02x", byte);
      visible += hex;
    } else {
      visible += c;
    }
  }
  return visible;
}

}  // namespace test_support
}  // namespace grixzarn
