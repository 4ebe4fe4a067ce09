#pragma once
// The POSIX calls the file services rest on, behind one seam so that tests can make any of
// them fail (an errno at a chosen step, a short write) without a real failing disk.
//
// Every call returns its POSIX result, or -errno on failure; none sets or reads errno.

#include <sys/stat.h>
#include <sys/types.h>

#include <cstddef>
#include <string>
#include <vector>

namespace grixzarn {

class FileSystem {
 public:
  virtual ~FileSystem() = default;

  virtual int Open(const std::string& path, int flags, mode_t mode) = 0;  // a descriptor
  virtual ssize_t Read(int fd, void* buffer, std::size_t count) = 0;
  virtual ssize_t Write(int fd, const void* buffer, std::size_t count) = 0;
  virtual off_t Seek(int fd, off_t offset, int whence) = 0;
  virtual int Truncate(int fd, off_t length) = 0;
  virtual int Sync(int fd) = 0;
  virtual int StatOpen(int fd, struct stat& status) = 0;
  virtual int ChangeMode(int fd, mode_t mode) = 0;
  virtual int Close(int fd) = 0;

  virtual int Stat(const std::string& path, struct stat& status) = 0;      // follows links
  virtual int LinkStat(const std::string& path, struct stat& status) = 0;  // the link itself
  virtual int ReadLink(const std::string& path, std::string& target) = 0;
  virtual int Rename(const std::string& from, const std::string& to) = 0;
  virtual int Unlink(const std::string& path) = 0;
  // The entry names of a directory, "." and ".." left out.
  virtual int ListDirectory(const std::string& path, std::vector<std::string>& names) = 0;
};

// The real file system. Calls interrupted by a signal are restarted, except close, which
// has released the descriptor either way.
class PosixFileSystem final : public FileSystem {
 public:
  int Open(const std::string& path, int flags, mode_t mode) override;
  ssize_t Read(int fd, void* buffer, std::size_t count) override;
  ssize_t Write(int fd, const void* buffer, std::size_t count) override;
  off_t Seek(int fd, off_t offset, int whence) override;
  int Truncate(int fd, off_t length) override;
  int Sync(int fd) override;
  int StatOpen(int fd, struct stat& status) override;
  int ChangeMode(int fd, mode_t mode) override;
  int Close(int fd) override;

  int Stat(const std::string& path, struct stat& status) override;
  int LinkStat(const std::string& path, struct stat& status) override;
  int ReadLink(const std::string& path, std::string& target) override;
  int Rename(const std::string& from, const std::string& to) override;
  int Unlink(const std::string& path) override;
  int ListDirectory(const std::string& path, std::vector<std::string>& names) override;
};

}  // namespace grixzarn
