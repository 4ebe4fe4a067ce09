/*
 * Passes file calls on to a wrapped file system and makes chosen ones fail, come up short or end
 * the simulated process. Meet records a call, counts it against the armed faults and returns the
 * one that fires, or null when the call may go through. Calls on a descriptor carry no path, so
 * Open notes it in open_paths_ for the matchers to compare. Once Die has set killed_, later calls
 * no longer reach the inner file system. Errors are returned as negative errno values.
 */
#include "support/fault_injector.h"

#include <algorithm>

namespace grixzarn::test_support {

// The suffix is copied into the closure, since the view passed in may be gone by the time a call
// is matched.
std::function<bool(const FileCallSeen&)> OnFile(std::string_view name_suffix) {
  return [suffix = std::string(name_suffix)](const FileCallSeen& call) {
    return call.path.ends_with(suffix);
  };
}

// The access mode is compared as a masked value and not tested as a bit, because read-only access
// need not have a bit of its own.
std::function<bool(const FileCallSeen&)> OpeningExisting(std::string_view name_suffix,
                                                         OpenFlags access) {
  return [suffix = std::string(name_suffix), access](const FileCallSeen& call) {
    return call.path.ends_with(suffix) && (call.flags & kOpenAccessMask) == access &&
           (call.flags & kOpenCreate) == 0;
  };
}

std::function<bool(const FileCallSeen&)> Creating(std::string_view name_suffix) {
  return [suffix = std::string(name_suffix)](const FileCallSeen& call) {
    return call.path.ends_with(suffix) && (call.flags & kOpenCreate) != 0;
  };
}

int FaultInjector::CountOf(FileCall call) const {
  return static_cast<int>(std::count_if(calls_.begin(), calls_.end(),
                                       [&](const FileCallSeen& seen) { return seen.call == call; }));
}

// The countdown runs first, so with calls_to_death_ at 3 two calls pass and the third dies without
// being recorded or carried out; 0 means no death is planned. The first fault that fires ends the
// search, so faults after it do not count that call.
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

// The real listing is made before the fault is applied, so names may already hold entries when an
// error comes back.
int FaultInjector::ListDirectory(const std::string& path, std::vector<std::string>& names) {
  const Armed* armed = Meet({FileCall::kListDirectory, path});
  if (killed_) return -EIO;
  if (AtDescriptorLimit()) return -EMFILE;
  const int listed = inner_.ListDirectory(path, names);
  return armed == nullptr || listed < 0 ? listed : -armed->fault.error;
}

// Closes the descriptors through inner_ directly, as the system does when a process ends, so these
// closes are neither recorded nor matched against faults.
void FaultInjector::Die() {
  for (const auto& [fd, path] : open_paths_) (void)inner_.Close(fd);
  open_paths_.clear();
  killed_ = true;
}

// A limit of 0 means none; with a limit of 10, a write of 33 bytes passes on 10.
std::size_t FaultInjector::Limited(std::size_t count) const {
  return transfer_limit_ == 0 ? count : std::min(count, transfer_limit_);
}

std::string FaultInjector::PathOf(int fd) const {
  const auto found = open_paths_.find(fd);
  return found == open_paths_.end() ? std::string() : found->second;
}

int FaultInjector::Open(const std::string& path, OpenFlags flags, FileMode mode) {
  const int fd = Pass({FileCall::kOpen, path, flags}, [&] {
    return AtDescriptorLimit() ? -EMFILE : inner_.Open(path, flags, mode);
  });
  if (fd >= 0) open_paths_[fd] = path;
  most_open_ = std::max(most_open_, open_paths_.size());
  return fd;
}

// With a stored amount of 100, a write of 400 bytes passes on 100, and a later one that meets the
// same fault returns 0 without touching the file. A fault with no stored amount returns its error
// at once.
template <typename Store>
ByteCount FaultInjector::PassWrite(FileCallSeen seen, std::size_t count, Store store) {
  Armed* armed = Meet(std::move(seen));
  if (armed == nullptr) return store(Limited(count));
  if (!armed->fault.stored) return -armed->fault.error;
  // The first time the disk takes part of the bytes; after that it is full.
  const std::size_t taken = armed->has_stored ? 0 : std::min(*armed->fault.stored, count);
  armed->has_stored = true;
  return taken == 0 ? 0 : store(taken);
}

ByteCount FaultInjector::Write(int fd, const void* buffer, std::size_t count) {
  return PassWrite({FileCall::kWrite, PathOf(fd)}, count,
                   [&](std::size_t taken) { return inner_.Write(fd, buffer, taken); });
}

ByteCount FaultInjector::WriteAt(int fd, const void* buffer, std::size_t count, FileOffset offset) {
  return PassWrite({FileCall::kWriteAt, PathOf(fd)}, count, [&](std::size_t taken) {
    return inner_.WriteAt(fd, buffer, taken, offset);
  });
}

int FaultInjector::Close(int fd) {
  const Armed* armed = Meet({FileCall::kClose, PathOf(fd)});
  if (killed_) return -EIO;  // the descriptor went with the process
  // Like the real call, a failing close still releases the descriptor.
  const int result = inner_.Close(fd);
  // Erased after Meet has used the path, and also when the close fails, since the number may be
  // given to another file next.
  open_paths_.erase(fd);
  return armed != nullptr ? -armed->fault.error : result;
}

}  // namespace grixzarn::test_support
