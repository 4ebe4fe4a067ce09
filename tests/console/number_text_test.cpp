/*
 * Pins NumberText at zero, small values and both 16-bit limits: a leading space stands in for the
 * missing minus sign.
 */
#include "console/number_text.h"

#include <gtest/gtest.h>

namespace grixzarn {
namespace {

TEST(NumberText, HasSignDigitsAndOneTrailingSpace) {
  const struct {
    std::int16_t number;
    const char* text;
  } cases[] = {
      {0, " 0 "}, {3, " 3 "}, {-3, "-3 "}, {32767, " 32767 "}, {-32768, "-32768 "},
  };
  for (const auto& c : cases) EXPECT_EQ(NumberText(c.number), c.text) << c.number;
}

}  // namespace
}  // namespace grixzarn
