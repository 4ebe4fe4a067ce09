/*
 * Finds the terminfo entry for a terminal name and turns it into a profile. DetectTerminalProfile
 * passes ReadTerminfoFile to the search as its reader, and an entry that isn't found becomes a
 * null pointer, so a profile is built either way.
 */
#include "console/terminal/posix/terminfo_files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

#include "console/keys/terminfo.h"

namespace grixzarn {

std::optional<std::string> ReadTerminfoFile(const std::string& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
  if (fd < 0) return std::nullopt;
  struct Closer {
    int fd;
    ~Closer() { ::close(fd); }
  } closer{fd};

  // Asked of the open descriptor, not the path, so the file checked is the one read.
  struct stat status {};
  if (::fstat(fd, &status) != 0 || !S_ISREG(status.st_mode) || status.st_size < 0 ||
      static_cast<std::size_t>(status.st_size) > TerminfoEntry::kMaxFileSize) {
    return std::nullopt;
  }
  std::string contents;
  char buffer[4096];
  // The file may grow after fstat, so the limit is checked again; contents can pass it by less
  // than one buffer before the loop ends.
  while (contents.size() <= TerminfoEntry::kMaxFileSize) {
    const ssize_t got = ::read(fd, buffer, sizeof buffer);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) return std::nullopt;
    if (got == 0) return contents;
    contents.append(buffer, static_cast<std::size_t>(got));
  }
  return std::nullopt;  // grew past the limit while being read
}

TerminalProfile DetectTerminalProfile(const char* term, Charset charset) {
  if (term == nullptr || *term == '\0') return ProfileFromTerminfo("", nullptr, charset);
  const auto entry = FindTerminfo(
      term,
      TerminfoSearchPath(std::getenv("TERMINFO"), std::getenv("HOME"),
                         std::getenv("TERMINFO_DIRS")),
      ReadTerminfoFile);
  return ProfileFromTerminfo(term, entry ? &*entry : nullptr, charset);
}

}  // namespace grixzarn
