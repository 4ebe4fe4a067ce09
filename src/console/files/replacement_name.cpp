/*
 * Builds the names of new files and recognises them again in a directory listing. The builder
 * joins stem, creator, dash, hexadecimal part and suffix; the recogniser strips stem and suffix,
 * then checks what is left strictly, so that a stranger's file is not taken for a leftover. A
 * change to the layout must be made in both.
 */
#include "console/files/replacement_name.h"

#include <charconv>

namespace grixzarn {

namespace {

constexpr std::string_view kSuffix = ".new";
constexpr std::size_t kUniqueDigits = 16;  // the unique part in hexadecimal
constexpr std::size_t kMostNumberedDigits = 3;  // earlier versions counted up to 100
// No system gives a process a number above 32 bits (Windows the most, a DWORD).
constexpr ProcessNumber kLargestProcessNumber = 0xFFFFFFFF;

std::string Stem(std::string_view base_name) {
  std::string stem = ".";
  stem.append(base_name).append(".");
  return stem;
}

bool AllOf(std::string_view text, std::string_view digits) {
  // Empty text must fail here: OurNumber reads text[0] after this check.
  return !text.empty() && text.find_first_not_of(digits) == std::string_view::npos;
}

// A number as this program writes one: decimal digits with no leading zero.
bool OurNumber(std::string_view text) {
  return AllOf(text, "0123456789") && (text.size() == 1 || text[0] != '0');
}

}  // namespace

std::string ReplacementName(std::string_view base_name, ProcessNumber creator,
                            std::uint64_t unique) {
  char hex[kUniqueDigits + 1] = {};
  for (std::size_t i = 0; i < kUniqueDigits; ++i) {
    // The lowest four bits go last, so 0x1F gives fourteen zeros and "1f"; the reader relies on
    // this fixed width.
    hex[kUniqueDigits - 1 - i] = "0123456789abcdef"[(unique >> (4 * i)) & 0xF];
  }
  std::string name = Stem(base_name);
  name.append(std::to_string(creator)).append("-").append(hex).append(kSuffix);
  return name;
}

std::optional<ProcessNumber> ReplacementCreator(std::string_view base_name,
                                               std::string_view entry) {
  const std::string stem = Stem(base_name);
  // The size test keeps one dot from serving both stem and suffix: for "a", ".a.new" passes the
  // first two tests but has 6 characters, not 3 + 4, and the subtraction below would wrap.
  if (!entry.starts_with(stem) || !entry.ends_with(kSuffix) ||
      entry.size() < stem.size() + kSuffix.size()) {
    return std::nullopt;
  }
  const std::string_view middle =
      entry.substr(stem.size(), entry.size() - stem.size() - kSuffix.size());
  const auto dash = middle.find('-');
  if (dash == std::string_view::npos) {
    if (!OurNumber(middle) || middle.size() > kMostNumberedDigits) return std::nullopt;
    return ProcessNumber{0};
  }
  const std::string_view creator = middle.substr(0, dash);
  const std::string_view unique = middle.substr(dash + 1);
  if (!OurNumber(creator) || unique.size() != kUniqueDigits ||
      !AllOf(unique, "0123456789abcdef")) {
    return std::nullopt;
  }
  ProcessNumber pid = 0;
  const auto [end, error] = std::from_chars(creator.data(), creator.data() + creator.size(), pid);
  // Too many digits for the type come back as an error; 0 is refused because it stands for
  // numbered names.
  if (error != std::errc() || end != creator.data() + creator.size() || pid <= 0 ||
      pid > kLargestProcessNumber) {
    return std::nullopt;
  }
  return pid;
}

}  // namespace grixzarn
