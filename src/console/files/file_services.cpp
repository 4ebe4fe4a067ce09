#include "console/files/file_services.h"

#include <algorithm>
#include <cerrno>
#include <limits>
#include <stdexcept>
#include <utility>
#include <vector>

#include "console/files/file_steps.h"
#include "console/files/overwritten_bytes.h"

namespace grixzarn {

namespace {

constexpr int kMostLinkHops = 32;  // beyond this a chain of links counts as a loop

bool SameNameIgnoringCase(std::string_view a, std::string_view b) {
  const auto fold = [](char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 32) : c; };
  return std::equal(a.begin(), a.end(), b.begin(), b.end(),
                    [&](char x, char y) { return fold(x) == fold(y); });
}

// For refusals that no errno describes, such as a name that is not a regular file; the error then
// carries no step or errno as its cause.
[[noreturn]] void Raise(RunErrorCode code, CallSite where) { throw RunError(code, where); }

[[noreturn]] void Raise(const FileFailure& failure, OpenMode mode, CallSite where) {
  throw ErrorFor(failure, mode, where);
}

}  // namespace

// The source is left without services_, so its destructor unlocks nothing and the lock is given up
// just once.
FileLock::FileLock(FileLock&& other) noexcept
    : services_(std::exchange(other.services_, nullptr)), number_(other.number_) {}

FileLock& FileLock::operator=(FileLock&& other) noexcept {
  if (this != &other) {
    // The lock held so far must go before its number is overwritten, or nothing could release it
    // any more.
    Release();
    services_ = std::exchange(other.services_, nullptr);
    number_ = other.number_;
  }
  return *this;
}

FileLock::~FileLock() { Release(); }

void FileLock::Release() {
  // services_ is cleared before Unlock runs, so releasing again does nothing.
  if (services_ != nullptr) std::exchange(services_, nullptr)->Unlock(number_);
}

// Only a reference to file_system is kept: it must outlive this object, whose destructor still
// closes through it.
FileServices::FileServices(FileSystem& file_system, std::string directory)
    : file_system_(file_system), directory_(std::move(directory)) {}

FileServices::~FileServices() {
  // Files go before locks: a borrowed descriptor is synced here and closed only by the loop over
  // locks_ below.
  for (auto& [number, file] : open_files_) {
    if (file.output) {
      file.output->Discard();
    } else {
      (void)SyncWritten(file_system_, file.descriptor, file.written);
      if (!file.borrowed) (void)file_system_.Close(file.descriptor);
    }
  }
  for (auto& [number, lock] : locks_) (void)file_system_.Close(lock.opening.descriptor);
}

int FileServices::OpenForRandomAccess(const std::string& path, OpenFile& file,
                                      bool& created_failed) {
  file.path = path;
  file.mode = OpenMode::kRandom;
  file.readable = true;
  created_failed = false;
  int descriptor = file_system_.Open(path, kOpenReadWrite | kOpenFlags, 0);
  if (descriptor == -ENOENT) {
    descriptor = file_system_.Open(path, kOpenReadWrite | kOpenCreate | kOpenFlags, kNewFileMode);
    created_failed = descriptor < 0;
  } else if (descriptor < 0 && RefusesAccess(-descriptor)) {
    file.write_refusal = -descriptor;
    descriptor = file_system_.Open(path, kOpenWriteOnly | kOpenFlags, 0);
    if (descriptor >= 0) {
      file.readable = false;
      file.write_refusal = 0;
    } else if (RefusesAccess(-descriptor)) {
      descriptor = file_system_.Open(path, kOpenReadOnly | kOpenFlags, 0);
    }
  }
  file.descriptor = descriptor;
  return descriptor;
}

FileHandle FileServices::OpenRandom(std::string_view name, CallSite where) {
  // A locked file is known by the name it was locked under, without a look at the folder,
  // which would cost a descriptor of its own.
  const auto locked = std::find_if(locks_.begin(), locks_.end(),
                                   [&](const auto& held) { return held.second.name == name; });
  const std::string path =
      locked != locks_.end() ? locked->second.path : PathOf(name, OpenMode::kRandom, where);
  for (const auto& [number, lock] : locks_) {
    if (lock.path != path) continue;
    OpenFile file;
    file.path = path;
    file.descriptor = lock.opening.descriptor;
    file.readable = lock.opening.readable;
    file.write_refusal = lock.opening.write_refusal;
    file.borrowed = true;
    return Register(std::move(file));
  }
  RefuseIfNotRegular(path, where);

  OpenFile file;
  bool created_failed = false;
  const int descriptor = OpenForRandomAccess(path, file, created_failed);
  if (created_failed) throw CreateError(file_system_, directory_, -descriptor, file.mode, where);
  if (descriptor < 0) Raise({FileStep::kOpen, -descriptor}, file.mode, where);

  FileStatus status{};
  if (file_system_.StatOpen(descriptor, status) < 0 || !IsRegularFile(status.mode)) {
    (void)file_system_.Close(descriptor);
    Raise(RunErrorCode::kPathFileAccessError, where);
  }
  return Register(std::move(file));
}

