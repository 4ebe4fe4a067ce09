#include "console/number_text.h"

#include <cstdlib>

namespace grixzarn {

std::string NumberText(std::int16_t number) {
  // Work in int so that -32768 has a magnitude.
  const int value = number;
  std::string text(1, value < 0 ? '-' : ' ');
  text += std::to_string(std::abs(value));
  text += ' ';
  return text;
}

}  // namespace grixzarn
