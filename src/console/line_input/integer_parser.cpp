#include "console/line_input/integer_parser.h"

#include <array>
#include <limits>

namespace grixzarn {

namespace {

// Before the number a line skips spaces, tabs and line feeds. Inside a decimal number and
// after the number a carriage return is a blank too; before it, one starts the number (so a
// radix number after it is refused).
constexpr bool IsBlankBeforeNumber(char c) { return c == ' ' || c == '\t' || c == '\n'; }
constexpr bool IsBlankInNumber(char c) { return IsBlankBeforeNumber(c) || c == '\r'; }
constexpr bool IsDigit(char c) { return c >= '0' && c <= '9'; }
constexpr char Lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c + 32) : c; }

constexpr int kMaxSignificantDigits = 19;  // 10^19 - 1 still fits in 64 bits unsigned
// An exponent this large already puts any nonzero mantissa far outside every range tested,
// so reading stops growing it there instead of overflowing.
constexpr std::int64_t kExponentCeiling = 100'000;

constexpr std::array<std::uint64_t, 20> kPowersOfTen = [] {
  std::array<std::uint64_t, 20> powers{};
  std::uint64_t power = 1;
  for (auto& p : powers) {
    p = power;
    power *= 10;
  }
  return powers;
}();

// A decimal number exactly as typed: (-1 if negative) * mantissa * 10^exponent, with no
// trailing zeros left in a nonzero mantissa.
struct Decimal {
  bool negative = false;
  std::uint64_t mantissa = 0;
  std::int64_t exponent = 0;

  bool whole() const { return mantissa == 0 || exponent >= 0; }
};

// |mantissa * 10^exponent| rounded to a whole number, halves to the even neighbour;
// nothing when the result exceeds 64 bits.
std::optional<std::uint64_t> RoundedMagnitude(std::uint64_t mantissa, std::int64_t exponent) {
  if (mantissa == 0) return 0;
  if (exponent >= 0) {
    std::uint64_t value = mantissa;
    for (std::int64_t i = 0; i < exponent; ++i) {
      if (value > std::numeric_limits<std::uint64_t>::max() / 10) return std::nullopt;
      value *= 10;
    }
    return value;
  }
  // A mantissa of at most 19 digits times 10^-20 or less stays below one half.
  if (exponent < -kMaxSignificantDigits) return 0;
  const std::uint64_t scale = kPowersOfTen[static_cast<std::size_t>(-exponent)];
  std::uint64_t whole = mantissa / scale;
  const std::uint64_t rest = mantissa % scale;
  const std::uint64_t half = scale / 2;
  if (rest > half || (rest == half && whole % 2 == 1)) ++whole;
  return whole;
}

// True when the rounded value lies in -(limit + 1)..limit.
bool FitsSigned(const Decimal& number, std::uint64_t limit) {
  const auto magnitude = RoundedMagnitude(number.mantissa, number.exponent);
  return magnitude && *magnitude <= limit + (number.negative ? 1 : 0);
}

constexpr std::uint64_t kInt16Limit = 32'767;
constexpr std::uint64_t kInt32Limit = 2'147'483'647;
constexpr std::uint64_t kInt64Limit = 9'223'372'036'854'775'807;
constexpr std::int64_t kCurrencyPlaces = 4;

// Whether the type mark accepts the number.
bool TypeMarkAccepts(char mark, const Decimal& number) {
  switch (mark) {
    case '%':
      return number.whole() && FitsSigned(number, kInt16Limit);
    case '&':
      return number.whole() && FitsSigned(number, kInt32Limit);
    case '@':
      return FitsSigned({number.negative, number.mantissa, number.exponent + kCurrencyPlaces},
                        kInt64Limit);
    default:  // '!', '#' and no mark at all
      return true;
  }
}

constexpr bool IsTypeMark(char c) {
  return c == '%' || c == '&' || c == '!' || c == '#' || c == '@';
}

class LineReader {
 public:
  explicit LineReader(std::string_view line) : line_(line) {}

  bool AtEnd() const { return at_ >= line_.size(); }
  char Peek() const { return AtEnd() ? '\0' : line_[at_]; }
  void Skip(std::size_t count = 1) { at_ += count; }
  void SkipBlanksBeforeNumber() {
    while (!AtEnd() && IsBlankBeforeNumber(Peek())) ++at_;
  }
  void SkipBlanks() {
    while (!AtEnd() && IsBlankInNumber(Peek())) ++at_;
  }

  // The next character of a decimal number, looking through blanks; the blanks are only
  // consumed with the character (TakeThroughBlanks), so what follows the number, such as
  // a type mark, is judged from right after its last character.
  char PeekThroughBlanks() const {
    std::size_t i = at_;
    while (i < line_.size() && IsBlankInNumber(line_[i])) ++i;
    return i < line_.size() ? line_[i] : '\0';
  }
  void TakeThroughBlanks() {
    SkipBlanks();
    Skip();
  }

 private:
  std::string_view line_;
  std::size_t at_ = 0;
};

