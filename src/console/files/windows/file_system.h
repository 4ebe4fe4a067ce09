#pragma once
// The file system of Windows, behind the FileSystem seam: Windows handles under the seam's
// descriptor numbers, Windows' error codes in the seam's error numbers.
//
// How the seam's promises are kept here:
// - Files are opened sharing reading, writing and deletion with everyone, as POSIX files
//   are: another program may read the launch file, and a file this program holds open can
//   still be renamed over or removed.
// - TryLock locks one byte far past any end of file (LockFileEx): exclusive between the
//   copies of this program, and like flock no hindrance to reading or writing the file.
//   The lock goes with the handle, so the system releases it when the process ends.
// - Rename puts a finished file in place with ReplaceFileW, which keeps the old file's
//   attributes and ACL, or where that cannot be done with MoveFileExW, replacing and
//   written through, the old file's attributes given to the new one before.
// - Modes: a read-only file has no write bits (0444, 0555 for a folder), any other 0666
//   (0777); ChangeMode sets or clears the read-only attribute. Owners are the ACL's
//   business: every file reports owner and group 0, which ReplaceFileW keeps.
// - No extended attributes (-ENOTSUP): NTFS's hidden and system bits go with ReplaceFileW.
// - Names are UTF-8 on the seam, wide (UTF-16) in the calls.

#include <string>
#include <string_view>
#include <vector>

#include "console/files/file_system.h"

namespace grixzarn {

class WindowsFileSystem final : public FileSystem {
 public:
  WindowsFileSystem() = default;
  ~WindowsFileSystem() override;  // closes what is still open
  WindowsFileSystem(const WindowsFileSystem&) = delete;
  WindowsFileSystem& operator=(const WindowsFileSystem&) = delete;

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

 private:
  // The handle of a descriptor (a HANDLE), or null for one not open.
  void* HandleOf(int fd) const;

  std::vector<void*> handles_;  // descriptor kFirstDescriptor + i is handles_[i]
};

// Text between the seam's UTF-8 and the wide form of Windows' calls; bytes that are not
// UTF-8 become U+FFFD, as MultiByteToWideChar makes them.
std::wstring WideName(std::string_view name);
std::string NarrowName(std::wstring_view name);

}  // namespace grixzarn
