#pragma once
// Windows' own error codes (GetLastError) in the error numbers of the FileSystem seam, so
// that the failure messages come from the one table every platform shares.

#include <cstdint>

namespace grixzarn {

// The error number of the seam for a Windows error code; EIO for a code not known here.
int ErrorNumberFor(std::uint32_t windows_error);

}  // namespace grixzarn
