/*
 * Tests ParseInteger with tables of input lines and the result expected for each. A result has one
 * of three forms: a 16-bit value, a value error, or neither, which asks for the line again. The
 * tables go through ExpectAll, and PrintTo words a result when a comparison fails.
 */
#include "console/line_input/integer_parser.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>

namespace grixzarn {

// GoogleTest finds this through the namespace of its argument, so it has to stay outside the
// unnamed namespace below.
void PrintTo(const IntegerParse& parse, std::ostream* out) {
  if (parse.value) {
    *out << "value " << *parse.value;
  } else if (parse.error == ValueError::kNone) {
    *out << "Redo from start";
  } else {
    *out << ValueErrorMessage(parse.error) << ", Redo from start";
  }
}

namespace {

// The cast is needed because braces do not allow narrowing; the argument must itself lie in -32768
// to 32767.
IntegerParse Value(int value) { return {static_cast<std::int16_t>(value), ValueError::kNone}; }
const IntegerParse kRedo{std::nullopt, ValueError::kNone};
const IntegerParse kOverflow{std::nullopt, ValueError::kOverflow};
const IntegerParse kTypeMismatch{std::nullopt, ValueError::kTypeMismatch};

struct Case {
  std::string line;
  IntegerParse expected;
};

// Adding the line to the message matters, as a failure is reported at this one place for all
// tables.
void ExpectAll(const std::vector<Case>& cases) {
  for (const auto& c : cases) {
    EXPECT_EQ(ParseInteger(c.line), c.expected) << "line \"" << c.line << "\"";
  }
}

// Blanks vanish even inside the number, so "1 E 2" is 1E2, or 100. "1E-2" is 0.01 and rounds to 0.
TEST(ParseInteger, ReadsDecimalsWithBlanksIgnoredAnywhere) {
  ExpectAll({
      {"  12  ", Value(12)},
      {"1 2", Value(12)},
      {"- 5", Value(-5)},
      {"+5", Value(5)},
      {"\t\n7", Value(7)},
      {"1\t2\r3\n4", Value(1234)},
      {"1 E 2", Value(100)},
      {"1E2", Value(100)},
      {"1e+2", Value(100)},
      {"1D2", Value(100)},
      {"1E-2", Value(0)},
      {"000000000000000000000000012", Value(12)},  // leading zeros are not significant
      {"32767", Value(32767)},
      {"-32768", Value(-32768)},
      {"-0", Value(0)},
  });
}

TEST(ParseInteger, ReadsAnEmptyOrPartialNumberAsZero) {
  ExpectAll({
      {"", Value(0)},
      {"   ", Value(0)},
      {"-", Value(0)},
      {".", Value(0)},
      {"E5", Value(0)},
      {"0E99999", Value(0)},
      {"%", Value(0)},
  });
}

// Rounding comes first: 32767.5 lies between 32767 and 32768, goes to the even 32768 and only then
// overflows, while 32766.5 goes down to 32766.
TEST(ParseInteger, RoundsHalvesToEvenThenChecksTheRange) {
  ExpectAll({
      {"2.5", Value(2)},
      {"3.5", Value(4)},
      {"-2.5", Value(-2)},
      {"0.5", Value(0)},
      {"1.5", Value(2)},
      {"2.51", Value(3)},
      {"32767.4", Value(32767)},
      {"32767.49999999999999999999", Value(32767)},
      {"32766.5", Value(32766)},
      {"32767.5", kOverflow},
      {"-32768.5", Value(-32768)},  // rounds to the even -32768
      {"-32768.6", kOverflow},
      {"32768", kOverflow},
      {"-32769", kOverflow},
      {"1E10", kOverflow},
      {"1E99999999999999999999", kOverflow},
      {"1E-99999999999999999999", Value(0)},
      {"12345678901234567890123456789", kOverflow},
  });
}

// In the last case 19 of the 20 digits are kept and the dropped one raises the exponent by one:
// 1234567890123456789E-15 is 1234.57 and rounds to 1235. Were it not counted, the result would be
// 123.
TEST(ParseInteger, UsesAtMostNineteenSignificantDigits) {
  ExpectAll({
      {"0.5000000000000000001", Value(1)},    // 19 digits: just above one half
      {"0.50000000000000000001", Value(0)},   // the 20th digit is dropped: exactly one half
      {"1.50000000000000000001", Value(2)},
      {"12345678901234567890E-16", Value(1235)},  // a dropped digit still counts for size
  });
}

// Values up to 16 bits are taken as two's complement: &HFFFF is 65535, which reads as -1, and
// &H10000 needs a 17th bit. An & without a letter means octal, so "&8" has no valid digit. Unlike
// in decimals, a blank between the digits is refused.
TEST(ParseInteger, ReadsHexadecimalAndOctalAsSixteenBitPatterns) {
  ExpectAll({
      {"&HFFFF", Value(-1)},
      {"&H8000", Value(-32768)},
      {"&H7FFF", Value(32767)},
      {"  &h1f  ", Value(31)},
      {"&H10000", kOverflow},
      {"&H0000000000000000FF", Value(255)},
      {"&O17", Value(15)},
      {"&o17", Value(15)},
      {"&17", Value(15)},
      {"&177777", Value(-1)},
      {"&200000", kOverflow},
      {"&", Value(0)},
      {"&H", Value(0)},
      {"&HFF%", Value(255)},
      {"&HG", kRedo},
      {"&8", kRedo},
      {"&H F", kRedo},
      {" \t\n&H10\r\n ", Value(16)},
      {"\r&H10", kRedo},  // a carriage return is no blank before the number
  });
}

// Two checks in turn: the number must first fit the type its mark names, else it is a type
// mismatch, and then 16 bits, else it overflows. So 2147483647& passes the first and fails the
// second, while 2147483648& already fails the first.
TEST(ParseInteger, ChecksTypeMarks) {
  ExpectAll({
      {"40000%", kTypeMismatch},
      {"2.5%", kTypeMismatch},
      {"32767%", Value(32767)},
      {"-32768%", Value(-32768)},
      {"2.5!", Value(2)},
      {"2.5#", Value(2)},
      {"1E10#", kOverflow},
      {"40000&", kOverflow},  // a long integer, but not a 16-bit one
      {"2.5&", kTypeMismatch},
      {"2147483647&", kOverflow},
      {"2147483648&", kTypeMismatch},
      {"-2147483648&", kOverflow},
      {"2.5@", Value(2)},
      {"1E14@", kOverflow},
      {"1E15@", kTypeMismatch},
      {"922337203685477.5807@", kOverflow},  // the largest currency amount
      {"922337203685477.5808@", kTypeMismatch},
      {"-922337203685477.5808@", kOverflow},
      {"12 %", kRedo},  // a type mark follows the number directly
  });
}

// A valid number at the start does not save the line: "12abc" asks again instead of giving 12.
TEST(ParseInteger, RefusesAnythingButOneNumber) {
  ExpectAll({
      {"12abc", kRedo},
      {"1,2", kRedo},
      {"abc", kRedo},
      {"\"12\"", kRedo},
      {"1.2.3", kRedo},
      {"--5", kRedo},
      {"12%%", kRedo},
      {"32768abc", kOverflow},  // the value is judged before what follows it
  });
}

TEST(ValueErrorMessage, NamesTheValueErrors) {
  EXPECT_EQ(ValueErrorMessage(ValueError::kOverflow), "Overflow");
  EXPECT_EQ(ValueErrorMessage(ValueError::kTypeMismatch), "Type mismatch");
  // PrintTo tests for kNone itself, so this empty text never ends up before its comma.
  EXPECT_EQ(ValueErrorMessage(ValueError::kNone), "");
}

}  // namespace
}  // namespace grixzarn
