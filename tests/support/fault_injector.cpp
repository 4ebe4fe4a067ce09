#include "support/fault_injector.h"

#include <fcntl.h>

#include <algorithm>

namespace grixzarn::test_support {

std::function<bool(const FileCallSeen&)> OnFile(std::string_view name_suffix) {
  return [suffix = std::string(name_suffix)](const FileCallSeen& call) {
    return call.path.ends_with(suffix);
  };
}

std::function<bool(const FileCallSeen&)> OpeningExisting(std::string_view name_suffix,
                                                         int access) {
  return [suffix = std::string(name_suffix), access](const FileCallSeen& call) {
    return call.path.ends_with(suffix) && (call.flags & O_ACCMODE) == access &&
           (call.flags & O_CREAT) == 0;
  };
}

std::function<bool(const FileCallSeen&)> Creating(std::string_view name_suffix) {
  return [suffix = std::string(name_suffix)](const FileCallSeen& call) {
    return call.path.ends_with(suffix) && (call.flags & O_CREAT) != 0;
  };
}

int FaultInjector::CountOf(FileCall call) const {
  return static_cast<int>(std::ranges::count(calls_, call, &FileCallSeen::call));
}

FaultInjector::Armed* FaultInjector::Meet(FileCallSeen call) {
  if (calls_to_death_ > 0 && --calls_to_death_ == 0) Die();
  if (killed_) return &dead_;
  calls_.push_back(call);
  for (Armed& armed : faults_) {
    const Fault& fault = armed.fault;
    if (fault.call != call.call || (fault.matches && !fault.matches(call))) continue;
    ++armed.matched;
    if (armed.matched == fault.occurrence ||
        (fault.persistent && armed.matched > fault.occurrence)) {
      return &armed;
    }
  }
  return nullptr;
}

void FaultInjector::Die() {
  for (const auto& [fd, path] : open_paths_) (void)inner_.Close(fd);
  open_paths_.clear();
  killed_ = true;
}

template <typename Call>
auto FaultInjector::Pass(FileCallSeen seen, Call call) -> decltype(call()) {
  if (const Armed* armed = Meet(std::move(seen))) return -armed->fault.error;
  return call();
}

std::size_t FaultInjector::Limited(std::size_t count) const {
  return transfer_limit_ == 0 ? count : std::min(count, transfer_limit_);
}

std::string FaultInjector::PathOf(int fd) const {
  const auto found = open_paths_.find(fd);
  return found == open_paths_.end() ? std::string() : found->second;
}

int FaultInjector::Open(const std::string& path, int flags, mode_t mode) {
  const int fd = Pass({FileCall::kOpen, path, flags}, [&] { return inner_.Open(path, flags, mode); });
  if (fd >= 0) open_paths_[fd] = path;
  return fd;
}

ssize_t FaultInjector::Read(int fd, void* buffer, std::size_t count) {
  return Pass({FileCall::kRead, PathOf(fd)}, [&] { return inner_.Read(fd, buffer, Limited(count)); });
}

template <typename Store>
ssize_t FaultInjector::PassWrite(FileCallSeen seen, std::size_t count, Store store) {
  Armed* armed = Meet(std::move(seen));
  if (armed == nullptr) return store(Limited(count));
  if (!armed->fault.stored) return -armed->fault.error;
  // The first time the disk takes part of the bytes; after that it is full.
  const std::size_t taken = armed->has_stored ? 0 : std::min(*armed->fault.stored, count);
  armed->has_stored = true;
  return taken == 0 ? 0 : store(taken);
}

ssize_t FaultInjector::Write(int fd, const void* buffer, std::size_t count) {
  return PassWrite({FileCall::kWrite, PathOf(fd)}, count,
                   [&](std::size_t taken) { return inner_.Write(fd, buffer, taken); });
}

ssize_t FaultInjector::WriteAt(int fd, const void* buffer, std::size_t count, off_t offset) {
  return PassWrite({FileCall::kWriteAt, PathOf(fd)}, count, [&](std::size_t taken) {
    return inner_.WriteAt(fd, buffer, taken, offset);
  });
}

off_t FaultInjector::Seek(int fd, off_t offset, int whence) {
  return Pass({FileCall::kSeek, PathOf(fd)}, [&] { return inner_.Seek(fd, offset, whence); });
}

int FaultInjector::Truncate(int fd, off_t length) {
  return Pass({FileCall::kTruncate, PathOf(fd)}, [&] { return inner_.Truncate(fd, length); });
}

int FaultInjector::Sync(int fd) {
  return Pass({FileCall::kSync, PathOf(fd)}, [&] { return inner_.Sync(fd); });
}

int FaultInjector::StatOpen(int fd, struct stat& status) {
  return Pass({FileCall::kStatOpen, PathOf(fd)}, [&] { return inner_.StatOpen(fd, status); });
}

int FaultInjector::ChangeMode(int fd, mode_t mode) {
  return Pass({FileCall::kChangeMode, PathOf(fd)}, [&] { return inner_.ChangeMode(fd, mode); });
}

int FaultInjector::ChangeOwner(int fd, uid_t owner, gid_t group) {
  return Pass({FileCall::kChangeOwner, PathOf(fd)},
              [&] { return inner_.ChangeOwner(fd, owner, group); });
}

int FaultInjector::Lock(int fd) {
  return Pass({FileCall::kLock, PathOf(fd)}, [&] { return inner_.Lock(fd); });
}

int FaultInjector::Close(int fd) {
  const Armed* armed = Meet({FileCall::kClose, PathOf(fd)});
  if (killed_) return -EIO;  // the descriptor went with the process
  // Like the real call, a failing close still releases the descriptor.
  const int result = inner_.Close(fd);
  open_paths_.erase(fd);
  return armed != nullptr ? -armed->fault.error : result;
}

int FaultInjector::Stat(const std::string& path, struct stat& status) {
  return Pass({FileCall::kStat, path}, [&] { return inner_.Stat(path, status); });
}

int FaultInjector::LinkStat(const std::string& path, struct stat& status) {
  return Pass({FileCall::kLinkStat, path}, [&] { return inner_.LinkStat(path, status); });
}

int FaultInjector::ReadLink(const std::string& path, std::string& target) {
  return Pass({FileCall::kReadLink, path}, [&] { return inner_.ReadLink(path, target); });
}

int FaultInjector::Rename(const std::string& from, const std::string& to) {
  return Pass({FileCall::kRename, to}, [&] { return inner_.Rename(from, to); });
}

int FaultInjector::Unlink(const std::string& path) {
  return Pass({FileCall::kUnlink, path}, [&] { return inner_.Unlink(path); });
}

int FaultInjector::ListDirectory(const std::string& path, std::vector<std::string>& names) {
  return Pass({FileCall::kListDirectory, path}, [&] { return inner_.ListDirectory(path, names); });
}

}  // namespace grixzarn::test_support
