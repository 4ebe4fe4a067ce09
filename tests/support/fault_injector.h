#pragma once
// A FileSystem that passes every call to another one (the real file system, or one held in
// memory), except the calls a test chose to fail: an errno at a given step, a write that
// stores fewer bytes than asked, reads and writes that move only a few bytes at a time, or
// every call from one on, as when the process is killed there.

#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "console/files/file_system.h"

namespace grixzarn::test_support {

enum class FileCall {
  kOpen, kRead, kWrite, kWriteAt, kSeek, kTruncate, kSync, kStatOpen, kChangeMode,
  kChangeOwner, kLock, kListAttributes, kGetAttribute, kSetAttribute, kRemoveAttribute, kClose,
  kStat, kLinkStat, kReadLink, kRename, kUnlink, kListDirectory,
};

// One call as the file system saw it; calls on a descriptor carry the path it was opened by.
struct FileCallSeen {
  FileCall call;
  std::string path;
  OpenFlags flags = 0;  // open only
};

struct Fault {
  FileCall call;
  // The errno the call fails with; for a write, 0 stores nothing, as a full disk does.
  int error = 0;
  // Which calls of that kind the fault applies to; empty: all of them.
  std::function<bool(const FileCallSeen&)> matches = {};
  int occurrence = 1;       // the matching call that fails first (1: the first one after Inject)
  bool persistent = false;  // every later matching call fails too
  // For a write (positioned or not): store only this many bytes instead of failing (later
  // ones, with `persistent`, store nothing), as a disk that fills up does.
  std::optional<std::size_t> stored = std::nullopt;
};

// Predicates for Fault::matches.
std::function<bool(const FileCallSeen&)> OnFile(std::string_view name_suffix);
// Opens of `name_suffix` with this access mode (kOpenReadOnly, kOpenWriteOnly,
// kOpenReadWrite), without kOpenCreate.
std::function<bool(const FileCallSeen&)> OpeningExisting(std::string_view name_suffix,
                                                         OpenFlags access);
// Opens with kOpenCreate of a path ending in `name_suffix`.
std::function<bool(const FileCallSeen&)> Creating(std::string_view name_suffix);

class FaultInjector final : public FileSystem {
 public:
  explicit FaultInjector(FileSystem& inner) : inner_(inner) {}

  void Inject(Fault fault) { faults_.push_back({std::move(fault), 0}); }
  // Reads and writes move at most this many bytes per call (0: no limit).
  void LimitTransfer(std::size_t bytes) { transfer_limit_ = bytes; }
  // The process dies just before its n-th file call from now on (1: the next one): every
  // descriptor opened through here is closed, which releases its locks as the end of a
  // process does, and from then on no call reaches the file system (each fails with EIO).
  // What is on disk is then exactly what a SIGKILL at that moment leaves.
  void KillAt(int n) { calls_to_death_ = n; }
  bool killed() const { return killed_; }
  // Names this process `pid` from now on, so that what it leaves looks like another
  // process's: one that has ended, for a test of what a killed run leaves behind.
  void ActAs(ProcessNumber pid) { acting_as_ = pid; }

  // At most this many descriptors open through here at once, as under a descriptor limit:
  // an open beyond it fails with EMFILE, and so does a folder listing, which needs one for
  // the moment.
  void LimitDescriptors(std::size_t most) { descriptor_limit_ = most; }
  // The most descriptors that were open through here at once.
  std::size_t most_open() const { return most_open_; }

  const std::vector<FileCallSeen>& calls() const { return calls_; }
  int CountOf(FileCall call) const;

