#pragma once
// What the fuzz targets share: a property check that stops the run with a message, a UTF-8
// check, and a file system held in memory that counts what passes through it.

#include <sys/stat.h>
#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "console/files/file_system.h"

namespace grixzarn::fuzzing {

// A broken property is a finding: the message goes to stderr and the run aborts, so that
// libFuzzer saves the input that broke it.
[[noreturn]] void PropertyFailed(std::string_view what, std::string_view detail = {});
inline void Require(bool holds, std::string_view what, std::string_view detail = {}) {
  if (!holds) PropertyFailed(what, detail);
}

// Well-formed UTF-8: no stray continuation byte, no overlong form, no surrogate, nothing
// past U+10FFFF, no character cut off at the end.
bool IsValidUtf8(std::string_view bytes);

// Bytes as printable text for messages: ESC as \e, other bytes outside 0x20..0x7E as \xHH.
std::string Printable(std::string_view bytes);

// A flat directory of regular files in memory, for the file services. Paths are the
// directory's name, a slash and the file's name. Reads and writes can be cut short on
// purpose, and a file can refuse writing, as a read-only file does.
class MemoryFileSystem final : public FileSystem {
 public:
  explicit MemoryFileSystem(std::string directory) : directory_(std::move(directory)) {}

  void Put(const std::string& name, std::string bytes, bool read_only = false);
  // Nullptr when there is no such file.
  const std::string* Contents(const std::string& name) const;
  std::vector<std::string> Names() const;

  // Reads and writes move at most this many bytes per call (0: no limit).
  void LimitTransfer(std::size_t bytes) { transfer_limit_ = bytes; }
  // The n-th write from now on (1: the next) fails with `error_number`, or stores nothing
  // when it is 0, as a full disk does.
  void FailWrite(int n, int error_number) { failing_write_ = n, write_error_ = error_number; }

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
  std::size_t Limited(std::size_t count) const;
  static void Describe(const File& file, struct stat& status);

  std::string directory_;
  std::map<std::string, File> files_;
  std::map<int, Descriptor> descriptors_;
  int next_descriptor_ = 3;
  std::size_t transfer_limit_ = 0;
  int failing_write_ = 0;
  int write_error_ = 0;
  std::size_t bytes_read_ = 0;
};

}  // namespace grixzarn::fuzzing
