#include "console/files/error_mapping.h"

#include <cerrno>

#include "console/files/file_system.h"

namespace grixzarn {

namespace {

using enum RunErrorCode;

struct Mapping {
  FileStep step;
  int error_number;
  RunErrorCode code;
};

// The system's errors in the terms of a DOS-era program. Reasons for the less obvious rows:
// - ENOENT while opening reaches this table only when a directory of the path is missing
//   (a missing file itself is created instead); while creating it means the system reports
//   the name as not found.
// - EROFS is the write-protected disk, EBUSY, ETXTBSY and EAGAIN (a mandatory lock) are
//   sharing and lock violations: all "Permission denied".
// - ENOSPC and kErrorQuota (EDQUOT) while creating mean the directory (or the inode table)
//   has no room for the entry: "Too many files"; while writing they mean "Disk full".
// - kErrorNoMedium (ENOMEDIUM) is the drive that is not ready; EBADMSG and
//   kErrorDamagedMedium (EUCLEAN) an unreadable medium.
// - EBADF on a read or write is a handle not open for it, as when the data file could only
//   be opened read-only: "Path/File access error".
// - A flush or close can only fail as "Disk full" or "Device I/O error".
// - Listing the directory is a part of opening a file in it; an entry the system cannot
//   return (EOVERFLOW: an inode number too large) is an unexplained refusal to open.
constexpr Mapping kMappings[] = {
    {FileStep::kOpen, ENOENT, kPathNotFound},
    {FileStep::kOpen, ENOTDIR, kPathNotFound},
    {FileStep::kOpen, EMFILE, kTooManyFiles},
    {FileStep::kOpen, ENFILE, kTooManyFiles},
    {FileStep::kOpen, EACCES, kPathFileAccessError},
    {FileStep::kOpen, EPERM, kPathFileAccessError},
    {FileStep::kOpen, EISDIR, kPathFileAccessError},
    {FileStep::kOpen, EROFS, kPermissionDenied},
    {FileStep::kOpen, EBUSY, kPermissionDenied},
    {FileStep::kOpen, ETXTBSY, kPermissionDenied},
    {FileStep::kOpen, EAGAIN, kPermissionDenied},
    {FileStep::kOpen, EWOULDBLOCK, kPermissionDenied},
    {FileStep::kOpen, EIO, kDeviceIoError},
    {FileStep::kOpen, ENOMEM, kOutOfMemory},
    {FileStep::kOpen, ENXIO, kDeviceUnavailable},
    {FileStep::kOpen, ENODEV, kDeviceUnavailable},

    {FileStep::kList, ENOENT, kPathNotFound},
    {FileStep::kList, ENOTDIR, kPathNotFound},
    {FileStep::kList, EMFILE, kTooManyFiles},
    {FileStep::kList, ENFILE, kTooManyFiles},
    {FileStep::kList, EACCES, kPathFileAccessError},
    {FileStep::kList, EPERM, kPathFileAccessError},
    {FileStep::kList, EIO, kDeviceIoError},
    {FileStep::kList, EBADMSG, kDiskMediaError},
    {FileStep::kList, ENOMEM, kOutOfMemory},
    {FileStep::kList, ENXIO, kDeviceUnavailable},
    {FileStep::kList, ENODEV, kDeviceUnavailable},
    {FileStep::kCreate, ENOENT, kFileNotFound},
    {FileStep::kCreate, ENOTDIR, kPathNotFound},
    {FileStep::kCreate, ENOSPC, kTooManyFiles},
    {FileStep::kCreate, kErrorQuota, kTooManyFiles},
    {FileStep::kCreate, EMFILE, kTooManyFiles},
    {FileStep::kCreate, ENFILE, kTooManyFiles},
    {FileStep::kCreate, EACCES, kPathFileAccessError},
    {FileStep::kCreate, EPERM, kPathFileAccessError},
    {FileStep::kCreate, EISDIR, kPathFileAccessError},
    {FileStep::kCreate, EROFS, kPermissionDenied},
    {FileStep::kCreate, EBUSY, kPermissionDenied},
    {FileStep::kCreate, ETXTBSY, kPermissionDenied},
    {FileStep::kCreate, EIO, kDeviceIoError},
    {FileStep::kCreate, ENOMEM, kOutOfMemory},
    {FileStep::kCreate, ENXIO, kDeviceUnavailable},
    {FileStep::kCreate, ENODEV, kDeviceUnavailable},

    {FileStep::kRead, EBADF, kPathFileAccessError},
    {FileStep::kRead, EISDIR, kPathFileAccessError},
    {FileStep::kRead, EAGAIN, kPermissionDenied},
    {FileStep::kRead, EWOULDBLOCK, kPermissionDenied},
    {FileStep::kRead, EBADMSG, kDiskMediaError},
    {FileStep::kRead, ENOMEM, kOutOfMemory},

    {FileStep::kWrite, ENOSPC, kDiskFull},
    {FileStep::kWrite, kErrorQuota, kDiskFull},
    {FileStep::kWrite, EFBIG, kDiskFull},
    {FileStep::kWrite, EBADF, kPathFileAccessError},
    {FileStep::kWrite, EACCES, kPathFileAccessError},
    {FileStep::kWrite, EPERM, kPathFileAccessError},
    {FileStep::kWrite, EROFS, kPermissionDenied},
    {FileStep::kWrite, EBUSY, kPermissionDenied},
    {FileStep::kWrite, ETXTBSY, kPermissionDenied},
    {FileStep::kWrite, EAGAIN, kPermissionDenied},
    {FileStep::kWrite, EWOULDBLOCK, kPermissionDenied},

    {FileStep::kCut, EBADF, kPathFileAccessError},
    {FileStep::kCut, EACCES, kPathFileAccessError},
    {FileStep::kCut, EPERM, kPathFileAccessError},
    {FileStep::kCut, EROFS, kPermissionDenied},
    {FileStep::kCut, ETXTBSY, kPermissionDenied},
    {FileStep::kCut, EAGAIN, kPermissionDenied},
    {FileStep::kCut, EWOULDBLOCK, kPermissionDenied},

    {FileStep::kFlush, ENOSPC, kDiskFull},
    {FileStep::kFlush, kErrorQuota, kDiskFull},
    {FileStep::kFlush, EFBIG, kDiskFull},
    {FileStep::kClose, ENOSPC, kDiskFull},
    {FileStep::kClose, kErrorQuota, kDiskFull},

    {FileStep::kReplace, ENOENT, kPathNotFound},
    {FileStep::kReplace, ENOTDIR, kPathNotFound},
    {FileStep::kReplace, ENOSPC, kTooManyFiles},
    {FileStep::kReplace, kErrorQuota, kTooManyFiles},
    {FileStep::kReplace, EROFS, kPermissionDenied},
    {FileStep::kReplace, EBUSY, kPermissionDenied},
    {FileStep::kReplace, EIO, kDeviceIoError},
    {FileStep::kReplace, ENOMEM, kOutOfMemory},

    {FileStep::kOpen, kErrorNoMedium, kDiskNotReady},
    {FileStep::kList, kErrorNoMedium, kDiskNotReady},
    {FileStep::kCreate, kErrorNoMedium, kDiskNotReady},
    {FileStep::kRead, kErrorNoMedium, kDiskNotReady},
    {FileStep::kWrite, kErrorNoMedium, kDiskNotReady},
    {FileStep::kRead, kErrorDamagedMedium, kDiskMediaError},
    {FileStep::kList, kErrorDamagedMedium, kDiskMediaError},
};

// What an error not listed above is reported as.
constexpr RunErrorCode Otherwise(FileStep step, OpenMode mode) {
  switch (step) {
    case FileStep::kOpen:
    case FileStep::kList:
    case FileStep::kCreate:
      // Output files report every unexplained refusal to open as "Too many files".
      return mode == OpenMode::kOutput ? kTooManyFiles : kPathFileAccessError;
    case FileStep::kReplace:
      return kPathFileAccessError;
    default:
      return kDeviceIoError;  // any other device or disk failure
  }
}

}  // namespace

RunError ErrorFor(const FileFailure& failure, OpenMode mode, CallSite where) {
  const RunErrorCode code = failure.error_number == 0
                                ? RunErrorCode::kDiskFull
                                : ErrorCodeFor(failure.step, failure.error_number, mode);
  return RunError(code, {StepName(failure.step), failure.error_number}, where);
}

std::string_view StepName(FileStep step) {
  switch (step) {
    case FileStep::kOpen: return "open";
    case FileStep::kList: return "list";
    case FileStep::kCreate: return "create";
    case FileStep::kRead: return "read";
    case FileStep::kWrite: return "write";
    case FileStep::kSeek: return "seek";
    case FileStep::kCut: return "cut";
    case FileStep::kFlush: return "flush";
    case FileStep::kClose: return "close";
    case FileStep::kReplace: return "replace";
  }
  return "?";
}

RunErrorCode ErrorCodeFor(FileStep step, int error_number, OpenMode mode) {
  for (const Mapping& mapping : kMappings) {
    if (mapping.step == step && mapping.error_number == error_number) return mapping.code;
  }
  return Otherwise(step, mode);
}

}  // namespace grixzarn
