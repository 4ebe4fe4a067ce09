#pragma once
// The system's own terminfo tools, infocmp and tic: an outside judge for our reader and the
// source of the key strings the decoder must understand.

#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>

#include "console/keys/terminfo.h"

namespace grixzarn::test_support {

struct InfocmpEntry {
  std::set<std::string> flags;
  std::map<std::string, long> numbers;
  std::map<std::string, std::string> strings;  // escapes decoded to the bytes themselves
};

// The entry of a terminal type (infocmp -1, with -x for the extended capabilities too), from
// the given database directory or from the system's search path when it is empty; nullopt
// when infocmp is missing or knows no such entry.
std::optional<InfocmpEntry> RunInfocmp(const std::string& term, const std::string& directory = "",
                                       bool with_extended = true);

// The entry of a terminal type as the program finds it: our reader, on the search path that
// TERMINFO, HOME and TERMINFO_DIRS give; nullopt when there is none.
std::optional<TerminfoEntry> SystemTerminfoEntry(const std::string& term);

// A terminal type as a test name: "xterm-256color" becomes "xterm_256color".
std::string TestNameFor(std::string term);

// Decodes terminfo source notation: \E, ^X, \n, octal escapes and the like.
std::string DecodeTerminfoString(const std::string& source);

// Compiles terminfo source with tic (extended capabilities kept) into a database directory;
// false when tic is missing or refuses the source.
bool CompileWithTic(std::string_view source, const std::string& directory);

// A fresh directory, removed with everything in it at the end of the test.
class TemporaryDirectory {
 public:
  TemporaryDirectory();
  ~TemporaryDirectory();
  TemporaryDirectory(const TemporaryDirectory&) = delete;
  TemporaryDirectory& operator=(const TemporaryDirectory&) = delete;
  const std::string& path() const { return path_; }

 private:
  std::string path_;
};

}  // namespace grixzarn::test_support
