#include "console/files/file_services.h"

#include <fcntl.h>

#include <algorithm>
#include <cerrno>
#include <limits>
#include <stdexcept>
#include <utility>
#include <vector>

#include "console/base_name.h"

namespace grixzarn {

namespace {

// Never wait on a FIFO or become a terminal's controlling process while opening; the file
// is refused afterwards anyway unless it is a regular file.
constexpr int kOpenFlags = O_NONBLOCK | O_NOCTTY;
constexpr mode_t kNewFileMode = 0666;        // normal attributes; the umask applies
constexpr mode_t kPrivateFileMode = 0600;    // until the old file's bits are copied
constexpr int kMostLinkHops = 32;            // beyond this a chain of links counts as a loop
constexpr int kReplacementNames = 100;       // names tried for the new file of an output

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

std::span<const std::uint8_t> AsBytes(const std::string& text) {
  return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

}  // namespace

FileServices::FileServices(FileSystem& file_system, std::string directory)
    : file_system_(file_system), directory_(std::move(directory)) {}

FileServices::~FileServices() {
  for (auto& [number, file] : open_files_) {
    if (file.replaces.empty()) {
      (void)FlushAndClose(file);
    } else {
      Discard(file);
    }
  }
}

FileHandle FileServices::OpenRandom(std::string_view name, std::source_location where) {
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

FileHandle FileServices::OpenOutput(std::string_view name, std::source_location where) {
  const std::string target = LinkTarget(PathOf(name), where);
  RefuseIfNotRegular(target, where);

  // The old file must take writing even though it is not written: a read-only launch file
  // is refused here, exactly as when it was written in place.
  struct stat status{};
  const int existing = file_system_.Open(target, O_WRONLY | kOpenFlags, 0);
  if (existing >= 0) {
    if (file_system_.StatOpen(existing, status) < 0 || !S_ISREG(status.st_mode)) {
      (void)file_system_.Close(existing);
      Raise(RunErrorCode::kPathFileAccessError, where);
    }
  } else if (existing != -ENOENT) {
    Raise(ErrorCodeFor(FileStep::kOpen, -existing, OpenMode::kOutput), where);
  }

  OpenFile file;
  file.path = target;
  file.mode = OpenMode::kOutput;
  std::string replacement_path;
  const int replacement =
      CreateReplacement(target, existing >= 0 ? &status : nullptr, replacement_path);
  if (replacement >= 0) {
    if (existing >= 0) (void)file_system_.Close(existing);
    file.descriptor = replacement;
    file.path = replacement_path;
    file.replaces = target;
  } else if (existing >= 0) {
    // No room or no right to add a file beside it: write the old file in place.
    file.descriptor = existing;
    file.cut_pending = true;
  } else {
    Raise(CreateFailure(DirectoryOf(target), -replacement, file.mode), where);
  }
  return Register(std::move(file));
}

void FileServices::Seek(FileHandle handle, std::uint64_t offset, std::source_location where) {
  OpenFile& file = Find(handle);
  WriteOut(handle, file, where);
  if (offset > static_cast<std::uint64_t>(std::numeric_limits<off_t>::max())) {
    Raise(ErrorCodeFor(FileStep::kSeek, EINVAL, file.mode), where);
  }
  const off_t result = file_system_.Seek(file.descriptor, static_cast<off_t>(offset), SEEK_SET);
  if (result < 0) Raise(ErrorCodeFor(FileStep::kSeek, static_cast<int>(-result), file.mode), where);
}

std::size_t FileServices::Read(FileHandle handle, std::span<std::uint8_t> into,
                               std::source_location where) {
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

void FileServices::Write(FileHandle handle, std::span<const std::uint8_t> bytes,
                         std::source_location where) {
  OpenFile& file = Find(handle);
  if (file.write_refusal != 0) {
    Raise(ErrorCodeFor(FileStep::kWrite, file.write_refusal, file.mode), where);
  }
  WriteOut(handle, file, where);
  std::size_t sent = 0;
  if (const auto failure = SendOut(file, bytes, sent)) Fail(handle, file, *failure, where);
}

void FileServices::WriteBuffered(FileHandle handle, std::string_view bytes,
                                 std::source_location where) {
  OpenFile& file = Find(handle);
  if (file.write_refusal != 0) {
    Raise(ErrorCodeFor(FileStep::kWrite, file.write_refusal, file.mode), where);
  }
  while (!bytes.empty()) {
    const std::size_t room = kOutputBufferSize - file.output.size();
    const std::size_t taken = std::min(room, bytes.size());
    file.output.append(bytes.substr(0, taken));
    bytes.remove_prefix(taken);
    if (file.output.size() == kOutputBufferSize) WriteOut(handle, file, where);
  }
}

void FileServices::Close(FileHandle handle, std::source_location where) {
  OpenFile file = std::move(Find(handle));
  open_files_.erase(handle.number);
  if (const auto failure = FlushAndClose(file)) {
    Raise(CodeOf(*failure, file.mode), where);
  }
}

void FileServices::CloseAllOpenFiles(const std::function<void(const RunError&)>& report,
                                      std::source_location where) {
  while (!open_files_.empty()) {
    OpenFile file = std::move(open_files_.begin()->second);
    open_files_.erase(open_files_.begin());
    if (!file.replaces.empty()) {
      Discard(file);
      continue;
    }
    if (const auto failure = FlushAndClose(file)) {
      // Whatever step failed, closing can only report these two.
      report(RunError(CodeOf({FileStep::kFlush, failure->error_number}, file.mode), where));
    }
  }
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
std::string FileServices::LinkTarget(const std::string& path, std::source_location where) {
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
void FileServices::RefuseIfNotRegular(const std::string& path, std::source_location where) {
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

// Makes the new file that will take the target's place, beside it and under a name no
// other file has; returns its descriptor or -errno.
int FileServices::CreateReplacement(const std::string& target, const struct stat* existing,
                                    std::string& path) {
  const std::string stem = DirectoryOf(target) + "/." + std::string(BaseName(target)) + ".";
  int descriptor = -EEXIST;
  for (int attempt = 1; attempt <= kReplacementNames && descriptor == -EEXIST; ++attempt) {
    path = stem + std::to_string(attempt) + ".new";
    descriptor = file_system_.Open(path, O_WRONLY | O_CREAT | O_EXCL | kOpenFlags,
                                   existing != nullptr ? kPrivateFileMode : kNewFileMode);
  }
  if (descriptor >= 0 && existing != nullptr) {
    // Best effort: a file system without modes keeps whatever bits it gives.
    (void)file_system_.ChangeMode(descriptor, existing->st_mode & 07777);
  }
  return descriptor;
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

// Writes all of `bytes`, cutting an old output file first; `sent` counts what got out.
std::optional<FileServices::Failure> FileServices::SendOut(OpenFile& file,
                                                           std::span<const std::uint8_t> bytes,
                                                           std::size_t& sent) {
  sent = 0;
  if (bytes.empty()) return std::nullopt;
  if (file.cut_pending) {
    if (const int result = file_system_.Truncate(file.descriptor, 0); result < 0) {
      return Failure{FileStep::kCut, -result};
    }
    file.cut_pending = false;
  }
  while (sent < bytes.size()) {
    const ssize_t result =
        file_system_.Write(file.descriptor, bytes.data() + sent, bytes.size() - sent);
    if (result < 0) return Failure{FileStep::kWrite, static_cast<int>(-result)};
    if (result == 0) return Failure{FileStep::kWrite, 0};  // nothing stored: the disk is full
    file.written = true;
    sent += static_cast<std::size_t>(result);
  }
  return std::nullopt;
}

void FileServices::WriteOut(FileHandle handle, OpenFile& file, std::source_location where) {
  std::size_t sent = 0;
  const auto failure = SendOut(file, AsBytes(file.output), sent);
  file.output.erase(0, sent);
  if (failure) Fail(handle, file, *failure, where);
}

// A write that could not store everything closes its file before "Disk full" is raised.
void FileServices::Fail(FileHandle handle, OpenFile& file, const Failure& failure,
                        std::source_location where) {
  const RunErrorCode code = CodeOf(failure, file.mode);
  if (code == RunErrorCode::kDiskFull) {
    OpenFile dropped = std::move(file);
    open_files_.erase(handle.number);
    Discard(dropped);
  }
  Raise(code, where);
}

// Writes out the buffer, cuts an old output file that got nothing, syncs what was written
// and closes; a replacement then takes its target's place, or is removed when any of this
// failed. Returns the first failure.
std::optional<FileServices::Failure> FileServices::FlushAndClose(OpenFile& file) {
  std::size_t sent = 0;
  std::optional<Failure> failure = SendOut(file, AsBytes(file.output), sent);
  if (!failure && file.cut_pending) {
    if (const int result = file_system_.Truncate(file.descriptor, 0); result < 0) {
      failure = Failure{FileStep::kCut, -result};
    }
  }
  if (!failure && (file.written || !file.replaces.empty())) {
    if (const int result = file_system_.Sync(file.descriptor);
        result < 0 && !SyncUnsupported(-result)) {
      failure = Failure{FileStep::kFlush, -result};
    }
  }
  if (const int result = file_system_.Close(file.descriptor); result < 0 && !failure) {
    failure = Failure{FileStep::kClose, -result};
  }
  if (!file.replaces.empty()) {
    if (!failure) {
      if (const int result = file_system_.Rename(file.path, file.replaces); result < 0) {
        failure = Failure{FileStep::kReplace, -result};
      }
    }
    if (failure) (void)file_system_.Unlink(file.path);
  }
  return failure;
}

// Closes without writing anything out; an unfinished replacement is removed.
void FileServices::Discard(OpenFile& file) {
  (void)file_system_.Close(file.descriptor);
  if (!file.replaces.empty()) (void)file_system_.Unlink(file.path);
}

RunErrorCode FileServices::CodeOf(const Failure& failure, OpenMode mode) {
  if (failure.error_number == 0) return RunErrorCode::kDiskFull;
  return ErrorCodeFor(failure.step, failure.error_number, mode);
}

void FileServices::Raise(RunErrorCode code, std::source_location where) {
  throw RunError(code, where);
}

}  // namespace grixzarn
