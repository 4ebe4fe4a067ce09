#include "console/files/windows/system_errors.h"

#include <windows.h>

#include <cerrno>

#include "console/files/file_system.h"

namespace grixzarn {

namespace {

// Not named by every SDK's headers.
constexpr DWORD kDiskQuotaExceeded = 1295;

struct Translation {
  DWORD windows_error;
  int error_number;
};

// Reasons for the less obvious rows:
// - A missing folder of the path (ERROR_PATH_NOT_FOUND, a network path that is not there)
//   is ENOTDIR, "Path not found" whether opening or creating, as DOS reports it; a missing
//   file (or a name the volume cannot hold) is ENOENT, which the file services create.
// - A sharing violation is EBUSY and a lock violation EAGAIN: "Permission denied". Access
//   denied is EACCES, "Path/File access error", as is a file waiting to be deleted.
// - The drive's own failures: not ready (no medium) is "Disk not ready", a medium that
//   cannot be read (CRC, a sector not found) "Disk-media error", the rest "Device I/O error".
// - A replacement ReplaceFileW could not make is EBUSY: the file is held by another program.
constexpr Translation kTranslations[] = {
    {ERROR_FILE_NOT_FOUND, ENOENT},
    {ERROR_INVALID_NAME, ENOENT},
    {ERROR_BAD_PATHNAME, ENOENT},
    {ERROR_PATH_NOT_FOUND, ENOTDIR},
    {ERROR_BAD_NETPATH, ENOTDIR},
    {ERROR_BAD_NET_NAME, ENOTDIR},
    {ERROR_DIRECTORY, ENOTDIR},
    {ERROR_TOO_MANY_OPEN_FILES, EMFILE},
    {ERROR_ACCESS_DENIED, EACCES},
    {ERROR_DELETE_PENDING, EACCES},
    {ERROR_INVALID_HANDLE, EBADF},
    {ERROR_NOT_ENOUGH_MEMORY, ENOMEM},
    {ERROR_OUTOFMEMORY, ENOMEM},
    {ERROR_NOT_ENOUGH_QUOTA, ENOMEM},
    {ERROR_INVALID_DRIVE, ENODEV},
    {ERROR_DEV_NOT_EXIST, ENXIO},
    {ERROR_DEVICE_NOT_CONNECTED, ENXIO},
    {ERROR_WRITE_PROTECT, EROFS},
    {ERROR_NOT_READY, kErrorNoMedium},
    {ERROR_NO_MEDIA_IN_DRIVE, kErrorNoMedium},
    {ERROR_MEDIA_CHANGED, kErrorNoMedium},
    {ERROR_CRC, EBADMSG},
    {ERROR_SECTOR_NOT_FOUND, EBADMSG},
    {ERROR_READ_FAULT, EBADMSG},
    {ERROR_FILE_CORRUPT, kErrorDamagedMedium},
    {ERROR_DISK_CORRUPT, kErrorDamagedMedium},
    {ERROR_WRITE_FAULT, EIO},
    {ERROR_GEN_FAILURE, EIO},
    {ERROR_IO_DEVICE, EIO},
    {ERROR_NETNAME_DELETED, EIO},
    {ERROR_UNEXP_NET_ERR, EIO},
    {ERROR_SHARING_VIOLATION, EBUSY},
    {ERROR_USER_MAPPED_FILE, EBUSY},
    {ERROR_UNABLE_TO_REMOVE_REPLACED, EBUSY},
    {ERROR_UNABLE_TO_MOVE_REPLACEMENT, EBUSY},
    {ERROR_UNABLE_TO_MOVE_REPLACEMENT_2, EBUSY},
    {ERROR_LOCK_VIOLATION, EAGAIN},
    {ERROR_HANDLE_DISK_FULL, ENOSPC},
    {ERROR_DISK_FULL, ENOSPC},
    {kDiskQuotaExceeded, kErrorQuota},
    {ERROR_FILE_TOO_LARGE, EFBIG},
    {ERROR_FILE_EXISTS, EEXIST},
    {ERROR_ALREADY_EXISTS, EEXIST},
    {ERROR_INVALID_PARAMETER, EINVAL},
    {ERROR_NEGATIVE_SEEK, EINVAL},
    {ERROR_FILENAME_EXCED_RANGE, ENAMETOOLONG},
    {ERROR_NOT_SAME_DEVICE, EXDEV},
    {ERROR_DIR_NOT_EMPTY, ENOTEMPTY},
    {ERROR_CANT_RESOLVE_FILENAME, ELOOP},
    {ERROR_NOT_SUPPORTED, ENOTSUP},
    {ERROR_INVALID_FUNCTION, ENOSYS},
    {ERROR_CALL_NOT_IMPLEMENTED, ENOSYS},
};

}  // namespace

int ErrorNumberFor(std::uint32_t windows_error) {
  for (const Translation& t : kTranslations) {
    if (t.windows_error == windows_error) return t.error_number;
  }
  return EIO;
}

}  // namespace grixzarn
