#pragma once
// A flat directory of regular files held in memory, for runs of the file services that must
// be fast and touch no disk (the fuzz targets). Paths are the directory's name, a slash and
// the file's name. Faults come from a FaultInjector in front of it.

#include <sys/stat.h>
#include <sys/types.h>

#include <cstddef>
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
  static void Describe(const File& file, struct stat& status);

  std::string directory_;
  std::map<std::string, File> files_;
  std::map<int, Descriptor> descriptors_;
  int next_descriptor_ = 3;
  std::size_t bytes_read_ = 0;
};

}  // namespace grixzarn::test_support
