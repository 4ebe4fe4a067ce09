#pragma once
// Which failure a refused file operation is reported as: the system's errno, read in the
// light of the step that failed and of how the file was opened.

#include <cstdint>

#include "console/run_error.h"

namespace grixzarn {

// The step of a file operation that the system refused.
enum class FileStep : std::uint8_t {
  kOpen,     // opening a file that exists (or a directory of its path)
  kCreate,   // making a new directory entry
  kRead,
  kWrite,    // a write asked for by the program
  kSeek,
  kCut,      // cutting a file to a length
  kFlush,    // buffered output written out, or the data synced, while closing
  kClose,
  kReplace,  // putting a finished file in place under its name
};

// The two ways the program opens files: the data file for random access (opening falls
// back quietly to write-only, then read-only) and the launch file for output. They differ
// only in how a refusal of unknown cause is reported.
enum class OpenMode : std::uint8_t { kRandom, kOutput };

RunErrorCode ErrorCodeFor(FileStep step, int error_number, OpenMode mode);

}  // namespace grixzarn
