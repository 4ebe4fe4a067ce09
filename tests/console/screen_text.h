#pragma once
// Reads a TextScreen back as text, for readable test failures.

#include <string>

#include "console/text_screen.h"

namespace grixzarn::test_support {

// The glyph bytes of one row, trailing blanks removed.
inline std::string RowText(const TextScreen& screen, int row) {
  std::string text;
  for (int column = 1; column <= screen.columns(); ++column) {
    text += static_cast<char>(screen.frame().At(row, column).glyph);
  }
  text.erase(text.find_last_not_of(' ') + 1);
  return text;
}

}  // namespace grixzarn::test_support
