#pragma once
// The compiled terminfo entry of a terminal: finding it and reading the capabilities this
// program uses. Needs no curses, and reads no file itself: the search is handed a reader.

#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>


namespace grixzarn {

class TerminfoEntry {
 public:
  // Largest file taken for an entry; real ones stay well below it.
  static constexpr std::size_t kMaxFileSize = 65536;

  // Reads a compiled entry: the legacy format with 16-bit numbers or the one with 32-bit
  // numbers, each with or without the extended section of user-defined capabilities. Every
  // count and offset is checked against the data; anything damaged gives nullopt.
  static std::optional<TerminfoEntry> Parse(std::string_view bytes);

  // The names line, aliases separated by '|': "xterm|xterm terminal emulator (X Window System)".
  const std::string& names() const { return names_; }

  // Capabilities by name, those this program uses and no others: the flags bce, am and xenl,
  // the number colors, the strings csr, cup, smkx, rmkx, el, ed, ech, hpa, civis, cnorm,
  // indn, rin, il, dl, u7, the keys' kcuu1, kcud1, kcub1, kcuf1, khome, kend, kich1, kdch1,
  // kpp, knp and kf1 to kf12, and the extended strings Ss, Se, kUP5, kDN5, kLFT5, kRIT5 and
  // kEND5. Other names, and absent and cancelled capabilities, read as false or nullopt.
  bool flag(std::string_view name) const { return flags_.contains(name); }
  std::optional<int> number(std::string_view name) const;
  std::optional<std::string> string(std::string_view name) const;

 private:
  std::string names_;
  std::set<std::string, std::less<>> flags_;
  std::map<std::string, int, std::less<>> numbers_;
  std::map<std::string, std::string, std::less<>> strings_;
};

// The directories searched for compiled entries, in order: $TERMINFO, ~/.terminfo, each of
// $TERMINFO_DIRS, then /etc/terminfo, /lib/terminfo, /usr/share/terminfo. Unset or empty
// variables (null pointers) and empty list elements are left out.
std::vector<std::string> TerminfoSearchPath(const char* terminfo, const char* home,
                                            const char* terminfo_dirs);

// The bytes of a file of the database, or nullopt where there is none to read (missing,
// unreadable, not a regular file, larger than TerminfoEntry::kMaxFileSize).
using TerminfoFileReader = std::function<std::optional<std::string>(const std::string& path)>;

// The first readable, undamaged entry of a terminal name along the directories, looked up in
// both layouts: <dir>/x/xterm and <dir>/78/xterm. A damaged file counts as missing and the
// search goes on. Names that could leave the directory ("..", any '/') find nothing.
std::optional<TerminfoEntry> FindTerminfo(std::string_view term,
                                          const std::vector<std::string>& directories,
                                          const TerminfoFileReader& read);

}  // namespace grixzarn
