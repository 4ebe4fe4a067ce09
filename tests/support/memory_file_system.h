#pragma once
// A flat directory of regular files held in memory, for runs of the file services that must
// be fast, repeatable and touch no disk (the fuzz targets). Paths are the directory's name,
// a slash and the file's name. Every file has one link, one owner and the time 0; locks are
// granted at once, and no process runs but the current one. Faults come from a FaultInjector in
// front of it.

#include <sys/stat.h>
#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "console/files/file_system.h"

namespace grixzarn::test_support {

class MemoryFileSystem final : public FileSystem {
 public:
  explicit MemoryFileSystem(std::string directory) : directory_(std::move(directory)) {}

  // A read-only file refuses opening for writing, as its mode says.
  void Put(const std::string& name, std::string bytes, bool read_only = false);
  // Nullptr when there is no such file.
  const std::string* Contents(const std::string& name) const;
  std::vector<std::string> Names() const;

  std::size_t bytes_read() const { return bytes_read_; }
  std::size_t open_descriptors() const { return descriptors_.size(); }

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
  int Lock(int fd) override;
  int Close(int fd) override;
  int Stat(const std::string& path, struct stat& status) override;
  int LinkStat(const std::string& path, struct stat& status) override;
  int ReadLink(const std::string& path, std::string& target) override;
  int Rename(const std::string& from, const std::string& to) override;
  int Unlink(const std::string& path) override;
  int ListDirectory(const std::string& path, std::vector<std::string>& names) override;
  pid_t ProcessId() override { return process_; }
  bool ProcessRuns(pid_t pid) override { return pid == process_; }
  std::uint64_t UnpredictableNumber() override { return ++numbers_given_; }

  // The process that used these files has ended, and the next one (a new id) starts.
  void NextProcess() { ++process_; }

 private:
  struct File {
    std::string bytes;
    mode_t mode = 0644;
  };
  struct Descriptor {
    std::string path;
    bool readable = false;
    bool writable = false;
    std::size_t offset = 0;
  };
  std::string PathOf(const std::string& name) const { return directory_ + "/" + name; }
  Descriptor* Find(int fd);
  ssize_t Store(Descriptor& descriptor, const void* buffer, std::size_t count, std::size_t at);
  static void Describe(const File& file, struct stat& status);

  std::string directory_;
  std::map<std::string, File> files_;
  std::map<int, Descriptor> descriptors_;
  int next_descriptor_ = 3;
  std::size_t bytes_read_ = 0;
  std::uint64_t numbers_given_ = 0;
  pid_t process_ = 1;
};

}  // namespace grixzarn::test_support
