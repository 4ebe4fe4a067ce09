#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace grixzarn {

// The capital of a byte: a-z, and the code page 437 letters of the PC's own upper-casing
// table (so 0x84 gives 0x8E, and 0xA6 gives 'A').
std::uint8_t UpperCaseByte(std::uint8_t byte);

// A new text of the same length with every byte upper-cased.
std::string UpperCase(std::string_view text);

}  // namespace grixzarn
