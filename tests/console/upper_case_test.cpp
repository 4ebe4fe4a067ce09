#include "console/upper_case.h"

#include <gtest/gtest.h>

namespace grixzarn {
namespace {

TEST(UpperCase, FoldsAsciiLettersAndTheCodePageLetterPairs) {
  const struct {
    std::uint8_t in, out;
  } cases[] = {
      {'a', 'A'}, {'z', 'Z'}, {'A', 'A'}, {'1', '1'}, {'!', '!'},
      {0x84, 0x8E}, {0x8E, 0x8E},  // small and capital a-diaeresis both give the capital
      {0xA6, 'A'},  {0x98, 'Y'},   // capitals that are plain ASCII
      {0xA7, 'O'},  {0xE4, 0xE5},  {0x87, 0x80}, {0x80, 0x80},
      {0x9B, 0x9D}, {0xFF, 0xFF},  {0x00, 0x00}, {0xE1, 0xE1},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(UpperCaseByte(c.in), c.out) << std::hex << int{c.in};
  }
  EXPECT_EQ(UpperCase("q!\xA6x"), "Q!AX");
}

}  // namespace
}  // namespace grixzarn
