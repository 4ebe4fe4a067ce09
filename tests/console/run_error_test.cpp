#include "console/run_error.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <exception>
#include <string>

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

}  // namespace
}  // namespace grixzarn
