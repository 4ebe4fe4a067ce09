/*
 * Runs infocmp and tic through the shell and turns terminfo source text into flags, numbers and
 * raw byte strings that tests can compare. Listing an entry goes from a quoted command line to
 * captured output, then line by line into a map or set, with string values decoded on the way.
 * Compiling goes the other way: source text is written to a file in the target directory, which
 * must already exist, and tic builds the database beside it.
 */
#include "console/keys/terminfo_tools.h"

#include <unistd.h>

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <stdexcept>

#include "console/terminal/posix/terminfo_files.h"

namespace grixzarn::test_support {

namespace {

std::optional<std::string> CommandOutput(const std::string& command) {
  std::unique_ptr<FILE, int (*)(FILE*)> pipe(::popen(command.c_str(), "r"), ::pclose);
  if (!pipe) return std::nullopt;
  std::string output;
  char buffer[4096];
  std::size_t got = 0;
  while ((got = std::fread(buffer, 1, sizeof buffer, pipe.get())) > 0) output.append(buffer, got);
  // popen succeeds even when the shell can't find the program, so only the exit status reveals
  // that. release() hands the stream over, so that the deleter doesn't close it a second time.
  if (::pclose(pipe.release()) != 0) return std::nullopt;
  return output;
}

// terminfo's backslash escapes by letter, and the bytes they stand for.
constexpr std::string_view kEscapeLetters = "Eenlrtbfs";
constexpr std::string_view kEscapedBytes = "\x1b\x1b\n\n\r\t\b\f ";
static_assert(kEscapeLetters.size() == kEscapedBytes.size());

bool IsOctalDigit(char c) { return c >= '0' && c <= '7'; }

// Single-quoted for the shell.
std::string Quoted(const std::string& text) {
  std::string quoted = "'";
  // A quote can't be escaped inside single quotes, so it closes them, adds an escaped quote and
  // reopens them: a'b becomes 'a'\''b'.
  for (const char c : text) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return quoted + "'";
}

}  // namespace

std::optional<TerminfoEntry> SystemTerminfoEntry(const std::string& term) {
  return FindTerminfo(term,
                      TerminfoSearchPath(std::getenv("TERMINFO"), std::getenv("HOME"),
                                         std::getenv("TERMINFO_DIRS")),
                      ReadTerminfoFile);
}

std::string TestNameFor(std::string term) {
  for (char& c : term) {
    // The cast matters: isalnum is undefined for a negative char. Names that differ only in
    // punctuation come out equal.
    if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
  }
  return term;
}

std::string DecodeTerminfoString(const std::string& source) {
  std::string bytes;
  for (std::size_t i = 0; i < source.size(); ++i) {
    const char c = source[i];
    // A lone ^ or backslash at the very end has nothing to modify and is kept as itself.
    if (c == '^' && i + 1 < source.size()) {
      const char next = source[++i];
      // Keeping the low five bits gives the control character: ^[ is 0x5B, which becomes 0x1B.
      bytes += next == '?' ? '\x7F' : static_cast<char>(next & 0x1F);
    } else if (c == '\\' && i + 1 < source.size()) {
      const char next = source[++i];
      const std::size_t letter = kEscapeLetters.find(next);
      if (letter != std::string_view::npos) {
        bytes += kEscapedBytes[letter];
      } else if (IsOctalDigit(next)) {
        int value = next - '0';
        // Takes at most three octal digits, so a digit after them is plain text: \0331 gives 27 (3
        // * 8 + 3), then the character 1.
        for (int digits = 1; digits < 3 && i + 1 < source.size() && IsOctalDigit(source[i + 1]);
             ++digits) {
          value = value * 8 + (source[++i] - '0');
        }
        bytes += value == 0 ? '\x80' : static_cast<char>(value);  // NUL is stored as \200
      } else {
        bytes += next;  // \\ \^ \, \:
      }
    } else {
      bytes += c;
    }
  }
  return bytes;
}

std::optional<InfocmpEntry> RunInfocmp(const std::string& term, const std::string& directory,
                                       bool with_extended) {
  std::string command = with_extended ? "infocmp -1 -x" : "infocmp -1";
  if (!directory.empty()) command.append(" -A ").append(Quoted(directory));
  command.append(" ").append(Quoted(term)).append(" 2>/dev/null");
  const auto output = CommandOutput(command);
  if (!output) return std::nullopt;

  InfocmpEntry entry;
  std::istringstream lines(*output);
  std::string line;
  while (std::getline(lines, line)) {
    if (line.empty() || line[0] != '\t') continue;  // comments and the names line
    line = line.substr(1);
    if (!line.empty() && line.back() == ',') line.pop_back();
    const std::size_t equals = line.find('=');
    const std::size_t hash = line.find('#');
    // The equals sign is tested first because a string's value may itself contain a #.
    if (equals != std::string::npos) {
      entry.strings[line.substr(0, equals)] = DecodeTerminfoString(line.substr(equals + 1));
    } else if (hash != std::string::npos) {
      entry.numbers[line.substr(0, hash)] = std::strtol(line.c_str() + hash + 1, nullptr, 0);
    } else if (!line.empty() && line.back() != '@') {
      entry.flags.insert(line);
    }
  }
  return entry;
}

bool CompileWithTic(std::string_view source, const std::string& directory) {
  const std::string source_file = directory + "/entry.src";
  // The temporary stream is closed at the end of this statement, so the text is on file before tic
  // reads it.
  std::ofstream(source_file) << source;
  std::string command = "tic -x -o ";
  command.append(Quoted(directory)).append(" ").append(Quoted(source_file)).append(" 2>&1");
  return CommandOutput(command).has_value();
}

TemporaryDirectory::TemporaryDirectory() {
  std::string pattern = (std::filesystem::temp_directory_path() / "grixzarn-XXXXXX").string();
  // mkdtemp replaces the X's in place, so pattern then holds the real name.
  if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
  path_ = pattern;
}

TemporaryDirectory::~TemporaryDirectory() {
  std::error_code ignored;
  // The error_code overload reports a failed removal without throwing out of the destructor.
  std::filesystem::remove_all(path_, ignored);
}

}  // namespace grixzarn::test_support
