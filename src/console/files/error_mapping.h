#pragma once
// Which failure a refused file operation is reported as: the system's errno, read in the
// light of the step that failed and of how the file was opened.

#include <cstdint>
#include <string_view>

#include "console/call_site.h"
#include "console/run_error.h"

namespace grixzarn {

// The step of a file operation that the system refused.
enum class FileStep : std::uint8_t {
  kOpen,     // opening a file that exists (or a directory of its path)
  kList,     // reading the directory's entries, to find the file's name in any letter case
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

// "open", "create", ...: how a failure's cause names the step.
std::string_view StepName(FileStep step);

// A step the system refused, with its errno; 0 for a write that stored fewer bytes than
// asked without one, which is the disk (or the file-size limit) full.
struct FileFailure {
  FileStep step;
  int error_number;
};

// The failure as it is reported, carrying its step and errno as the cause.
RunError ErrorFor(const FileFailure& failure, OpenMode mode, CallSite where);

}  // namespace grixzarn
