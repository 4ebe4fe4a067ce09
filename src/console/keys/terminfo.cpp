#include "console/keys/terminfo.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <map>
#include <set>

namespace grixzarn {

namespace {

// Layout of a compiled entry, from term(5): a header of six little-endian 16-bit counts, the
// names, one byte per boolean, a pad byte to an even offset, the numbers (16 or 32 bits each
// by the magic), 16-bit offsets into the string table, the string table. The extended section
// may follow, after another pad byte: a header of five counts, booleans, a pad byte, numbers,
// value offsets, name offsets, and one table holding the values and then the names. Negative
// counts and offsets beyond their table mark a damaged file; -1 and -2 as values mean absent
// and cancelled.
constexpr int kMagicLegacy = 0432;      // 16-bit numbers
constexpr int kMagicNumbers32 = 01036;  // 32-bit numbers
constexpr std::size_t kExtendedHeaderSize = 10;

// The capabilities this program uses, and no others: the standard ones with their places
// in the standard order of the compiled format, the extended ones by name.
struct StandardCapability {
  std::string_view name;
  std::size_t index;
};

constexpr StandardCapability kStandardFlags[] = {{"bce", 28}, {"am", 1}, {"xenl", 4}};

constexpr StandardCapability kStandardNumbers[] = {{"colors", 13}};

constexpr StandardCapability kStandardStrings[] = {
    {"csr", 3},    {"cup", 10},   {"kdch1", 59}, {"kcud1", 61}, {"kf1", 66},  {"kf10", 67},
    {"kf2", 68},   {"kf3", 69},   {"kf4", 70},   {"kf5", 71},   {"kf6", 72},  {"kf7", 73},
    {"kf8", 74},   {"kf9", 75},   {"khome", 76}, {"kich1", 77}, {"kcub1", 79}, {"knp", 81},
    {"kpp", 82},   {"kcuf1", 83}, {"kcuu1", 87}, {"rmkx", 88},  {"smkx", 89}, {"kend", 164},
    {"kf11", 216}, {"kf12", 217},
    {"el", 6},     {"ed", 7},     {"hpa", 8},    {"civis", 13}, {"cnorm", 16}, {"ech", 37},
    {"dl", 106},   {"indn", 109}, {"il", 110},   {"rin", 113},  {"u7", 294},
};

constexpr std::string_view kExtendedStrings[] = {"Ss", "kUP5", "kDN5", "kLFT5", "kRIT5", "kEND5",
                                                 "Se"};

bool IsExtendedStringUsed(std::string_view name) {
  return std::find(std::begin(kExtendedStrings), std::end(kExtendedStrings), name) !=
         std::end(kExtendedStrings);
}

// Bounds-checked little-endian reading over the bytes of one file. Any read past the end or
// any negative count marks it failed, and every later read fails too.
class Reader {
 public:
  explicit Reader(std::string_view bytes) : bytes_(bytes) {}

  bool failed() const { return failed_; }
  std::size_t remaining() const { return failed_ ? 0 : bytes_.size() - offset_; }

  int Short() { return Take(2); }
  int Number(std::size_t width) { return Take(width); }
  // A count or a size: a short that must not be negative.
  std::size_t Count() {
    const int value = Short();
    if (value < 0) failed_ = true;
    return failed_ ? 0 : static_cast<std::size_t>(value);
  }
  std::string_view Bytes(std::size_t size) {
    if (failed_ || size > remaining()) {
      failed_ = true;
      return {};
    }
    const std::string_view taken = bytes_.substr(offset_, size);
    offset_ += size;
    return taken;
  }
  void Fail() { failed_ = true; }
  void AlignToEven() {
    if (offset_ % 2 != 0) Bytes(1);
  }

 private:
  // A little-endian signed integer of 2 or 4 bytes.
  int Take(std::size_t width) {
    const std::string_view raw = Bytes(width);
    if (failed_) return 0;
    std::uint32_t value = 0;
    for (std::size_t i = width; i-- > 0;) {
      value = (value << 8) | static_cast<std::uint8_t>(raw[i]);
    }
    if (width == 2) return static_cast<std::int16_t>(value);
    return static_cast<std::int32_t>(value);
  }

