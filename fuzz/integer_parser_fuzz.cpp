// Typed lines read as one whole number: a value only for a line that fits, and the same
// answer every time, however the line is padded with blanks.

#include <charconv>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "console/line_input/integer_parser.h"
#include "fuzz_support.h"
#include "support/visible_bytes.h"

namespace {

using grixzarn::IntegerParse;
using grixzarn::ParseInteger;
using grixzarn::ValueError;
using grixzarn::fuzzing::Require;
using grixzarn::test_support::Visible;

// Plain decimal integers ("-123", "0042") have an answer that needs no parser of ours.
bool IsPlainInteger(std::string_view line) {
  if (!line.empty() && (line[0] == '-' || line[0] == '+')) line.remove_prefix(1);
  return !line.empty() && line.size() <= 18 &&
         line.find_first_not_of("0123456789") == std::string_view::npos;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string line(reinterpret_cast<const char*>(data), size);
  const IntegerParse first = ParseInteger(line);
  const std::string shown = Visible(line);

  Require(first == ParseInteger(line), "the same line gives the same answer", shown);
  Require(!first.value || first.error == ValueError::kNone,
          "a line that gives a value has no value error", shown);
  // Leading spaces and trailing blanks count for nothing.
  Require(ParseInteger("  " + line) == first, "leading spaces change nothing", shown);
  if (line.find('"') == std::string::npos) {
    Require(ParseInteger(line + " \t ") == first, "trailing blanks change nothing", shown);
  }

  if (IsPlainInteger(line)) {
    long long expected = 0;
    const std::string_view digits = line[0] == '+' ? std::string_view(line).substr(1) : line;
    std::from_chars(digits.data(), digits.data() + digits.size(), expected);
    if (expected >= INT16_MIN && expected <= INT16_MAX) {
      Require(first.value == static_cast<std::int16_t>(expected),
              "a decimal integer in range reads as itself", shown);
    } else {
      Require(!first.value && first.error == ValueError::kOverflow,
              "a decimal integer out of range overflows", shown);
    }
  }
  // A value refused with kNone was no number at all; appending a digit cannot mend a letter
  // that stands before it, and a second comma-separated item is refused too.
  if (first.value) {
    Require(!ParseInteger(line + ",1").value, "a second item is always refused", shown);
  }
  return 0;
}
