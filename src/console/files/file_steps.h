#pragma once
// The steps on the FileSystem seam that random access and output replacement share, each
// giving back the failure it met in the terms of error_mapping.h.

#include <optional>
#include <string>
#include <string_view>

#include "console/call_site.h"
#include "console/files/error_mapping.h"
#include "console/files/file_system.h"
#include "console/run_error.h"

namespace grixzarn {

// Never wait on a FIFO or become a terminal's controlling process while opening; the file
// is refused afterwards anyway unless it is a regular file.
inline constexpr OpenFlags kOpenFlags = kOpenNonBlocking | kOpenNoTerminal;
inline constexpr FileMode kNewFileMode = 0666;  // normal attributes; the umask applies

std::string DirectoryOf(const std::string& path);

// The refusals that leave a file open to less: reading and writing, then writing, then
// reading alone.
bool RefusesAccess(int error_number);

// Writes all of `bytes`, going on after a write that stored part of them.
std::optional<FileFailure> SendAll(FileSystem& file_system, int descriptor,
                                   std::string_view bytes);
// The same in positioned writes from `offset`.
std::optional<FileFailure> SendAllAt(FileSystem& file_system, int descriptor,
                                     std::string_view bytes, FileOffset offset);
// Syncs what was written (where `sync`), a file system that cannot sync having nothing
// waiting either.
std::optional<FileFailure> SyncWritten(FileSystem& file_system, int descriptor, bool sync);
// Closes the descriptor whatever happens, syncing what was written first.
std::optional<FileFailure> SyncAndClose(FileSystem& file_system, int descriptor, bool sync);

// A failure to make a new file in `directory`. A name reported as not found is the path's
// fault when the directory itself has gone.
RunError CreateError(FileSystem& file_system, const std::string& directory, int error_number,
                     OpenMode mode, CallSite where);

}  // namespace grixzarn