  int Open(const std::string& path, OpenFlags flags, FileMode mode) override;
  ByteCount Write(int fd, const void* buffer, std::size_t count) override;
  ByteCount WriteAt(int fd, const void* buffer, std::size_t count, FileOffset offset) override;
  int Close(int fd) override;
  // Calls on a descriptor are known by the path it was opened with; a rename by its target.
  ByteCount Read(int fd, void* buffer, std::size_t count) override {
    return Pass({FileCall::kRead, PathOf(fd)},
                [&] { return inner_.Read(fd, buffer, Limited(count)); });
  }
  FileOffset Seek(int fd, FileOffset offset, int whence) override {
    return Pass({FileCall::kSeek, PathOf(fd)}, [&] { return inner_.Seek(fd, offset, whence); });
  }
  int Truncate(int fd, FileOffset length) override {
    return Pass({FileCall::kTruncate, PathOf(fd)}, [&] { return inner_.Truncate(fd, length); });
  }
  int Sync(int fd) override {
    return Pass({FileCall::kSync, PathOf(fd)}, [&] { return inner_.Sync(fd); });
  }
  int StatOpen(int fd, FileStatus& status) override {
    return Pass({FileCall::kStatOpen, PathOf(fd)}, [&] { return inner_.StatOpen(fd, status); });
  }
  int ChangeMode(int fd, FileMode mode) override {
    return Pass({FileCall::kChangeMode, PathOf(fd)}, [&] { return inner_.ChangeMode(fd, mode); });
  }
  int ChangeOwner(int fd, UserId owner, GroupId group) override {
    return Pass({FileCall::kChangeOwner, PathOf(fd)},
                [&] { return inner_.ChangeOwner(fd, owner, group); });
  }
  int TryLock(int fd) override {
    return Pass({FileCall::kLock, PathOf(fd)}, [&] { return inner_.TryLock(fd); });
  }
  int ListAttributes(int fd, std::vector<std::string>& names) override {
    return Pass({FileCall::kListAttributes, PathOf(fd)},
                [&] { return inner_.ListAttributes(fd, names); });
  }
  int GetAttribute(int fd, const std::string& name, std::string& value) override {
    return Pass({FileCall::kGetAttribute, PathOf(fd)},
                [&] { return inner_.GetAttribute(fd, name, value); });
  }
  int SetAttribute(int fd, const std::string& name, std::string_view value) override {
    return Pass({FileCall::kSetAttribute, PathOf(fd)},
                [&] { return inner_.SetAttribute(fd, name, value); });
  }
  int RemoveAttribute(int fd, const std::string& name) override {
    return Pass({FileCall::kRemoveAttribute, PathOf(fd)},
                [&] { return inner_.RemoveAttribute(fd, name); });
  }
  int Stat(const std::string& path, FileStatus& status) override {
    return Pass({FileCall::kStat, path}, [&] { return inner_.Stat(path, status); });
  }
  int LinkStat(const std::string& path, FileStatus& status) override {
    return Pass({FileCall::kLinkStat, path}, [&] { return inner_.LinkStat(path, status); });
  }
  int ReadLink(const std::string& path, std::string& target) override {
    return Pass({FileCall::kReadLink, path}, [&] { return inner_.ReadLink(path, target); });
  }
  int Rename(const std::string& from, const std::string& to) override {
    return Pass({FileCall::kRename, to}, [&] { return inner_.Rename(from, to); });
  }
  int Unlink(const std::string& path) override {
    return Pass({FileCall::kUnlink, path}, [&] { return inner_.Unlink(path); });
  }
  // A listing fails part way, as readdir does: the names read before the failure (here,
  // all of them) are left in `names`.
  int ListDirectory(const std::string& path, std::vector<std::string>& names) override;
  ProcessNumber ProcessId() override { return acting_as_ != 0 ? acting_as_ : inner_.ProcessId(); }
  std::uint64_t UnpredictableNumber() override { return inner_.UnpredictableNumber(); }

 private:
  struct Armed {
    Fault fault;
    int matched = 0;          // matching calls seen so far
    bool has_stored = false;  // a partial write has taken its bytes
  };
  // The fault that this call meets, if any; after the process's death, every call meets one.
  Armed* Meet(FileCallSeen call);
  // A write that meets a fault stores what the fault lets through, if anything.
  template <typename Store>
  ByteCount PassWrite(FileCallSeen seen, std::size_t count, Store store);
  void Die();
  // The call itself unless it meets a fault, which it then fails with.
  template <typename Call>
  auto Pass(FileCallSeen seen, Call call) -> decltype(call()) {
    if (const Armed* armed = Meet(std::move(seen))) return -armed->fault.error;
    return call();
  }
  std::size_t Limited(std::size_t count) const;
  bool AtDescriptorLimit() const {
    return descriptor_limit_ && open_paths_.size() >= *descriptor_limit_;
  }
  std::string PathOf(int fd) const;

  FileSystem& inner_;
  std::vector<Armed> faults_;
  std::vector<FileCallSeen> calls_;
  std::map<int, std::string> open_paths_;
  std::size_t transfer_limit_ = 0;
  std::optional<std::size_t> descriptor_limit_;
  std::size_t most_open_ = 0;
  int calls_to_death_ = 0;
  bool killed_ = false;
  ProcessNumber acting_as_ = 0;
  Armed dead_{Fault{FileCall::kOpen, EIO}};
};

}  // namespace grixzarn::test_support
