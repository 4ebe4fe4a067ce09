#include "console/files/file_system.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/random.h>
#include <sys/xattr.h>
#include <time.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <memory>
#include <string_view>

namespace grixzarn {

namespace {

// Runs a call until it is not interrupted, and turns a failure into -errno.
template <typename Call>
auto Restarting(Call call) -> decltype(call()) {
  for (;;) {
    const auto result = call();
    if (result >= 0) return result;
    if (errno != EINTR) return static_cast<decltype(call())>(-errno);
  }
}

template <typename Call>
auto Once(Call call) -> decltype(call()) {
  const auto result = call();
  return result >= 0 ? result : static_cast<decltype(call())>(-errno);
}

// SplitMix64's finaliser: spreads every bit of the input over the whole result.
constexpr std::uint64_t Mix(std::uint64_t x) {
  x = (x ^ (x >> 30)) * 0xBF58476D1CE4E5B9u;
  x = (x ^ (x >> 27)) * 0x94D049BB133111EBu;
  return x ^ (x >> 31);
}

}  // namespace

int PosixFileSystem::Open(const std::string& path, int flags, mode_t mode) {
  return Restarting([&] { return ::open(path.c_str(), flags | O_CLOEXEC, mode); });
}

ssize_t PosixFileSystem::Read(int fd, void* buffer, std::size_t count) {
  return Restarting([&] { return ::read(fd, buffer, count); });
}

ssize_t PosixFileSystem::Write(int fd, const void* buffer, std::size_t count) {
  return Restarting([&] { return ::write(fd, buffer, count); });
}

ssize_t PosixFileSystem::WriteAt(int fd, const void* buffer, std::size_t count, off_t offset) {
  return Restarting([&] { return ::pwrite(fd, buffer, count, offset); });
}

off_t PosixFileSystem::Seek(int fd, off_t offset, int whence) {
  return Once([&] { return ::lseek(fd, offset, whence); });
}

int PosixFileSystem::Truncate(int fd, off_t length) {
  return Restarting([&] { return ::ftruncate(fd, length); });
}

int PosixFileSystem::Sync(int fd) {
  return Restarting([&] { return ::fsync(fd); });
}

int PosixFileSystem::StatOpen(int fd, struct stat& status) {
  return Once([&] { return ::fstat(fd, &status); });
}

int PosixFileSystem::ChangeMode(int fd, mode_t mode) {
  return Restarting([&] { return ::fchmod(fd, mode); });
}

int PosixFileSystem::ChangeOwner(int fd, uid_t owner, gid_t group) {
  return Restarting([&] { return ::fchown(fd, owner, group); });
}

int PosixFileSystem::TryLock(int fd) {
  return Restarting([&] { return ::flock(fd, LOCK_EX | LOCK_NB); });
}

int PosixFileSystem::ListAttributes(int fd, std::vector<std::string>& names) {
  // The size may grow between asking and reading (ERANGE): then ask again.
  for (;;) {
    const ssize_t size = ::flistxattr(fd, nullptr, 0);
    if (size < 0) return -errno;
    std::string list(static_cast<std::size_t>(size), '\0');
    const ssize_t got = ::flistxattr(fd, list.data(), list.size());
    if (got < 0 && errno == ERANGE) continue;
    if (got < 0) return -errno;
    names.clear();
    // Names one after another, each ended by a zero byte.
    for (std::size_t at = 0; at < static_cast<std::size_t>(got);) {
      const std::size_t end = list.find('\0', at);
      names.emplace_back(list, at, end - at);
      at = end + 1;
    }
    return 0;
  }
}

int PosixFileSystem::GetAttribute(int fd, const std::string& name, std::string& value) {
  for (;;) {
    const ssize_t size = ::fgetxattr(fd, name.c_str(), nullptr, 0);
    if (size < 0) return -errno;
    value.assign(static_cast<std::size_t>(size), '\0');
    const ssize_t got = ::fgetxattr(fd, name.c_str(), value.data(), value.size());
    if (got < 0 && errno == ERANGE) continue;
    if (got < 0) return -errno;
    value.resize(static_cast<std::size_t>(got));
    return 0;
  }
}

int PosixFileSystem::SetAttribute(int fd, const std::string& name, std::string_view value) {
  return Once([&] { return ::fsetxattr(fd, name.c_str(), value.data(), value.size(), 0); });
}

int PosixFileSystem::RemoveAttribute(int fd, const std::string& name) {
  return Once([&] { return ::fremovexattr(fd, name.c_str()); });
}

int PosixFileSystem::Close(int fd) {
  // After EINTR the descriptor is gone on Linux; retrying could close someone else's.
  const int result = ::close(fd);
  return result == 0 || errno == EINTR ? 0 : -errno;
}

int PosixFileSystem::Stat(const std::string& path, struct stat& status) {
  return Once([&] { return ::stat(path.c_str(), &status); });
}

int PosixFileSystem::LinkStat(const std::string& path, struct stat& status) {
  return Once([&] { return ::lstat(path.c_str(), &status); });
}

int PosixFileSystem::ReadLink(const std::string& path, std::string& target) {
  std::string buffer(256, '\0');
  for (;;) {
    const ssize_t length = ::readlink(path.c_str(), buffer.data(), buffer.size());
    if (length < 0) return -errno;
    const auto stored = static_cast<std::size_t>(length);
    if (stored < buffer.size()) {
      target.assign(buffer.data(), stored);
      return 0;
    }
    buffer.resize(buffer.size() * 2);  // the target may have been cut: try a larger buffer
  }
}

int PosixFileSystem::Rename(const std::string& from, const std::string& to) {
  return Once([&] { return ::rename(from.c_str(), to.c_str()); });
}

int PosixFileSystem::Unlink(const std::string& path) {
  return Once([&] { return ::unlink(path.c_str()); });
}

int PosixFileSystem::ListDirectory(const std::string& path, std::vector<std::string>& names) {
  const std::unique_ptr<DIR, int (*)(DIR*)> directory(::opendir(path.c_str()), ::closedir);
  if (!directory) return -errno;
  names.clear();
  for (;;) {
    errno = 0;
    const dirent* entry = ::readdir(directory.get());
    if (entry == nullptr) return errno == 0 ? 0 : -errno;
    const std::string_view name = entry->d_name;
    if (name != "." && name != "..") names.emplace_back(name);
  }
}

pid_t PosixFileSystem::ProcessId() { return ::getpid(); }

std::uint64_t PosixFileSystem::UnpredictableNumber() {
  std::uint64_t number = 0;
  if (::getrandom(&number, sizeof number, GRND_NONBLOCK) == static_cast<ssize_t>(sizeof number)) {
    return number;
  }
  // Without the system's random source (an old kernel, a seccomp filter): the process, the
  // time and a count, mixed. Guessable, so a name taken on purpose only costs another try.
  static std::atomic<std::uint64_t> count{0};
  timespec now{};
  ::clock_gettime(CLOCK_REALTIME, &now);
  return Mix(static_cast<std::uint64_t>(now.tv_nsec) ^ Mix(static_cast<std::uint64_t>(now.tv_sec)) ^
             Mix((static_cast<std::uint64_t>(::getpid()) << 20) ^ ++count));
}

}  // namespace grixzarn
