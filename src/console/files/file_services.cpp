#include "console/files/file_services.h"

#include <fcntl.h>

#include <algorithm>
#include <cerrno>
#include <limits>
#include <stdexcept>
#include <utility>
#include <vector>

#include "console/base_name.h"
#include "console/files/replacement_name.h"

namespace grixzarn {

namespace {

// Never wait on a FIFO or become a terminal's controlling process while opening; the file
// is refused afterwards anyway unless it is a regular file.
constexpr int kOpenFlags = O_NONBLOCK | O_NOCTTY;
constexpr mode_t kNewFileMode = 0666;        // normal attributes; the umask applies
constexpr mode_t kPrivateFileMode = 0600;    // until the old file's owner and bits are given
constexpr int kMostLinkHops = 32;            // beyond this a chain of links counts as a loop
// Names are unpredictable, so a clash is a coincidence or a name taken on purpose; either
// way another try is cheap, and a bound keeps a hostile directory from holding us forever.
constexpr int kReplacementNameTries = 64;
// A save takes milliseconds: a new file this much older than ours was left by a run that
// stopped dead (or hangs), whoever it was.
constexpr time_t kLeftoverAgeSeconds = 60;

bool SameNameIgnoringCase(std::string_view a, std::string_view b) {
  const auto fold = [](char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 32) : c; };
  return std::ranges::equal(a, b, [&](char x, char y) { return fold(x) == fold(y); });
}

std::string DirectoryOf(const std::string& path) {
  const auto slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

// The refusals that leave a file open to less: reading and writing, then writing, then
// reading alone.
bool RefusesAccess(int error_number) {
  return error_number == EACCES || error_number == EPERM || error_number == EROFS ||
         error_number == ETXTBSY;
}

// Files that cannot be synced have nothing waiting to be synced either.
bool SyncUnsupported(int error_number) {
  return error_number == EINVAL || error_number == ENOTSUP || error_number == EOPNOTSUPP;
}

// The directory will not have a new file: no right, no room, or a name it cannot hold.
// Writing the old file in place needs none of that. Other failures (no descriptors left, a
// device error) are reported instead, with the old file untouched.
bool RefusesNewFile(int error_number) {
  return RefusesAccess(error_number) || error_number == ENOSPC || error_number == EDQUOT ||
         error_number == EMLINK || error_number == ENAMETOOLONG || error_number == EINVAL;
}

// The directory will not let the old name go to another file: a sticky directory and a file
// of someone else's, a file that is a mount point or on another mount than its directory.
bool RefusesRename(int error_number) {
  return error_number == EPERM || error_number == EACCES || error_number == EBUSY ||
         error_number == EXDEV;
}

}  // namespace

FileLock::FileLock(FileLock&& other) noexcept
    : file_system_(std::exchange(other.file_system_, nullptr)),
      descriptor_(std::exchange(other.descriptor_, -1)) {}

FileLock& FileLock::operator=(FileLock&& other) noexcept {
  if (this != &other) {
    Release();
    file_system_ = std::exchange(other.file_system_, nullptr);
    descriptor_ = std::exchange(other.descriptor_, -1);
  }
  return *this;
}

FileLock::~FileLock() { Release(); }

void FileLock::Release() {
  if (descriptor_ >= 0) (void)file_system_->Close(descriptor_);
  descriptor_ = -1;
}

FileServices::FileServices(FileSystem& file_system, std::string directory)
    : file_system_(file_system), directory_(std::move(directory)) {}

FileServices::~FileServices() {
  for (auto& [number, file] : open_files_) {
    if (file.mode == OpenMode::kOutput) {
      Discard(file);
    } else {
      (void)SyncAndClose(file.descriptor, file.written);
    }
  }
}

FileHandle FileServices::OpenRandom(std::string_view name, CallSite where) {
  const std::string path = PathOf(name);
  RefuseIfNotRegular(path, where);

  OpenFile file;
  file.path = path;
  file.mode = OpenMode::kRandom;
  file.readable = true;
  int descriptor = file_system_.Open(path, O_RDWR | kOpenFlags, 0);
  if (descriptor == -ENOENT) {
    descriptor = file_system_.Open(path, O_RDWR | O_CREAT | kOpenFlags, kNewFileMode);
    if (descriptor < 0) Raise(CreateFailure(directory_, -descriptor, file.mode), where);
  } else if (descriptor < 0 && RefusesAccess(-descriptor)) {
    file.write_refusal = -descriptor;
    descriptor = file_system_.Open(path, O_WRONLY | kOpenFlags, 0);
    if (descriptor >= 0) {
      file.readable = false;
      file.write_refusal = 0;
    } else if (RefusesAccess(-descriptor)) {
      descriptor = file_system_.Open(path, O_RDONLY | kOpenFlags, 0);
    }
  }
  if (descriptor < 0) Raise(ErrorCodeFor(FileStep::kOpen, -descriptor, file.mode), where);

  struct stat status{};
  if (file_system_.StatOpen(descriptor, status) < 0 || !S_ISREG(status.st_mode)) {
    (void)file_system_.Close(descriptor);
    Raise(RunErrorCode::kPathFileAccessError, where);
  }
  file.descriptor = descriptor;
  return Register(std::move(file));
}

FileHandle FileServices::OpenOutput(std::string_view name, CallSite where) {
  const std::string target = LinkTarget(PathOf(name), where);
  RefuseIfNotRegular(target, where);

  // The old file must take writing even when it is replaced, not written: a read-only
  // launch file is refused here, exactly as when it is written in place.
  struct stat old{};
  const int existing = file_system_.Open(target, O_WRONLY | kOpenFlags, 0);
  if (existing >= 0) {
    if (file_system_.StatOpen(existing, old) < 0 || !S_ISREG(old.st_mode)) {
      (void)file_system_.Close(existing);
      Raise(RunErrorCode::kPathFileAccessError, where);
    }
  } else if (existing != -ENOENT) {
    Raise(ErrorCodeFor(FileStep::kOpen, -existing, OpenMode::kOutput), where);
  }

  OpenFile file;
  file.mode = OpenMode::kOutput;
  std::string new_path;
  const int created =
      CreateReplacement(target, existing >= 0 ? kPrivateFileMode : kNewFileMode, new_path);
  if (created >= 0) RemoveLeftovers(target, new_path, created);

  if (created >= 0 && (existing < 0 || TakesOverFrom(created, old))) {
    if (existing >= 0) (void)file_system_.Close(existing);
    file.descriptor = created;
    file.path = new_path;
    file.replaces = target;
  } else if (existing >= 0 && (created >= 0 || RefusesNewFile(-created))) {
    if (created >= 0) {
      (void)file_system_.Close(created);
      (void)file_system_.Unlink(new_path);
    }
    file.descriptor = existing;
    file.path = target;
  } else {
    if (existing >= 0) (void)file_system_.Close(existing);
    Raise(CreateFailure(DirectoryOf(target), -created, file.mode), where);
  }
  return Register(std::move(file));
}

void FileServices::Seek(FileHandle handle, std::uint64_t offset, CallSite where) {
  OpenFile& file = Find(handle);
  if (offset > static_cast<std::uint64_t>(std::numeric_limits<off_t>::max())) {
    Raise(ErrorCodeFor(FileStep::kSeek, EINVAL, file.mode), where);
  }
  const off_t result = file_system_.Seek(file.descriptor, static_cast<off_t>(offset), SEEK_SET);
  if (result < 0) Raise(ErrorCodeFor(FileStep::kSeek, static_cast<int>(-result), file.mode), where);
}

std::size_t FileServices::Read(FileHandle handle, std::span<std::uint8_t> into,
                               CallSite where) {
  OpenFile& file = Find(handle);
  if (!file.readable) Raise(ErrorCodeFor(FileStep::kRead, EBADF, file.mode), where);
  std::size_t got = 0;
  while (got < into.size()) {
    const ssize_t result = file_system_.Read(file.descriptor, into.data() + got, into.size() - got);
    if (result < 0) Raise(ErrorCodeFor(FileStep::kRead, static_cast<int>(-result), file.mode), where);
    if (result == 0) break;  // the end of the file
    got += static_cast<std::size_t>(result);
  }
  return got;
}

void FileServices::WriteAt(FileHandle handle, std::uint64_t offset,
                           std::span<const std::uint8_t> bytes, CallSite where) {
  OpenFile& file = Find(handle);
  if (file.write_refusal != 0) {
    Raise(ErrorCodeFor(FileStep::kWrite, file.write_refusal, file.mode), where);
  }
  constexpr auto kLargest = static_cast<std::uint64_t>(std::numeric_limits<off_t>::max());
  if (offset > kLargest || bytes.size() > kLargest - offset) {
    Raise(ErrorCodeFor(FileStep::kSeek, EINVAL, file.mode), where);
  }
  if (bytes.empty()) return;
  const auto at = static_cast<off_t>(offset);
  const Overwritten before = Before(file, at, bytes.size());
  const ssize_t result = file_system_.WriteAt(file.descriptor, bytes.data(), bytes.size(), at);
  file.written = true;
  if (result == static_cast<ssize_t>(bytes.size())) return;
  PutBack(file, at, before);
  // Fewer bytes stored, without an errno, is the disk (or the file-size limit) full.
  Fail(handle, file, {FileStep::kWrite, result < 0 ? static_cast<int>(-result) : 0}, where);
}

void FileServices::AddOutput(FileHandle handle, std::string_view bytes,
                             CallSite where) {
  OpenFile& file = Find(handle);
  if (file.mode != OpenMode::kOutput) {
    Raise(ErrorCodeFor(FileStep::kWrite, EBADF, file.mode), where);
  }
  file.output.append(bytes);
}

void FileServices::Close(FileHandle handle, CallSite where) {
  OpenFile file = std::move(Find(handle));
  open_files_.erase(handle.number);
  if (const auto failure = FinishFile(file)) Raise(CodeOf(*failure, file.mode), where);
}

void FileServices::CloseAllOpenFiles(const std::function<void(const RunError&)>& report,
                                      CallSite where) {
  while (!open_files_.empty()) {
    OpenFile file = std::move(open_files_.begin()->second);
    open_files_.erase(open_files_.begin());
    if (file.mode == OpenMode::kOutput) {
      Discard(file);
      continue;
    }
    if (const auto failure = SyncAndClose(file.descriptor, file.written)) {
      // Whatever step failed, closing can only report these two.
      report(RunError(CodeOf({FileStep::kFlush, failure->error_number}, file.mode), where));
    }
  }
}

FileLock FileServices::Lock(std::string_view name) {
  const std::string path = PathOf(name);
  struct stat status{};
  if (file_system_.Stat(path, status) == 0 && !S_ISREG(status.st_mode)) return {};
  // Any access will do for a lock; a missing file is made as OpenRandom would make it.
  int descriptor = file_system_.Open(path, O_RDONLY | kOpenFlags, 0);
  if (descriptor == -ENOENT) {
    descriptor = file_system_.Open(path, O_RDWR | O_CREAT | kOpenFlags, kNewFileMode);
  } else if (descriptor < 0 && RefusesAccess(-descriptor)) {
    descriptor = file_system_.Open(path, O_WRONLY | kOpenFlags, 0);
  }
  if (descriptor < 0) return {};
  if (file_system_.StatOpen(descriptor, status) < 0 || !S_ISREG(status.st_mode) ||
      file_system_.Lock(descriptor) < 0) {
    (void)file_system_.Close(descriptor);
    return {};
  }
  return FileLock(file_system_, descriptor);
}

// The entry of the directory that carries the name in any letter case, the name exactly as
// given preferred; the name as given when there is none (or the directory cannot be read,
// and opening will tell why).
std::string FileServices::PathOf(std::string_view name) {
  std::vector<std::string> names;
  std::string found(name);
  if (file_system_.ListDirectory(directory_, names) == 0 &&
      std::ranges::find(names, name) == names.end()) {
    std::ranges::sort(names);  // the same choice on every run
    const auto match = std::ranges::find_if(
        names, [&](const std::string& entry) { return SameNameIgnoringCase(entry, name); });
    if (match != names.end()) found = *match;
  }
  return directory_ + "/" + found;
}

// The file a chain of symbolic links ends at, which need not exist yet.
std::string FileServices::LinkTarget(const std::string& path, CallSite where) {
  std::string current = path;
  for (int hop = 0; hop < kMostLinkHops; ++hop) {
    struct stat status{};
    if (file_system_.LinkStat(current, status) != 0 || !S_ISLNK(status.st_mode)) return current;
    std::string target;
    if (const int result = file_system_.ReadLink(current, target); result < 0) {
      Raise(ErrorCodeFor(FileStep::kOpen, -result, OpenMode::kOutput), where);
    }
    current = target.starts_with('/') ? target : DirectoryOf(current) + "/" + target;
  }
  Raise(ErrorCodeFor(FileStep::kOpen, ELOOP, OpenMode::kOutput), where);
}

// A directory, FIFO, device or socket under the name is refused before it is opened, so
// that nothing waits on it or writes into it.
void FileServices::RefuseIfNotRegular(const std::string& path, CallSite where) {
  struct stat status{};
  if (file_system_.Stat(path, status) == 0 && !S_ISREG(status.st_mode)) {
    Raise(RunErrorCode::kPathFileAccessError, where);
  }
}

// A name reported as not found is the path's fault when the directory itself has gone.
RunErrorCode FileServices::CreateFailure(const std::string& directory, int error_number,
                                         OpenMode mode) {
  if (error_number == ENOENT) {
    struct stat status{};
    if (file_system_.Stat(directory, status) != 0 || status.st_nlink == 0) {
      return RunErrorCode::kPathNotFound;
    }
  }
  return ErrorCodeFor(FileStep::kCreate, error_number, mode);
}

// Makes the new file that will take the target's place, beside it, under a name of its own
// that nothing else has (made exclusively, so no file or link already there is used);
// returns its descriptor or -errno.
int FileServices::CreateReplacement(const std::string& target, mode_t mode, std::string& path) {
  const std::string directory = DirectoryOf(target);
  int descriptor = -EEXIST;
  for (int attempt = 0; attempt < kReplacementNameTries && descriptor == -EEXIST; ++attempt) {
    path = directory + "/" +
           ReplacementName(BaseName(target), file_system_.ProcessId(),
                           file_system_.UnpredictableNumber());
    descriptor = file_system_.Open(path, O_WRONLY | O_CREAT | O_EXCL | kOpenFlags, mode);
  }
  return descriptor;
}

// Removes the new files that earlier runs left beside the target when they were stopped dead
// (killed, a power cut): names of this program's own pattern that are regular files and
// whose creator has gone, or that are more than a minute older than the file just made (one
// clock, the file system's, dates both). A younger one whose creator still runs may be in
// the middle of its save and stays. Best effort: what cannot be read or removed stays too.
void FileServices::RemoveLeftovers(const std::string& target, const std::string& own,
                                   int own_descriptor) {
  struct stat made{};
  std::vector<std::string> names;
  const std::string directory = DirectoryOf(target);
  if (file_system_.StatOpen(own_descriptor, made) < 0 ||
      file_system_.ListDirectory(directory, names) < 0) {
    return;
  }
  for (const std::string& name : names) {
    const std::optional<pid_t> creator = ReplacementCreator(BaseName(target), name);
    const std::string path = directory + "/" + name;
    struct stat status{};
    if (!creator || path == own || file_system_.LinkStat(path, status) < 0 ||
        !S_ISREG(status.st_mode)) {
      continue;
    }
    const bool aged = made.st_mtime - status.st_mtime > kLeftoverAgeSeconds;
    const bool orphaned = *creator != 0 && !file_system_.ProcessRuns(*creator);
    if (aged || orphaned) (void)file_system_.Unlink(path);
  }
}

// Whether the new file can take the old one's place without losing what the old one has:
// its only link, its owner and group (given to the new file where they differ, which the
// system allows root, and the owner for a group of its own), and its permission bits, set
// last since a change of owner clears the set-id bits.
bool FileServices::TakesOverFrom(int descriptor, const struct stat& old) {
  struct stat made{};
  if (old.st_nlink != 1 || file_system_.StatOpen(descriptor, made) < 0) return false;
  if (made.st_uid != old.st_uid || made.st_gid != old.st_gid) {
    const uid_t owner = made.st_uid != old.st_uid ? old.st_uid : static_cast<uid_t>(-1);
    const gid_t group = made.st_gid != old.st_gid ? old.st_gid : static_cast<gid_t>(-1);
    if (file_system_.ChangeOwner(descriptor, owner, group) < 0) return false;
  }
  return file_system_.ChangeMode(descriptor, old.st_mode & 07777) == 0;
}

FileHandle FileServices::Register(OpenFile file) {
  const FileHandle handle{++last_number_};
  open_files_.emplace(handle.number, std::move(file));
  return handle;
}

FileServices::OpenFile& FileServices::Find(FileHandle handle) {
  const auto found = open_files_.find(handle.number);
  if (found == open_files_.end()) throw std::logic_error("file handle is not open");
  return found->second;
}

// The file's length and the bytes a write of `count` at `offset` would cover, as far as
// they can be learnt; reading needs a readable file.
FileServices::Overwritten FileServices::Before(const OpenFile& file, off_t offset,
                                               std::size_t count) {
  Overwritten before;
  struct stat status{};
  if (file_system_.StatOpen(file.descriptor, status) == 0) before.length = status.st_size;
  if (!file.readable || file_system_.Seek(file.descriptor, offset, SEEK_SET) != offset) {
    return before;
  }
  std::string bytes(count, '\0');
  std::size_t got = 0;
  while (got < count) {
    const ssize_t result = file_system_.Read(file.descriptor, bytes.data() + got, count - got);
    if (result < 0) return before;
    if (result == 0) break;  // the end of the file: nothing there to put back
    got += static_cast<std::size_t>(result);
  }
  bytes.resize(got);
  before.bytes = std::move(bytes);
  return before;
}

// Best effort, after a write that may have stored part of its bytes: the old bytes go back,
// in as many writes as the disk takes them, and a file that grew is cut to its old length.
void FileServices::PutBack(const OpenFile& file, off_t offset, const Overwritten& before) {
  std::string_view rest = before.bytes ? std::string_view(*before.bytes) : std::string_view();
  while (!rest.empty()) {
    const ssize_t result = file_system_.WriteAt(file.descriptor, rest.data(), rest.size(), offset);
    if (result <= 0) break;
    rest.remove_prefix(static_cast<std::size_t>(result));
    offset += static_cast<off_t>(result);
  }
  if (before.length) (void)file_system_.Truncate(file.descriptor, *before.length);
}

// Writes all of `bytes`, going on after a write that stored part of them.
std::optional<FileServices::Failure> FileServices::SendAll(int descriptor,
                                                           std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t result = file_system_.Write(descriptor, bytes.data(), bytes.size());
    if (result < 0) return Failure{FileStep::kWrite, static_cast<int>(-result)};
    if (result == 0) return Failure{FileStep::kWrite, 0};  // nothing stored: the disk is full
    bytes.remove_prefix(static_cast<std::size_t>(result));
  }
  return std::nullopt;
}

