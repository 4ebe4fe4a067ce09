#pragma once
// A flat directory of regular files held in memory, for runs of the file services that must
// be fast, repeatable and touch no disk (the fuzz targets, the FAT-like cases). Paths are the
// directory's name, a slash and the file's name. Every file has one link, one owner and the
// time 0; a lock is held by one descriptor of its file at a time. Faults come from a
// FaultInjector in front of it.

#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "console/files/file_system.h"

namespace grixzarn::test_support {

// What the file system keeps of a file besides its bytes.
enum class FileSystemKind {
  kPosix,    // a mode as given (chmod works), extended attributes
  // FAT as FUSE shows it: every file has the mode 0755 (0555 when read-only) whatever it was
  // made with; chmod and chown are not supported (ENOSYS), nor are extended attributes.
  kFatLike,
};

class MemoryFileSystem final : public FileSystem {
 public:
  explicit MemoryFileSystem(std::string directory, FileSystemKind kind = FileSystemKind::kPosix)
      : directory_(std::move(directory)), kind_(kind) {}

  // A read-only file refuses opening for writing, as its mode says.
  void Put(const std::string& name, std::string bytes, bool read_only = false);
  // Nullptr when there is no such file.
  const std::string* Contents(const std::string& name) const;
  std::vector<std::string> Names() const;

  std::size_t bytes_read() const { return bytes_read_; }
  std::size_t open_descriptors() const { return descriptors_.size(); }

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
  ProcessNumber ProcessId() override { return process_; }
  std::uint64_t UnpredictableNumber() override { return ++numbers_given_; }

  // The process that used these files has ended, and the next one (a new id) starts.
  void NextProcess() { ++process_; }

 private:
  struct File {
    std::string bytes;
    FileMode mode = 0644;
    ino_t inode = 0;
    int lock_holder = -1;  // the descriptor holding the lock
    std::map<std::string, std::string> attributes;
  };
  struct Descriptor {
    std::string path;
    bool readable = false;
    bool writable = false;
    std::size_t offset = 0;
  };
  std::string PathOf(const std::string& name) const { return directory_ + "/" + name; }
  Descriptor* Find(int fd);
  ByteCount Store(Descriptor& descriptor, const void* buffer, std::size_t count, std::size_t at);
  static void Describe(const File& file, FileStatus& status);
  File* FileOf(int fd);
  FileMode KeptMode(FileMode mode) const;

  std::string directory_;
  FileSystemKind kind_;
  std::map<std::string, File> files_;
  ino_t last_inode_ = 0;
  std::map<int, Descriptor> descriptors_;
  int next_descriptor_ = 3;
  std::size_t bytes_read_ = 0;
  std::uint64_t numbers_given_ = 0;
  ProcessNumber process_ = 1;
};

}  // namespace grixzarn::test_support
