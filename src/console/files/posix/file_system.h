#pragma once
// The file system of a POSIX system, behind the FileSystem seam.

#include "console/files/file_system.h"

namespace grixzarn {

// The real file system. Calls interrupted by a signal are restarted, except close, which
// has released the descriptor either way.
class PosixFileSystem final : public FileSystem {
 public:
  int Open(const std::string& path, OpenFlags flags, FileMode mode) override;
  ByteCount Read(int fd, void* buffer, std::size_t count) override;
  ByteCount Write(int fd, const void* buffer, std::size_t count) override;
  ByteCount WriteAt(int fd, const void* buffer, std::size_t count, FileOffset offset) override;
  FileOffset Seek(int fd, FileOffset offset, int whence) override;
  int Truncate(int fd, FileOffset length) override;
  int Sync(int fd) override;
  int StatOpen(int fd, FileStatus& status) override;
  int ChangeMode(int fd, FileMode mode) override;
  int ChangeOwner(int fd, UserId owner, GroupId group) override;
  int TryLock(int fd) override;
  int ListAttributes(int fd, std::vector<std::string>& names) override;
  int GetAttribute(int fd, const std::string& name, std::string& value) override;
  int SetAttribute(int fd, const std::string& name, std::string_view value) override;
  int RemoveAttribute(int fd, const std::string& name) override;
  int Close(int fd) override;

  int Stat(const std::string& path, FileStatus& status) override;
  int LinkStat(const std::string& path, FileStatus& status) override;
  int ReadLink(const std::string& path, std::string& target) override;
  int Rename(const std::string& from, const std::string& to) override;
  int Unlink(const std::string& path) override;
  int ListDirectory(const std::string& path, std::vector<std::string>& names) override;

  ProcessNumber ProcessId() override;
  std::uint64_t UnpredictableNumber() override;
};

}  // namespace grixzarn
