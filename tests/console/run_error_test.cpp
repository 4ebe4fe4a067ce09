#include "console/run_error.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <exception>
#include <string>

#include "console/call_site.h"

namespace grixzarn {
namespace {

// An error no handler expected names itself: as a std::exception, by its message, the step
// the system refused with its answer, and where it was raised.
TEST(RunError, IsAStdExceptionThatSaysWhatWentWrongAndWhere) {
  const int line = __LINE__ + 1;
  const RunError refused(RunErrorCode::kDiskFull, RunErrorCause{"write", ENOSPC});
  const RunError short_write(RunErrorCode::kDiskFull, RunErrorCause{"write", 0});
  const RunError no_cause(RunErrorCode::kInputPastEndOfFile);
  const std::string at = " at run_error_test.cpp:";
  const struct {
    const RunError& error;
    std::string what;
  } cases[] = {
      {refused, "Disk full (write: " + std::string(std::strerror(ENOSPC)) + ")" + at +
                    std::to_string(line)},
      {short_write, "Disk full (write: fewer bytes stored than asked)" + at +
                        std::to_string(line + 1)},
      {no_cause, "Input past end of file" + at + std::to_string(line + 2)},
  };
  for (const auto& c : cases) {
    try {
      throw c.error;
    } catch (const std::exception& caught) {
      EXPECT_EQ(caught.what(), c.what);
    }
  }
}

TEST(RunError, ALongStepIsCutRatherThanOverrun) {
  const std::string step(400, 's');
  const RunError error(RunErrorCode::kPathFileAccessError, RunErrorCause{step, EACCES});
  const std::string what = error.what();
  EXPECT_TRUE(what.starts_with("Path/File access error (sss")) << what;
  EXPECT_LT(what.size(), 200u) << what;
}

// The address is the FNV-1a hash of the file's base name (folded to 16 bits) and the line:
// what tests/tools/where_failed.py decodes, and the same from every compiler.
TEST(ErrorAddress, NamesTheFileAndTheLineOfTheCallAndNothingMore) {
  const ErrorAddress here = ErrorAddress::Of(CallSite::current());
  EXPECT_EQ(here.segment, 0x86D3) << "the hash of \"run_error_test.cpp\"";
  EXPECT_EQ(here.offset, __LINE__ - 2);
  // Two calls at different columns of one line: compilers disagree on columns.
  const auto at = [](CallSite where) { return ErrorAddress::Of(where); };
  EXPECT_EQ(at(CallSite::current()), at(CallSite::current()));
}

}  // namespace
}  // namespace grixzarn
