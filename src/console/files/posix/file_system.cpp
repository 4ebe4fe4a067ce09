#include "console/files/posix/file_system.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>
#if defined(GRIXZARN_RANDOM_GETRANDOM)
#include <sys/random.h>
#elif defined(GRIXZARN_RANDOM_ARC4RANDOM)
#include <stdlib.h>
#endif
#if defined(GRIXZARN_XATTR_LINUX) || defined(GRIXZARN_XATTR_DARWIN)
#include <sys/xattr.h>
#endif

#include <atomic>
#include <cerrno>
#include <memory>
#include <string_view>

namespace grixzarn {

// The build asks for 64-bit offsets and times on every target: a folder whose inode numbers
// need more than 32 bits (NFS, SMB, XFS) could not be listed, nor a file past 2 GiB sized.
static_assert(sizeof(off_t) >= 8 && sizeof(ino_t) >= 8, "build with _FILE_OFFSET_BITS=64");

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

// The calls for extended attributes, in each system's own form, the way chosen when the build
// was configured (cmake/platform_ways.cmake). Each returns -1 with errno on failure.
#if defined(GRIXZARN_XATTR_LINUX)
ssize_t ListNames(int fd, char* list, std::size_t size) { return ::flistxattr(fd, list, size); }
ssize_t GetValue(int fd, const char* name, void* value, std::size_t size) {
  return ::fgetxattr(fd, name, value, size);
}
int SetValue(int fd, const char* name, const void* value, std::size_t size) {
  return ::fsetxattr(fd, name, value, size, 0);
}
int RemoveName(int fd, const char* name) { return ::fremovexattr(fd, name); }
#elif defined(GRIXZARN_XATTR_DARWIN)
// The same calls, with a position (for resource forks only) and options.
ssize_t ListNames(int fd, char* list, std::size_t size) {
  return ::flistxattr(fd, list, size, 0);
}
ssize_t GetValue(int fd, const char* name, void* value, std::size_t size) {
  return ::fgetxattr(fd, name, value, size, 0, 0);
}
int SetValue(int fd, const char* name, const void* value, std::size_t size) {
  return ::fsetxattr(fd, name, value, size, 0, 0);
}
int RemoveName(int fd, const char* name) { return ::fremovexattr(fd, name, 0); }
#elif defined(GRIXZARN_XATTR_NONE)
// No calls for them: every file is on a file system that keeps none.
ssize_t ListNames(int, char*, std::size_t) { return errno = ENOTSUP, -1; }
ssize_t GetValue(int, const char*, void*, std::size_t) { return errno = ENOTSUP, -1; }
int SetValue(int, const char*, const void*, std::size_t) { return errno = ENOTSUP, -1; }
int RemoveName(int, const char*) { return errno = ENOTSUP, -1; }
#else
#error "no way chosen for extended attributes: see cmake/platform_ways.cmake"
#endif

// The system's own unpredictable bytes; false where they cannot be had.
#if defined(GRIXZARN_RANDOM_GETRANDOM)
bool SystemRandom(std::uint64_t& number) {
  return ::getrandom(&number, sizeof number, GRND_NONBLOCK) == static_cast<ssize_t>(sizeof number);
}
#elif defined(GRIXZARN_RANDOM_ARC4RANDOM)
bool SystemRandom(std::uint64_t& number) {
  ::arc4random_buf(&number, sizeof number);
  return true;
}
#elif defined(GRIXZARN_RANDOM_URANDOM)
bool SystemRandom(std::uint64_t& number) {
  const int fd = ::open("/dev/urandom", O_RDONLY | O_CLOEXEC | O_NOCTTY);
  if (fd < 0) return false;
  ssize_t got = -1;
  do {
    got = ::read(fd, &number, sizeof number);
  } while (got < 0 && errno == EINTR);
  ::close(fd);
  return got == static_cast<ssize_t>(sizeof number);
}
#else
#error "no way chosen for unpredictable numbers: see cmake/platform_ways.cmake"
#endif

// The interface's open flags in this system's terms; every opening is closed on exec.
int SystemFlags(OpenFlags flags) {
  int result = O_CLOEXEC;
  switch (flags & kOpenAccessMask) {
    case kOpenWriteOnly: result |= O_WRONLY; break;
    case kOpenReadWrite: result |= O_RDWR; break;
    default: result |= O_RDONLY; break;
  }
  if ((flags & kOpenCreate) != 0) result |= O_CREAT;
  if ((flags & kOpenExclusive) != 0) result |= O_EXCL;
  if ((flags & kOpenTruncate) != 0) result |= O_TRUNC;
  if ((flags & kOpenNonBlocking) != 0) result |= O_NONBLOCK;
  if ((flags & kOpenNoTerminal) != 0) result |= O_NOCTTY;
  if ((flags & kOpenDirectory) != 0) result |= O_DIRECTORY;
  if ((flags & kOpenNoFollow) != 0) result |= O_NOFOLLOW;
  return result;
}

// The file's type by the system's own test, whatever numbers it gives the types.
FileMode ModeOf(mode_t mode) {
  FileMode type = 0;
  if (S_ISREG(mode)) type = kRegularFile;
  else if (S_ISDIR(mode)) type = kDirectoryFile;
  else if (S_ISLNK(mode)) type = kLinkFile;
  else type = 0010000;  // a FIFO, a device, a socket: none the program writes to
  return type | (static_cast<FileMode>(mode) & kPermissionBits);
}

int StatusFrom(int result, const struct stat& system, FileStatus& status) {
  if (result < 0) return result;
  status.device = static_cast<std::uint64_t>(system.st_dev);
  status.file_number = static_cast<std::uint64_t>(system.st_ino);
  status.mode = ModeOf(system.st_mode);
  status.links = static_cast<std::uint64_t>(system.st_nlink);
  status.owner = static_cast<UserId>(system.st_uid);
  status.group = static_cast<GroupId>(system.st_gid);
  status.size = static_cast<FileOffset>(system.st_size);
  status.modified_seconds = static_cast<std::int64_t>(system.st_mtime);
  return result;
}

// SplitMix64's finaliser: spreads every bit of the input over the whole result.
constexpr std::uint64_t Mix(std::uint64_t x) {
  x = (x ^ (x >> 30)) * 0xBF58476D1CE4E5B9u;
  x = (x ^ (x >> 27)) * 0x94D049BB133111EBu;
  return x ^ (x >> 31);
}

}  // namespace

