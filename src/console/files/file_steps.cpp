/*
 * Turns FileSystem results, which are minus an error number on failure, into FileFailure values
 * that hold the positive number and the step that failed. An empty optional means success, so a
 * caller can chain steps and stop at the first failure. The descriptor stays the caller's to
 * close, except in SyncAndClose.
 */
#include "console/files/file_steps.h"

#include <cerrno>

namespace grixzarn {

namespace {

// Files that cannot be synced have nothing waiting to be synced either.
bool SyncUnsupported(int error_number) {
  return error_number == EINVAL || error_number == ENOTSUP || error_number == EOPNOTSUPP ||
         error_number == ENOSYS;
}

}  // namespace

// "b.txt" gives ".", "/b.txt" gives "/" and "a/b.txt" gives "a".
std::string DirectoryOf(const std::string& path) {
  const auto slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

// Takes the positive number, so callers negate a failed result first.
bool RefusesAccess(int error_number) {
  return error_number == EACCES || error_number == EPERM || error_number == EROFS ||
         error_number == ETXTBSY;
}

std::optional<FileFailure> SendAll(FileSystem& file_system, int descriptor,
                                   std::string_view bytes) {
  while (!bytes.empty()) {
    const ByteCount result = file_system.Write(descriptor, bytes.data(), bytes.size());
    if (result < 0) return FileFailure{FileStep::kWrite, static_cast<int>(-result)};
    // Without this return the loop would never end; InPlaceAfterAll treats the 0 like ENOSPC.
    if (result == 0) return FileFailure{FileStep::kWrite, 0};  // nothing stored: disk full
    bytes.remove_prefix(static_cast<std::size_t>(result));
  }
  return std::nullopt;
}

std::optional<FileFailure> SendAllAt(FileSystem& file_system, int descriptor,
                                     std::string_view bytes, FileOffset offset) {
  while (!bytes.empty()) {
    const ByteCount result = file_system.WriteAt(descriptor, bytes.data(), bytes.size(), offset);
    if (result < 0) return FileFailure{FileStep::kWrite, static_cast<int>(-result)};
    if (result == 0) return FileFailure{FileStep::kWrite, 0};
    bytes.remove_prefix(static_cast<std::size_t>(result));
    // WriteAt leaves the descriptor's own offset alone, so the position must advance here: 4 bytes
    // stored at 100 put the next write at 104.
    offset += static_cast<FileOffset>(result);
  }
  return std::nullopt;
}

std::optional<FileFailure> SyncWritten(FileSystem& file_system, int descriptor, bool sync) {
  if (!sync) return std::nullopt;
  const int result = file_system.Sync(descriptor);
  if (result < 0 && !SyncUnsupported(-result)) return FileFailure{FileStep::kFlush, -result};
  return std::nullopt;
}

std::optional<FileFailure> SyncAndClose(FileSystem& file_system, int descriptor, bool sync) {
  std::optional<FileFailure> failure = SyncWritten(file_system, descriptor, sync);
  // Close runs even after a failed sync, but its error never replaces the sync's.
  if (const int result = file_system.Close(descriptor); result < 0 && !failure) {
    failure = FileFailure{FileStep::kClose, -result};
  }
  return failure;
}

RunError CreateError(FileSystem& file_system, const std::string& directory, int error_number,
                     OpenMode mode, CallSite where) {
  if (error_number == ENOENT) {
    FileStatus status{};
    // A directory that still answers Stat but has no links left counts as gone too.
    if (file_system.Stat(directory, status) != 0 || status.links == 0) {
      return RunError(RunErrorCode::kPathNotFound, {StepName(FileStep::kCreate), ENOENT},
                      where);
    }
  }
  return ErrorFor({FileStep::kCreate, error_number}, mode, where);
}

}  // namespace grixzarn