FileHandle FileServices::OpenOutput(std::string_view name, CallSite where) {
  const std::string target = LinkTarget(PathOf(name, OpenMode::kOutput, where), where);
  RefuseIfNotRegular(target, where);
  OpenFile file;
  file.path = target;
  file.mode = OpenMode::kOutput;
  file.output.emplace(file_system_, target, where);
  return Register(std::move(file));
}

void FileServices::Seek(FileHandle handle, std::uint64_t offset, CallSite where) {
  OpenFile& file = Find(handle);
  if (offset > static_cast<std::uint64_t>(std::numeric_limits<FileOffset>::max())) {
    Raise({FileStep::kSeek, EINVAL}, file.mode, where);
  }
  const FileOffset result =
      file_system_.Seek(file.descriptor, static_cast<FileOffset>(offset), SEEK_SET);
  if (result < 0) Raise({FileStep::kSeek, static_cast<int>(-result)}, file.mode, where);
}

std::size_t FileServices::Read(FileHandle handle, std::span<std::uint8_t> into,
                               CallSite where) {
  OpenFile& file = Find(handle);
  if (!file.readable) Raise({FileStep::kRead, EBADF}, file.mode, where);
  std::size_t got = 0;
  while (got < into.size()) {
    const ByteCount result =
        file_system_.Read(file.descriptor, into.data() + got, into.size() - got);
    if (result < 0) Raise({FileStep::kRead, static_cast<int>(-result)}, file.mode, where);
    if (result == 0) break;  // the end of the file
    got += static_cast<std::size_t>(result);
  }
  return got;
}

void FileServices::WriteAt(FileHandle handle, std::uint64_t offset,
                           std::span<const std::uint8_t> bytes, CallSite where) {
  OpenFile& file = Find(handle);
  if (file.write_refusal != 0) Raise({FileStep::kWrite, file.write_refusal}, file.mode, where);
  constexpr auto kLargest = static_cast<std::uint64_t>(std::numeric_limits<FileOffset>::max());
  if (offset > kLargest || bytes.size() > kLargest - offset) {
    Raise({FileStep::kSeek, EINVAL}, file.mode, where);
  }
  if (bytes.empty()) return;
  const auto at = static_cast<FileOffset>(offset);
  const OverwrittenBytes before =
      OverwrittenBytes::Before(file_system_, file.descriptor, file.readable, at, bytes.size());
  const ByteCount result = file_system_.WriteAt(file.descriptor, bytes.data(), bytes.size(), at);
  file.written = true;
  if (result == static_cast<ByteCount>(bytes.size())) return;
  before.PutBack(file_system_, file.descriptor, at);
  // Fewer bytes stored, without an errno, is the disk (or the file-size limit) full.
  Fail(handle, file, {FileStep::kWrite, result < 0 ? static_cast<int>(-result) : 0}, where);
}

void FileServices::AddOutput(FileHandle handle, std::string_view bytes, CallSite where) {
  OpenFile& file = Find(handle);
  if (!file.output) Raise({FileStep::kWrite, EBADF}, file.mode, where);
  file.output->Add(bytes);
}

void FileServices::Close(FileHandle handle, CallSite where) {
  // Moved out and erased first, so the handle is already invalid when FinishFile fails and Raise
  // throws.
  OpenFile file = std::move(Find(handle));
  open_files_.erase(handle.number);
  if (const auto failure = FinishFile(file)) Raise(*failure, file.mode, where);
}

void FileServices::CloseAllOpenFiles(const std::function<void(const RunError&)>& report,
                                      CallSite where) {
  while (!open_files_.empty()) {
    OpenFile file = std::move(open_files_.begin()->second);
    // Erased before `report` is called, so the loop always moves on and a failure is not met again
    // even if `report` throws.
    open_files_.erase(open_files_.begin());
    if (file.output) {
      Discard(file);
      continue;
    }
    if (const auto failure = FinishFile(file)) {
      // Whatever step failed, closing can only report these two.
      report(ErrorFor({FileStep::kFlush, failure->error_number}, file.mode, where));
    }
  }
}

FileLock FileServices::Lock(std::string_view name, const LockWait& wait) {
  // Without a listing there is no lock either; the save's own opening then reports why.
  std::string path;
  if (FindPath(name, path) < 0) return {};
  FileStatus status{};
  if (file_system_.Stat(path, status) == 0 && !IsRegularFile(status.mode)) return {};
  HeldLock lock{std::string(name), path, {}};
  bool created_failed = false;
  const int descriptor = OpenForRandomAccess(path, lock.opening, created_failed);
  if (descriptor < 0) return {};
  const auto started = std::chrono::steady_clock::now();
  try {
    int locked = -EWOULDBLOCK;
    while (file_system_.StatOpen(descriptor, status) == 0 && IsRegularFile(status.mode) &&
           (locked = file_system_.TryLock(descriptor)) == -EWOULDBLOCK) {
      wait(std::chrono::steady_clock::now() - started);
    }
    if (locked < 0) {
      (void)file_system_.Close(descriptor);
      return {};
    }
  } catch (...) {
    (void)file_system_.Close(descriptor);
    throw;
  }
  const int number = ++last_number_;
  locks_.emplace(number, std::move(lock));
  return FileLock(*this, number);
}

