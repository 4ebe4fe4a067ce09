#pragma once
// A text field of fixed width, as stored in the settings record.

#include <algorithm>
#include <array>
#include <cstddef>
#include <string_view>

namespace grixzarn {

template <std::size_t Width>
class FixedText {
 public:
  // Copies at most Width bytes and pads the rest with spaces: "2400" becomes "2400 ".
  FixedText& operator=(std::string_view text) {
    const std::size_t n = std::min(text.size(), Width);
    std::copy_n(text.begin(), n, bytes_.begin());
    std::fill(bytes_.begin() + static_cast<std::ptrdiff_t>(n), bytes_.end(), ' ');
    return *this;
  }

  // All Width bytes, trailing spaces and zero bytes included.
  std::string_view view() const { return {bytes_.data(), Width}; }
  char* data() { return bytes_.data(); }
  const char* data() const { return bytes_.data(); }

  // Exact comparison: same length, same bytes.
  friend bool operator==(const FixedText& field, std::string_view text) {
    return field.view() == text;
  }
  friend bool operator==(const FixedText&, const FixedText&) = default;

 private:
  std::array<char, Width> bytes_{};  // a record never saved holds zero bytes
};

// "ON " or "OFF"; any other content counts as neither.
using OnOffText = FixedText<3>;
inline constexpr std::string_view kOn = "ON ";
inline constexpr std::string_view kOff = "OFF";

}  // namespace grixzarn
