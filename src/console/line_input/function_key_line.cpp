/*
 * Builds the row of key numbers as text and paints it on or off the console's last row; the
 * destructor goes through the same toggle.
 */
#include "console/line_input/function_key_line.h"

#include <algorithm>

namespace grixzarn {

namespace {
constexpr int kKeyCount = 10;
}  // namespace

std::string FunctionKeyLineText(int columns) {
  const int width = std::max(columns, 0);
  const int slot = width / kKeyCount;
  std::string text(static_cast<std::size_t>(width), ' ');
  for (int key = 1; key <= kKeyCount; ++key) {
    const std::string number = std::to_string(key);
    const auto at = static_cast<std::size_t>((key - 1) * slot);
    // At 80 columns the 10 starts at offset 72; at 10 columns it would start at 9 and not fit, so
    // it is left out.
    if (at + number.size() <= text.size()) {
      std::copy(number.begin(), number.end(), text.begin() + static_cast<std::ptrdiff_t>(at));
    }
  }
  return text;
}

FunctionKeyLine::~FunctionKeyLine() {
  if (shown_) Toggle();
}

void FunctionKeyLine::Toggle() {
  shown_ = !shown_;
  console_.PaintLastRow(shown_ ? FunctionKeyLineText(console_.columns()) : std::string());
}

}  // namespace grixzarn
