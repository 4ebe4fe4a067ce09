/*
 * Checks how a failed file step and its errno become a run error. Two tests sweep whole ranges of
 * errno values and state limits that must hold for every one of them, known or not. The last pins
 * single pairs, where the same errno gives different codes at different steps.
 */
#include "console/files/error_mapping.h"

#include <gtest/gtest.h>

#include <cerrno>

#include "support/printers.h"

namespace grixzarn {
namespace {

constexpr FileStep kSteps[] = {
    FileStep::kOpen, FileStep::kCreate, FileStep::kRead,  FileStep::kWrite,  FileStep::kSeek,
    FileStep::kCut,  FileStep::kFlush,  FileStep::kClose, FileStep::kReplace,
};
// Above the usual Linux errno values, so the sweeps also ask about numbers that have no name and
// must still get a permitted code.
constexpr int kHighestErrno = 200;

// Asked for one open mode only; the next test allows the modes no difference at these two steps,
// so the limit holds for both.
TEST(ErrorMapping, FlushingAndClosingFailOnlyAsDiskFullOrDeviceIoError) {
  for (const FileStep step : {FileStep::kFlush, FileStep::kClose}) {
    for (int error = 1; error <= kHighestErrno; ++error) {
      const RunErrorCode code = ErrorCodeFor(step, error, OpenMode::kRandom);
      EXPECT_TRUE(code == RunErrorCode::kDiskFull || code == RunErrorCode::kDeviceIoError)
          << "errno " << error << " gave " << testing::PrintToString(code);
    }
  }
}

// Agreement is accepted at every step. Where the modes do part, it must be while opening or
// creating, and with exactly this pair of codes, so a new mode-dependent code elsewhere fails
// here.
TEST(ErrorMapping, TheOpenModesDifferOnlyInUnexplainedRefusalsToOpen) {
  for (const FileStep step : kSteps) {
    for (int error = 1; error <= kHighestErrno; ++error) {
      const RunErrorCode random = ErrorCodeFor(step, error, OpenMode::kRandom);
      const RunErrorCode output = ErrorCodeFor(step, error, OpenMode::kOutput);
      if (random == output) continue;
      EXPECT_TRUE(step == FileStep::kOpen || step == FileStep::kCreate) << "errno " << error;
      EXPECT_EQ(random, RunErrorCode::kPathFileAccessError) << "errno " << error;
      EXPECT_EQ(output, RunErrorCode::kTooManyFiles) << "errno " << error;
    }
  }
}

// ENOSPC shows the idea: while creating it gives kTooManyFiles, while writing kDiskFull. Each row
// is tried in both modes, so only errors whose code does not depend on the mode belong in this
// table.
TEST(ErrorMapping, TheSameErrnoMeansWhatItsStepMakesOfIt) {
  const struct {
    FileStep step;
    int error;
    RunErrorCode code;
  } cases[] = {
      {FileStep::kOpen, ENOENT, RunErrorCode::kPathNotFound},  // a missing file is created
      {FileStep::kCreate, ENOENT, RunErrorCode::kFileNotFound},
      {FileStep::kCreate, ENOSPC, RunErrorCode::kTooManyFiles},  // no room for the entry
      {FileStep::kWrite, ENOSPC, RunErrorCode::kDiskFull},
      {FileStep::kOpen, EACCES, RunErrorCode::kPathFileAccessError},
      {FileStep::kOpen, EROFS, RunErrorCode::kPermissionDenied},  // write-protected disk
      {FileStep::kWrite, EBADF, RunErrorCode::kPathFileAccessError},  // opened read-only
      {FileStep::kRead, EIO, RunErrorCode::kDeviceIoError},
      {FileStep::kOpen, EIO, RunErrorCode::kDeviceIoError},
  };
  for (const auto& c : cases) {
    for (const OpenMode mode : {OpenMode::kRandom, OpenMode::kOutput}) {
      EXPECT_EQ(ErrorCodeFor(c.step, c.error, mode), c.code)
          << "step " << static_cast<int>(c.step) << ", errno " << c.error;
    }
  }
}

}  // namespace
}  // namespace grixzarn