// The lock goes with its descriptor. A file still open through it (a save that failed, not
// yet closed) takes the descriptor over, so that its sync and close come after the report.
void FileServices::Unlock(int number) {
  const auto found = locks_.find(number);
  if (found == locks_.end()) return;
  const int descriptor = found->second.opening.descriptor;
  locks_.erase(found);
  for (auto& [handle, file] : open_files_) {
    if (file.borrowed && file.descriptor == descriptor) {
      file.borrowed = false;
      return;
    }
  }
  (void)file_system_.Close(descriptor);
}

// The entry of the directory that carries the name in any letter case, the name exactly as
// given preferred; the name as given when there is none. A listing that fails, even part way,
// is no proof that there is none: taken as one, it would make a new empty data file beside
// the user's own in another letter case.
int FileServices::FindPath(std::string_view name, std::string& path) {
  std::vector<std::string> names;
  if (const int listed = file_system_.ListDirectory(directory_, names); listed < 0) return listed;
  std::string found(name);
  if (std::find(names.begin(), names.end(), name) == names.end()) {
    std::sort(names.begin(), names.end());  // the same choice on every run
    const auto match = std::find_if(names.begin(), names.end(), [&](const std::string& entry) {
      return SameNameIgnoringCase(entry, name);
    });
    if (match != names.end()) found = *match;
  }
  path = directory_ + "/" + found;
  return 0;
}

std::string FileServices::PathOf(std::string_view name, OpenMode mode, CallSite where) {
  std::string path;
  if (const int found = FindPath(name, path); found < 0) {
    Raise({FileStep::kList, -found}, mode, where);
  }
  return path;
}

// The file a chain of symbolic links ends at, which need not exist yet.
std::string FileServices::LinkTarget(const std::string& path, CallSite where) {
  std::string current = path;
  for (int hop = 0; hop < kMostLinkHops; ++hop) {
    FileStatus status{};
    if (file_system_.LinkStat(current, status) != 0 || !IsLink(status.mode)) return current;
    std::string target;
    if (const int result = file_system_.ReadLink(current, target); result < 0) {
      Raise({FileStep::kOpen, -result}, OpenMode::kOutput, where);
    }
    current = target.starts_with('/') ? target : DirectoryOf(current) + "/" + target;
  }
  Raise({FileStep::kOpen, ELOOP}, OpenMode::kOutput, where);
}

// A directory, FIFO, device or socket under the name is refused before it is opened, so
// that nothing waits on it or writes into it.
void FileServices::RefuseIfNotRegular(const std::string& path, CallSite where) {
  FileStatus status{};
  if (file_system_.Stat(path, status) == 0 && !IsRegularFile(status.mode)) {
    Raise(RunErrorCode::kPathFileAccessError, where);
  }
}

FileHandle FileServices::Register(OpenFile file) {
  // Counting starts at 1 and numbers are not reused, so a default FileHandle (0) or a closed one
  // finds nothing. Locks draw on the same counter.
  const FileHandle handle{++last_number_};
  open_files_.emplace(handle.number, std::move(file));
  return handle;
}

FileServices::OpenFile& FileServices::Find(FileHandle handle) {
  const auto found = open_files_.find(handle.number);
  // A stale handle is a mistake in the calling code, not a file failure, hence no RunError. The
  // reference returned is good until the entry is erased.
  if (found == open_files_.end()) throw std::logic_error("file handle is not open");
  return found->second;
}

std::optional<FileFailure> FileServices::FinishFile(OpenFile& file) {
  if (file.output) return file.output->Finish();
  if (file.borrowed) return SyncWritten(file_system_, file.descriptor, file.written);
  return SyncAndClose(file_system_, file.descriptor, file.written);
}

// A write that could not store everything closes its file before "Disk full" is raised.
void FileServices::Fail(FileHandle handle, OpenFile& file, const FileFailure& failure,
                        CallSite where) {
  const RunError error = ErrorFor(failure, file.mode, where);
  // The reported code decides, so ENOSPC, EDQUOT, EFBIG and a short write without errno all close
  // the file; after other failures it stays open. `error` is built beforehand because `file`
  // refers to the entry erased here.
  if (error.code() == RunErrorCode::kDiskFull) {
    OpenFile dropped = std::move(file);
    open_files_.erase(handle.number);
    Discard(dropped);
  }
  throw error;
}

// Closes without writing anything out; a new output file is removed.
void FileServices::Discard(OpenFile& file) {
  // A borrowed descriptor is left alone, since its lock still needs it and closes it later.
  if (file.output) {
    file.output->Discard();
  } else if (!file.borrowed) {
    (void)file_system_.Close(file.descriptor);
  }
}

}  // namespace grixzarn
