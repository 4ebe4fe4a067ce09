#include "console/line_input/text_parser.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace grixzarn {
namespace {

TEST(ParseText, TakesOneItemQuotedOrNot) {
  const struct {
    std::string line;
    std::optional<std::string> expected;
  } cases[] = {
      {"  555 1234  ", "555 1234"},
      {"\"555,1234\"", "555,1234"},
      {"555,1234", std::nullopt},
      {",", std::nullopt},
      {"", ""},
      {"   ", ""},
      {"\t\nabc", "abc"},
      {"abc\t", "abc\t"},                  // only spaces are trimmed
      {"\"a\"\r\t", "a"},
      {"\r\"a\"", "\r\"a\""},              // a carriage return is no blank before the text
      {"AbC\x01\x7f", "AbC\x01\x7f"},      // case and control characters stay
      {"ab\"c", "ab\"c"},                  // a quote inside an item is a character
      {"\"abc", "abc"},                    // no closing quote: to the end of the line
      {"\"  ab  ", "  ab  "},
      {"  \"a b\"  ", "a b"},
      {"\"\"", ""},
      {"\"a\" x", std::nullopt},
      {"\"a\",b", std::nullopt},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ParseText(c.line), c.expected) << "line \"" << c.line << "\"";
  }
}

}  // namespace
}  // namespace grixzarn