// Closes the descriptor whatever happens, syncing what was written first.
std::optional<FileServices::Failure> FileServices::SyncAndClose(int descriptor, bool sync) {
  std::optional<Failure> failure;
  if (sync) {
    if (const int result = file_system_.Sync(descriptor);
        result < 0 && !SyncUnsupported(-result)) {
      failure = Failure{FileStep::kFlush, -result};
    }
  }
  if (const int result = file_system_.Close(descriptor); result < 0 && !failure) {
    failure = Failure{FileStep::kClose, -result};
  }
  return failure;
}

std::optional<FileServices::Failure> FileServices::FinishFile(OpenFile& file) {
  if (file.mode == OpenMode::kOutput) return FinishOutput(file);
  return SyncAndClose(file.descriptor, file.written);
}

// A new file gets the content, is synced and takes the old name; where the directory will
// not let the old name go, the old file is written in place after all. The new file never
// stays behind.
std::optional<FileServices::Failure> FileServices::FinishOutput(OpenFile& file) {
  if (file.replaces.empty()) return WriteInPlace(file.descriptor, file.output);
  std::optional<Failure> failure = SendAll(file.descriptor, file.output);
  if (const auto closing = SyncAndClose(file.descriptor, true); !failure) failure = closing;
  if (!failure) {
    const int renamed = file_system_.Rename(file.path, file.replaces);
    if (renamed == 0) return SyncDirectory(DirectoryOf(file.replaces));
    failure = Failure{FileStep::kReplace, -renamed};
  }
  (void)file_system_.Unlink(file.path);
  if (failure->step != FileStep::kReplace || !RefusesRename(failure->error_number)) {
    return failure;
  }
  const int existing = file_system_.Open(file.replaces, O_WRONLY | kOpenFlags, 0);
  if (existing == -ENOENT) return failure;  // no old file to write: the rename's refusal
  if (existing < 0) return Failure{FileStep::kOpen, -existing};
  return WriteInPlace(existing, file.output);
}

