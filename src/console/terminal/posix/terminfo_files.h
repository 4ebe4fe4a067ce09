#pragma once
// The terminfo database on disk, read only: besides the file services, the one place the
// program reads a file, and never one of its own.

#include <optional>
#include <string>

#include "console/terminal/terminal_profile.h"

namespace grixzarn {

// The whole of a regular file no larger than an entry can be (a TerminfoFileReader); nullopt
// otherwise. Opened without blocking, so a FIFO or device planted in the search path cannot
// hang the program.
std::optional<std::string> ReadTerminfoFile(const std::string& path);

// ProfileFromTerminfo for TERM's entry, found along the search path of the environment.
// A null or empty term counts as a terminal without an entry.
TerminalProfile DetectTerminalProfile(const char* term, Charset charset);

}  // namespace grixzarn