int PosixFileSystem::Open(const std::string& path, OpenFlags flags, FileMode mode) {
  const int system_flags = SystemFlags(flags);
  const auto system_mode = static_cast<mode_t>(mode & kPermissionBits);
  return Restarting([&] { return ::open(path.c_str(), system_flags, system_mode); });
}

ByteCount PosixFileSystem::Read(int fd, void* buffer, std::size_t count) {
  return Restarting([&] { return static_cast<ByteCount>(::read(fd, buffer, count)); });
}

ByteCount PosixFileSystem::Write(int fd, const void* buffer, std::size_t count) {
  return Restarting([&] { return static_cast<ByteCount>(::write(fd, buffer, count)); });
}

ByteCount PosixFileSystem::WriteAt(int fd, const void* buffer, std::size_t count,
                                   FileOffset offset) {
  return Restarting([&] {
    return static_cast<ByteCount>(::pwrite(fd, buffer, count, static_cast<off_t>(offset)));
  });
}

FileOffset PosixFileSystem::Seek(int fd, FileOffset offset, int whence) {
  return Once([&] {
    return static_cast<FileOffset>(::lseek(fd, static_cast<off_t>(offset), whence));
  });
}

int PosixFileSystem::Truncate(int fd, FileOffset length) {
  return Restarting([&] { return ::ftruncate(fd, static_cast<off_t>(length)); });
}

int PosixFileSystem::Sync(int fd) {
  return Restarting([&] { return ::fsync(fd); });
}

int PosixFileSystem::StatOpen(int fd, FileStatus& status) {
  struct stat system{};
  return StatusFrom(Once([&] { return ::fstat(fd, &system); }), system, status);
}

int PosixFileSystem::ChangeMode(int fd, FileMode mode) {
  const auto system_mode = static_cast<mode_t>(mode & kPermissionBits);
  return Restarting([&] { return ::fchmod(fd, system_mode); });
}

int PosixFileSystem::ChangeOwner(int fd, UserId owner, GroupId group) {
  const uid_t system_owner = owner == kKeepOwner ? static_cast<uid_t>(-1) : owner;
  const gid_t system_group = group == kKeepGroup ? static_cast<gid_t>(-1) : group;
  return Restarting([&] { return ::fchown(fd, system_owner, system_group); });
}

int PosixFileSystem::TryLock(int fd) {
  return Restarting([&] { return ::flock(fd, LOCK_EX | LOCK_NB); });
}

int PosixFileSystem::ListAttributes(int fd, std::vector<std::string>& names) {
  // The size may grow between asking and reading (ERANGE): then ask again.
  for (;;) {
    const ssize_t size = ListNames(fd, nullptr, 0);
    if (size < 0) return -errno;
    std::string list(static_cast<std::size_t>(size), '\0');
    const ssize_t got = ListNames(fd, list.data(), list.size());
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
    const ssize_t size = GetValue(fd, name.c_str(), nullptr, 0);
    if (size < 0) return -errno;
    value.assign(static_cast<std::size_t>(size), '\0');
    const ssize_t got = GetValue(fd, name.c_str(), value.data(), value.size());
    if (got < 0 && errno == ERANGE) continue;
    if (got < 0) return -errno;
    value.resize(static_cast<std::size_t>(got));
    return 0;
  }
}

int PosixFileSystem::SetAttribute(int fd, const std::string& name, std::string_view value) {
  return Once([&] { return SetValue(fd, name.c_str(), value.data(), value.size()); });
}

int PosixFileSystem::RemoveAttribute(int fd, const std::string& name) {
  return Once([&] { return RemoveName(fd, name.c_str()); });
}

int PosixFileSystem::Close(int fd) {
  // After EINTR the descriptor is gone on Linux; retrying could close someone else's.
  const int result = ::close(fd);
  return result == 0 || errno == EINTR ? 0 : -errno;
}

int PosixFileSystem::Stat(const std::string& path, FileStatus& status) {
  struct stat system{};
  return StatusFrom(Once([&] { return ::stat(path.c_str(), &system); }), system, status);
}

int PosixFileSystem::LinkStat(const std::string& path, FileStatus& status) {
  struct stat system{};
  return StatusFrom(Once([&] { return ::lstat(path.c_str(), &system); }), system, status);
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

ProcessNumber PosixFileSystem::ProcessId() { return ::getpid(); }

std::uint64_t PosixFileSystem::UnpredictableNumber() {
  std::uint64_t number = 0;
  if (SystemRandom(number)) return number;
  // Without the system's random source (an old kernel, a seccomp filter, no /dev/urandom): the
  // process, the time and a count, mixed. Guessable, so a name taken on purpose only costs another try.
  static std::atomic<std::uint64_t> count{0};
  timespec now{};
  ::clock_gettime(CLOCK_REALTIME, &now);
  return Mix(static_cast<std::uint64_t>(now.tv_nsec) ^ Mix(static_cast<std::uint64_t>(now.tv_sec)) ^
             Mix((static_cast<std::uint64_t>(::getpid()) << 20) ^ ++count));
}

}  // namespace grixzarn
