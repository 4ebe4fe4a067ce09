/*
 * Stands in front of the real file calls and makes chosen ones fail. Each call first goes to Meet,
 * which records it and looks for an armed fault that is due; if there is one, the caller gets a
 * negative errno, otherwise the real call runs. Open and Close keep a map from descriptor to path,
 * so that calls which know only a descriptor can still be matched by file name.
 */
#include "file_fault_injector.h"

#include <fcntl.h>

#include <algorithm>

namespace grixzarn::testing {

// The suffix is copied into the closure, because the matcher is kept in a fault and may outlive
// the text behind the view. The path must end with it: HOLLENT.CFG does not match HOLLENT.CFG.new.
std::function<bool(const FileCallSeen&)> OnFile(std::string_view name_suffix) {
  return [suffix = std::string(name_suffix)](const FileCallSeen& call) {
    return call.path.ends_with(suffix);
  };
}

std::function<bool(const FileCallSeen&)> OpeningExisting(std::string_view name_suffix,
                                                         int access) {
  return [suffix = std::string(name_suffix), access](const FileCallSeen& call) {
    // The access mode is a field and not a set of bits, as O_RDONLY is 0, so it is masked out and
    // compared whole. Only Open hands its flags to Meet, which makes this a matcher for kOpen
    // faults.
    return call.path.ends_with(suffix) && (call.flags & O_ACCMODE) == access &&
           (call.flags & O_CREAT) == 0;
  };
}

std::function<bool(const FileCallSeen&)> Creating(std::string_view name_suffix) {
  return [suffix = std::string(name_suffix)](const FileCallSeen& call) {
    return call.path.ends_with(suffix) && (call.flags & O_CREAT) != 0;
  };
}

// Calls that were made to fail count too, since Meet records before it decides.
int FaultInjector::CountOf(FileCall call) const {
  return static_cast<int>(std::ranges::count(calls_, call, &FileCallSeen::call));
}

// Occurrences count from 1, and only calls that match are counted. The search stops at the first
// fault that is due, so later ones do not count that call: of two faults alike with occurrence 1,
// the first takes the first call and the second takes the next.
FaultInjector::Armed* FaultInjector::Meet(FileCallSeen call) {
  calls_.push_back(call);
  for (Armed& armed : faults_) {
    const Fault& fault = armed.fault;
    // A fault without a matcher applies to its call on any path.
    if (fault.call != call.call || (fault.matches && !fault.matches(call))) continue;
    ++armed.matched;
    if (armed.matched == fault.occurrence ||
        (fault.persistent && armed.matched > fault.occurrence)) {
      return &armed;
    }
  }
  return nullptr;
}

// A descriptor not opened through Open has no entry and gives an empty path.
std::string FaultInjector::PathOf(int fd) const {
  const auto found = open_paths_.find(fd);
  return found == open_paths_.end() ? std::string() : found->second;
}

int FaultInjector::Open(const std::string& path, int flags, mode_t mode) {
  if (const Armed* fault = Meet({FileCall::kOpen, path, flags})) return -fault->fault.error;
  const int fd = real_.Open(path, flags, mode);
  // Only a successful open is entered, and a number the system hands out again gets its new path.
  if (fd >= 0) open_paths_[fd] = path;
  return fd;
}

ssize_t FaultInjector::Read(int fd, void* buffer, std::size_t count) {
  if (const Armed* fault = Meet({FileCall::kRead, PathOf(fd)})) return -fault->fault.error;
  return real_.Read(fd, buffer, count);
}

// A fault with a stored count acts as a filling disk and its error is not used. With 4 stored, a
// write of 10 returns 4, and if the fault persists, later ones return 0. What a smaller first
// write leaves over is not carried on: with 10 stored, a write of 4 is followed by 0.
ssize_t FaultInjector::Write(int fd, const void* buffer, std::size_t count) {
  Armed* armed = Meet({FileCall::kWrite, PathOf(fd)});
  if (armed == nullptr) return real_.Write(fd, buffer, count);
  if (!armed->fault.stored) return -armed->fault.error;
  // The first time the disk takes part of the bytes; after that it is full.
  const std::size_t taken = armed->has_stored ? 0 : std::min(*armed->fault.stored, count);
  armed->has_stored = true;
  return taken == 0 ? 0 : real_.Write(fd, buffer, taken);
}

off_t FaultInjector::Seek(int fd, off_t offset, int whence) {
  if (const Armed* fault = Meet({FileCall::kSeek, PathOf(fd)})) return -fault->fault.error;
  return real_.Seek(fd, offset, whence);
}

int FaultInjector::Truncate(int fd, off_t length) {
  if (const Armed* fault = Meet({FileCall::kTruncate, PathOf(fd)})) return -fault->fault.error;
  return real_.Truncate(fd, length);
}

int FaultInjector::Sync(int fd) {
  if (const Armed* fault = Meet({FileCall::kSync, PathOf(fd)})) return -fault->fault.error;
  return real_.Sync(fd);
}

int FaultInjector::StatOpen(int fd, struct stat& status) {
  if (const Armed* fault = Meet({FileCall::kStatOpen, PathOf(fd)})) return -fault->fault.error;
  return real_.StatOpen(fd, status);
}

int FaultInjector::ChangeMode(int fd, mode_t mode) {
  if (const Armed* fault = Meet({FileCall::kChangeMode, PathOf(fd)})) return -fault->fault.error;
  return real_.ChangeMode(fd, mode);
}

// The path is looked up for Meet before the entry is erased below.
int FaultInjector::Close(int fd) {
  const Armed* fault = Meet({FileCall::kClose, PathOf(fd)});
  // Like the real call, a failing close still releases the descriptor.
  const int result = real_.Close(fd);
  open_paths_.erase(fd);
  return fault != nullptr ? -fault->fault.error : result;
}

int FaultInjector::Stat(const std::string& path, struct stat& status) {
  if (const Armed* fault = Meet({FileCall::kStat, path})) return -fault->fault.error;
  return real_.Stat(path, status);
}

int FaultInjector::LinkStat(const std::string& path, struct stat& status) {
  if (const Armed* fault = Meet({FileCall::kLinkStat, path})) return -fault->fault.error;
  return real_.LinkStat(path, status);
}

int FaultInjector::ReadLink(const std::string& path, std::string& target) {
  if (const Armed* fault = Meet({FileCall::kReadLink, path})) return -fault->fault.error;
  return real_.ReadLink(path, target);
}

// Matched by the destination, so a matcher for the source's name does not find it. When the fault
// is due, nothing is moved.
int FaultInjector::Rename(const std::string& from, const std::string& to) {
  if (const Armed* fault = Meet({FileCall::kRename, to})) return -fault->fault.error;
  return real_.Rename(from, to);
}

int FaultInjector::Unlink(const std::string& path) {
  if (const Armed* fault = Meet({FileCall::kUnlink, path})) return -fault->fault.error;
  return real_.Unlink(path);
}

// On a fault the caller's list is left as it was.
int FaultInjector::ListDirectory(const std::string& path, std::vector<std::string>& names) {
  if (const Armed* fault = Meet({FileCall::kListDirectory, path})) return -fault->fault.error;
  return real_.ListDirectory(path, names);
}

}  // namespace grixzarn::testing
