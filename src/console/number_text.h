#pragma once

#include <cstdint>
#include <string>

namespace grixzarn {

// A sign character (space or minus), the digits, one space: 3 gives " 3 ", -32768 "-32768 ".
std::string NumberText(std::int16_t number);

}  // namespace grixzarn
