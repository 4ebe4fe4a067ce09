#pragma once
// A typed line read as one 16-bit whole number, by the rules of numeric line input.

#include <cstdint>
#include <optional>
#include <string_view>

namespace grixzarn {

// Why a number that was read does not fit; shown before "Redo from start".
enum class ValueError : std::uint8_t { kNone, kOverflow, kTypeMismatch };

// "Overflow", "Type mismatch", or empty for kNone.
std::string_view ValueErrorMessage(ValueError error);

// The value when the line fits. Otherwise the line is refused: with a value error when a
// number was read but does not fit, or with kNone when the line is not one number at all
// (a letter, a second item, a quote).
struct IntegerParse {
  std::optional<std::int16_t> value;
  ValueError error = ValueError::kNone;
  friend bool operator==(const IntegerParse&, const IntegerParse&) = default;
};

// Leading blanks are skipped. "&H1F" is hexadecimal, "&O17" and "&17" octal, each taken as
// 16-bit two's complement ("&HFFFF" is -1). Anything else is a decimal number in which
// blanks count for nothing ("1 2" is 12, "- 5" is -5): sign, digits, point, digits, exponent
// "E" or "D" with sign and digits, every part optional ("" and "-" are 0), at most 19
// significant digits. A type mark may follow directly: "%" and "&" demand a whole number
// in 16 or 32 bits, "@" a currency amount (4 decimal places in a signed 64-bit integer),
// "!" and "#" demand nothing (else "Type mismatch"). The value is rounded halves to even
// and must lie in -32768..32767 (else "Overflow"); only blanks may follow it.
IntegerParse ParseInteger(std::string_view line);

}  // namespace grixzarn