// The old file cut and written whole, the content ready beforehand so that the file is
// short only for the moment between the two. What was written before a failure stays.
std::optional<FileServices::Failure> FileServices::WriteInPlace(int descriptor,
                                                                std::string_view content) {
  std::optional<Failure> failure;
  if (const int result = file_system_.Truncate(descriptor, 0); result < 0) {
    failure = Failure{FileStep::kCut, -result};
  }
  if (!failure) failure = SendAll(descriptor, content);
  if (const auto closing = SyncAndClose(descriptor, !failure); !failure) failure = closing;
  return failure;
}

// After a rename the directory holds the change: synced, the new name survives a power cut
// too. A directory that cannot be opened for it (no read permission) is left to the system.
std::optional<FileServices::Failure> FileServices::SyncDirectory(const std::string& directory) {
  const int descriptor = file_system_.Open(directory, O_RDONLY | O_DIRECTORY | kOpenFlags, 0);
  if (descriptor < 0) return std::nullopt;
  return SyncAndClose(descriptor, true);
}

// A write that could not store everything closes its file before "Disk full" is raised.
void FileServices::Fail(FileHandle handle, OpenFile& file, const Failure& failure,
                        CallSite where) {
  const RunErrorCode code = CodeOf(failure, file.mode);
  if (code == RunErrorCode::kDiskFull) {
    OpenFile dropped = std::move(file);
    open_files_.erase(handle.number);
    Discard(dropped);
  }
  Raise(code, where);
}

// Closes without writing anything out; a new output file is removed.
void FileServices::Discard(OpenFile& file) {
  (void)file_system_.Close(file.descriptor);
  if (!file.replaces.empty()) (void)file_system_.Unlink(file.path);
}

RunErrorCode FileServices::CodeOf(const Failure& failure, OpenMode mode) {
  if (failure.error_number == 0) return RunErrorCode::kDiskFull;
  return ErrorCodeFor(failure.step, failure.error_number, mode);
}

void FileServices::Raise(RunErrorCode code, CallSite where) {
  throw RunError(code, where);
}

}  // namespace grixzarn