  std::string_view bytes_;
  std::size_t offset_ = 0;
  bool failed_ = false;
};

// The NUL-terminated string at an offset of a table; nullopt when it is not wholly inside.
std::optional<std::string> TableString(std::string_view table, std::size_t offset) {
  if (offset >= table.size()) return std::nullopt;
  const std::size_t end = table.find('\0', offset);
  if (end == std::string_view::npos) return std::nullopt;
  return std::string(table.substr(offset, end - offset));
}

struct Section {
  std::string_view flags;
  std::vector<int> numbers;
  std::vector<int> string_offsets;
};

constexpr char kCancelledFlag = '\xFE';  // -2 as a byte
constexpr int kCancelled = -2;           // the most negative legal value

// Booleans, pad, numbers and string offsets, as both the standard and the extended part lay
// them out. Values other than those term(5) allows mark the reader failed.
Section ReadSection(Reader& in, std::size_t flag_count, std::size_t number_count,
                    std::size_t string_count, std::size_t number_width) {
  Section section;
  section.flags = in.Bytes(flag_count);
  for (const char flag : section.flags) {
    if (flag != 0 && flag != 1 && flag != kCancelledFlag) in.Fail();
  }
  in.AlignToEven();
  for (std::size_t i = 0; i < number_count && !in.failed(); ++i) {
    section.numbers.push_back(in.Number(number_width));
    if (section.numbers.back() < kCancelled) in.Fail();
  }
  for (std::size_t i = 0; i < string_count && !in.failed(); ++i) {
    section.string_offsets.push_back(in.Short());
    if (section.string_offsets.back() < kCancelled) in.Fail();
  }
  return section;
}

// The values the offsets point to (nullopt for absent and cancelled ones); nullopt as a whole
// when an offset leads outside the table.
std::optional<std::vector<std::optional<std::string>>> ReadStrings(
    const std::vector<int>& offsets, std::string_view table) {
  std::vector<std::optional<std::string>> values;
  for (const int offset : offsets) {
    if (offset < 0) {
      values.emplace_back();
      continue;
    }
    auto value = TableString(table, static_cast<std::size_t>(offset));
    if (!value) return std::nullopt;
    values.push_back(std::move(value));
  }
  return values;
}

bool IsSet(std::string_view flags, std::size_t index) {
  return index < flags.size() && flags[index] == 1;
}

// The header's counts after the names size.
struct StandardCounts {
  std::size_t flags, numbers, strings, table_size;
};

struct Capabilities {
  std::set<std::string, std::less<>> flags;
  std::map<std::string, int, std::less<>> numbers;
  std::map<std::string, std::string, std::less<>> strings;
};

// The standard part after the names: false when it is damaged.
bool ReadStandardPart(Reader& in, const StandardCounts& counts, std::size_t number_width,
                      Capabilities& capabilities) {
  const Section section =
      ReadSection(in, counts.flags, counts.numbers, counts.strings, number_width);
  const std::string_view table = in.Bytes(counts.table_size);
  if (in.failed()) return false;
  const auto strings = ReadStrings(section.string_offsets, table);
  if (!strings) return false;

  for (const auto& [name, index] : kStandardFlags) {
    if (IsSet(section.flags, index)) capabilities.flags.emplace(name);
  }
  for (const auto& [name, index] : kStandardNumbers) {
    if (index < section.numbers.size() && section.numbers[index] >= 0) {
      capabilities.numbers.emplace(name, section.numbers[index]);
    }
  }
  for (const auto& [name, index] : kStandardStrings) {
    if (index < strings->size() && (*strings)[index]) {
      capabilities.strings.emplace(name, *(*strings)[index]);
    }
  }
  return true;
}

// The extended part, from its header on: false when it is damaged.
bool ReadExtendedPart(Reader& in, std::size_t number_width, Capabilities& capabilities) {
  const std::size_t flag_count = in.Count();
  const std::size_t number_count = in.Count();
  const std::size_t string_count = in.Count();
  in.Count();  // the number of offsets into the table, implied by the counts
  const std::size_t table_size = in.Count();
  const Section section = ReadSection(in, flag_count, number_count, string_count, number_width);
  std::vector<std::size_t> name_offsets;
  for (std::size_t i = 0; i < flag_count + number_count + string_count && !in.failed(); ++i) {
    name_offsets.push_back(in.Count());
  }
  const std::string_view table = in.Bytes(table_size);
  if (in.failed()) return false;

  // The values come first in the table; the names start after the last of them.
  auto values = ReadStrings(section.string_offsets, table);
  if (!values) return false;
  std::size_t names_start = 0;
  for (std::size_t i = 0; i < values->size(); ++i) {
    if (!(*values)[i]) continue;
    const auto offset = static_cast<std::size_t>(section.string_offsets[i]);
    names_start = std::max(names_start, offset + (*values)[i]->size() + 1);
  }
  std::vector<std::string> names;
  for (const std::size_t offset : name_offsets) {
    auto name = TableString(table, names_start + offset);
    if (!name || name->empty()) return false;
    names.push_back(std::move(*name));
  }

  // The names are those of the booleans, then the numbers, then the strings; this program
  // uses extended strings only.
  for (std::size_t i = 0; i < string_count; ++i) {
    const std::string& name = names[flag_count + number_count + i];
    if ((*values)[i] && IsExtendedStringUsed(name)) {
      capabilities.strings.emplace(name, std::move(*(*values)[i]));
    }
  }
  return true;
}

}  // namespace

std::optional<TerminfoEntry> TerminfoEntry::Parse(std::string_view bytes) {
  if (bytes.size() > kMaxFileSize) return std::nullopt;
  Reader in(bytes);
  const int magic = in.Short();
  if (magic != kMagicLegacy && magic != kMagicNumbers32) return std::nullopt;
  const std::size_t number_width = magic == kMagicLegacy ? 2 : 4;
  const std::size_t names_size = in.Count();
  const StandardCounts counts{in.Count(), in.Count(), in.Count(), in.Count()};  // in order
  const std::string_view names = in.Bytes(names_size);
  const std::size_t names_end = names.find('\0');
  if (in.failed() || names_end == std::string_view::npos || names_end == 0) return std::nullopt;

  Capabilities capabilities;
  if (!ReadStandardPart(in, counts, number_width, capabilities)) return std::nullopt;
  // Readers of the legacy format stop here; the extended part follows when its header does.
  in.AlignToEven();
  if (!in.failed() && in.remaining() >= kExtendedHeaderSize &&
      !ReadExtendedPart(in, number_width, capabilities)) {
    return std::nullopt;
  }

  TerminfoEntry entry;
  entry.names_ = std::string(names.substr(0, names_end));
  entry.flags_ = std::move(capabilities.flags);
  entry.numbers_ = std::move(capabilities.numbers);
  entry.strings_ = std::move(capabilities.strings);
  return entry;
}

std::optional<int> TerminfoEntry::number(std::string_view name) const {
  const auto found = numbers_.find(name);
  if (found == numbers_.end()) return std::nullopt;
  return found->second;
}

std::optional<std::string> TerminfoEntry::string(std::string_view name) const {
  const auto found = strings_.find(name);
  if (found == strings_.end()) return std::nullopt;
  return found->second;
}

namespace {

constexpr const char* kSystemDirectories[] = {"/etc/terminfo", "/lib/terminfo",
                                              "/usr/share/terminfo"};

bool IsPlainFileName(std::string_view name) {
  return !name.empty() && name != "." && name != ".." &&
         name.find_first_of(std::string_view("/\0", 2)) == std::string_view::npos;
}

// The two places of an entry in one directory: under its first letter, and under that
// letter's code in two hexadecimal digits (for file systems that ignore case).
std::vector<std::string> EntryPaths(const std::string& directory, std::string_view term) {
  constexpr std::string_view kHexDigits = "0123456789abcdef";
  const auto first = static_cast<unsigned char>(term.front());
  const std::string letter(1, term.front());
  const std::string hex{kHexDigits[first >> 4], kHexDigits[first & 0x0F]};
  const std::string file(term);
  return {directory + "/" + letter + "/" + file, directory + "/" + hex + "/" + file};
}

}  // namespace

std::vector<std::string> TerminfoSearchPath(const char* terminfo, const char* home,
                                            const char* terminfo_dirs) {
  std::vector<std::string> directories;
  if (terminfo != nullptr && *terminfo != '\0') directories.emplace_back(terminfo);
  if (home != nullptr && *home != '\0') directories.push_back(std::string(home) + "/.terminfo");
  if (terminfo_dirs != nullptr) {
    std::string_view list(terminfo_dirs);
    while (!list.empty()) {
      const std::size_t colon = list.find(':');
      const std::string_view element = list.substr(0, colon);
      if (!element.empty()) directories.emplace_back(element);
      list = colon == std::string_view::npos ? std::string_view() : list.substr(colon + 1);
    }
  }
  for (const char* system : kSystemDirectories) directories.emplace_back(system);
  return directories;
}

std::optional<TerminfoEntry> FindTerminfo(std::string_view term,
                                          const std::vector<std::string>& directories,
                                          const TerminfoFileReader& read) {
  if (!IsPlainFileName(term)) return std::nullopt;
  for (const std::string& directory : directories) {
    for (const std::string& path : EntryPaths(directory, term)) {
      const auto contents = read(path);
      if (!contents) continue;
      if (auto entry = TerminfoEntry::Parse(*contents)) return entry;
    }
  }
  return std::nullopt;
}

}  // namespace grixzarn