Decimal ReadDecimal(LineReader& in) {
  Decimal number;
  if (const char sign = in.PeekThroughBlanks(); sign == '+' || sign == '-') {
    number.negative = sign == '-';
    in.TakeThroughBlanks();
  }
  int significant = 0;
  bool after_point = false;
  for (char c = in.PeekThroughBlanks(); IsDigit(c) || (c == '.' && !after_point);
       c = in.PeekThroughBlanks()) {
    in.TakeThroughBlanks();
    if (c == '.') {
      after_point = true;
    } else if (number.mantissa == 0 && c == '0') {
      if (after_point) --number.exponent;  // a leading zero only places the point
    } else if (significant < kMaxSignificantDigits) {
      number.mantissa = number.mantissa * 10 + static_cast<std::uint64_t>(c - '0');
      ++significant;
      if (after_point) --number.exponent;
    } else if (!after_point) {
      ++number.exponent;  // a digit beyond the 19th still counts for the magnitude
    }
  }
  if (const char mark = Lower(in.PeekThroughBlanks()); mark == 'e' || mark == 'd') {
    in.TakeThroughBlanks();
    bool negative_exponent = false;
    if (const char sign = in.PeekThroughBlanks(); sign == '+' || sign == '-') {
      negative_exponent = sign == '-';
      in.TakeThroughBlanks();
    }
    std::int64_t exponent = 0;
    while (IsDigit(in.PeekThroughBlanks())) {
      const char digit = in.PeekThroughBlanks();
      in.TakeThroughBlanks();
      if (exponent < kExponentCeiling) exponent = exponent * 10 + (digit - '0');
    }
    number.exponent += negative_exponent ? -exponent : exponent;
  }
  while (number.mantissa != 0 && number.mantissa % 10 == 0) {
    number.mantissa /= 10;
    ++number.exponent;
  }
  return number;
}

constexpr int DigitValue(char c) {
  if (IsDigit(c)) return c - '0';
  if (const char lower = Lower(c); lower >= 'a' && lower <= 'f') return lower - 'a' + 10;
  return 99;
}

// After "&": "H" and hexadecimal digits, or "O" or nothing and octal digits. The digits
// give a 16-bit pattern; nothing when they do not fit in 16 bits.
std::optional<std::uint32_t> ReadRadixNumber(LineReader& in) {
  int radix = 8;
  if (const char letter = Lower(in.Peek()); letter == 'h') {
    radix = 16;
    in.Skip();
  } else if (letter == 'o') {
    in.Skip();
  }
  constexpr std::uint32_t kCeiling = 0x10000;
  std::uint32_t value = 0;
  for (int digit = DigitValue(in.Peek()); digit < radix; digit = DigitValue(in.Peek())) {
    in.Skip();
    if (value < kCeiling) value = value * static_cast<std::uint32_t>(radix) +
                                  static_cast<std::uint32_t>(digit);
  }
  if (value >= kCeiling) return std::nullopt;
  return value;
}

IntegerParse Refused(ValueError error) { return {std::nullopt, error}; }

// A line fits only when nothing but blanks follows its number.
IntegerParse FitsIfLineEnds(LineReader& in, std::int16_t value) {
  in.SkipBlanks();
  if (!in.AtEnd()) return Refused(ValueError::kNone);
  return {value, ValueError::kNone};
}

IntegerParse ParseRadix(LineReader& in) {
  in.Skip();  // the ampersand
  const auto pattern = ReadRadixNumber(in);
  if (!pattern) return Refused(ValueError::kOverflow);
  // Any type mark accepts a 16-bit whole number.
  if (IsTypeMark(in.Peek())) in.Skip();
  const int value = *pattern >= 0x8000 ? static_cast<int>(*pattern) - 0x10000
                                       : static_cast<int>(*pattern);
  return FitsIfLineEnds(in, static_cast<std::int16_t>(value));
}

IntegerParse ParseDecimal(LineReader& in) {
  const Decimal number = ReadDecimal(in);
  if (const char mark = in.Peek(); IsTypeMark(mark)) {
    in.Skip();
    if (!TypeMarkAccepts(mark, number)) return Refused(ValueError::kTypeMismatch);
  }
  if (!FitsSigned(number, kInt16Limit)) return Refused(ValueError::kOverflow);
  const auto magnitude = static_cast<int>(*RoundedMagnitude(number.mantissa, number.exponent));
  return FitsIfLineEnds(in, static_cast<std::int16_t>(number.negative ? -magnitude : magnitude));
}

}  // namespace

std::string_view ValueErrorMessage(ValueError error) {
  switch (error) {
    case ValueError::kOverflow:
      return "Overflow";
    case ValueError::kTypeMismatch:
      return "Type mismatch";
    case ValueError::kNone:
      break;
  }
  return {};
}

IntegerParse ParseInteger(std::string_view line) {
  LineReader in(line);
  in.SkipBlanksBeforeNumber();
  return in.Peek() == '&' ? ParseRadix(in) : ParseDecimal(in);
}

}  // namespace grixzarn
