// Typed lines read as one text: the value is always part of the line as typed, and the same
// answer comes every time.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "console/line_input/text_parser.h"
#include "fuzz_support.h"
#include "support/visible_bytes.h"

using grixzarn::ParseText;
using grixzarn::fuzzing::Require;
using grixzarn::test_support::Visible;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string line(reinterpret_cast<const char*>(data), size);
  const std::optional<std::string> first = ParseText(line);
  const std::string shown = Visible(line);

  Require(first == ParseText(line), "the same line gives the same answer", shown);
  Require(ParseText(" \t\n" + line) == first, "leading blanks change nothing", shown);

  const bool quoted = line.find('"') != std::string::npos;
  if (!quoted) {
    // Without quotes a line is one item exactly when it has no comma.
    const bool has_comma = line.find(',') != std::string::npos;
    Require(first.has_value() == !has_comma, "an unquoted line is refused only for a comma",
            shown);
  }
  if (first) {
    Require(first->size() <= line.size(), "the value is no longer than the line", shown);
    Require(line.find(*first) != std::string::npos, "the value stands in the line as typed",
            shown);
    // Quoting the value gives it back exactly, whatever it holds besides a quote.
    if (first->find('"') == std::string::npos) {
      Require(ParseText("\"" + *first + "\"") == first, "a quoted value reads as itself",
              shown);
    }
  }
  return 0;
}
