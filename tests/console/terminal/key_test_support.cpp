/*
 * Lets gtest print a KeyEvent as its kind and hex code: "ordinary 0x61" for 'a'.
 */
#include "key_test_support.h"

#include <cstdio>

namespace grixzarn {

void PrintTo(const KeyEvent& key, std::ostream* out) {
  char text[32];
  std::snprintf(text, sizeof text, "%s 0x%02X", key.extended() ? "extended" : "ordinary",
                key.extended() ? key.scan : key.character);
  *out << text;
}

}  // namespace grixzarn
