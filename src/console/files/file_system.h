#pragma once
// The POSIX calls the file services rest on, behind one seam so that tests can make any of
// them fail (an errno at a chosen step, a short write) without a real failing disk, or stop
// them all at once, as the end of a killed process does.
//
// Every file call returns its POSIX result, or -errno on failure; none sets or reads errno.

#include <sys/stat.h>
#include <sys/types.h>

#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace grixzarn {

// What GetAttribute and RemoveAttribute answer for a name the file does not carry: ENODATA
// on Linux, ENOATTR on the BSDs and macOS.
#ifdef ENOATTR
inline constexpr int kNoSuchAttribute = ENOATTR;
#else
inline constexpr int kNoSuchAttribute = ENODATA;
#endif

class FileSystem {
 public:
  virtual ~FileSystem() = default;

  virtual int Open(const std::string& path, int flags, mode_t mode) = 0;  // a descriptor
  virtual ssize_t Read(int fd, void* buffer, std::size_t count) = 0;
  virtual ssize_t Write(int fd, const void* buffer, std::size_t count) = 0;
  // One positioned write; the descriptor's offset stays where it was.
  virtual ssize_t WriteAt(int fd, const void* buffer, std::size_t count, off_t offset) = 0;
  virtual off_t Seek(int fd, off_t offset, int whence) = 0;
  virtual int Truncate(int fd, off_t length) = 0;
  virtual int Sync(int fd) = 0;
  virtual int StatOpen(int fd, struct stat& status) = 0;
  virtual int ChangeMode(int fd, mode_t mode) = 0;
  // An owner or group of -1 is left as it is.
  virtual int ChangeOwner(int fd, uid_t owner, gid_t group) = 0;
  // Takes the exclusive advisory lock of the open file, without waiting: -EWOULDBLOCK while
  // another opening holds it. The lock goes with the last descriptor of that opening, so the
  // system releases it when the process ends, however.
  virtual int TryLock(int fd) = 0;
  // Extended attributes (POSIX ACLs among them). -ENOTSUP where the file system keeps none.
  virtual int ListAttributes(int fd, std::vector<std::string>& names) = 0;
  virtual int GetAttribute(int fd, const std::string& name, std::string& value) = 0;
  virtual int SetAttribute(int fd, const std::string& name, std::string_view value) = 0;
  virtual int RemoveAttribute(int fd, const std::string& name) = 0;
  virtual int Close(int fd) = 0;

  virtual int Stat(const std::string& path, struct stat& status) = 0;      // follows links
  virtual int LinkStat(const std::string& path, struct stat& status) = 0;  // the link itself
  virtual int ReadLink(const std::string& path, std::string& target) = 0;
  virtual int Rename(const std::string& from, const std::string& to) = 0;
  virtual int Unlink(const std::string& path) = 0;
  // The entry names of a directory, "." and ".." left out.
  virtual int ListDirectory(const std::string& path, std::vector<std::string>& names) = 0;

  // What names the temporary files of a save: this process and a number no other process
  // can guess.
  virtual pid_t ProcessId() = 0;
  virtual std::uint64_t UnpredictableNumber() = 0;
};

// The real file system. Calls interrupted by a signal are restarted, except close, which
// has released the descriptor either way.
class PosixFileSystem final : public FileSystem {
 public:
  int Open(const std::string& path, int flags, mode_t mode) override;
  ssize_t Read(int fd, void* buffer, std::size_t count) override;
  ssize_t Write(int fd, const void* buffer, std::size_t count) override;
  ssize_t WriteAt(int fd, const void* buffer, std::size_t count, off_t offset) override;
  off_t Seek(int fd, off_t offset, int whence) override;
  int Truncate(int fd, off_t length) override;
  int Sync(int fd) override;
  int StatOpen(int fd, struct stat& status) override;
  int ChangeMode(int fd, mode_t mode) override;
  int ChangeOwner(int fd, uid_t owner, gid_t group) override;
  int TryLock(int fd) override;
  int ListAttributes(int fd, std::vector<std::string>& names) override;
  int GetAttribute(int fd, const std::string& name, std::string& value) override;
  int SetAttribute(int fd, const std::string& name, std::string_view value) override;
  int RemoveAttribute(int fd, const std::string& name) override;
  int Close(int fd) override;

  int Stat(const std::string& path, struct stat& status) override;
  int LinkStat(const std::string& path, struct stat& status) override;
  int ReadLink(const std::string& path, std::string& target) override;
  int Rename(const std::string& from, const std::string& to) override;
  int Unlink(const std::string& path) override;
  int ListDirectory(const std::string& path, std::vector<std::string>& names) override;

  pid_t ProcessId() override;
  std::uint64_t UnpredictableNumber() override;
};

}  // namespace grixzarn
