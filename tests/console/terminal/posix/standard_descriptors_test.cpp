/*
 * Closes every combination of descriptors 0 to 2 in a forked child, calls
 * OpenClosedStandardDescriptors and checks that /dev/null stands in the closed ones only. The
 * child reports through its exit status, as its own standard output may be gone.
 */
#include "console/terminal/posix/standard_descriptors.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include "console/terminal/posix/child_process.h"
#include "support/emulation.h"

namespace grixzarn {
namespace {

// The device number identifies /dev/null, whatever path or call opened the descriptor.
bool IsDevNull(int fd) {
  struct stat of_fd {};
  struct stat of_null {};
  return fstat(fd, &of_fd) == 0 && stat("/dev/null", &of_null) == 0 &&
         S_ISCHR(of_fd.st_mode) && of_fd.st_rdev == of_null.st_rdev;
}

TEST(StandardDescriptors, EachClosedOneGetsDevNullAndAnOpenOneIsLeftAlone) {
  GRIXZARN_SKIP_WHERE_FORK_HANGS();
  // Each pattern of closed descriptors, as a bit per descriptor.
  for (int closed = 0; closed < 8; ++closed) {
    const int status = test_support::RunInChild([closed] {
      int pipe_fds[2];
      // 100 lies outside the fault masks 0 to 7, so a failed setup can be told apart.
      if (pipe(pipe_fds) != 0) return 100;
      // An open one: the pipe's write end, which /dev/null is not.
      for (int fd = 0; fd < 3; ++fd) {
        if ((closed & (1 << fd)) != 0) {
          close(fd);
        } else {
          dup2(pipe_fds[1], fd);
        }
      }
      close(pipe_fds[0]);
      close(pipe_fds[1]);
      OpenClosedStandardDescriptors();
      int faults = 0;
      for (int fd = 0; fd < 3; ++fd) {
        const bool was_closed = (closed & (1 << fd)) != 0;
        // Pattern 5 closes 0 and 2; if 2 were then not /dev/null, the status would be 4.
        if (IsDevNull(fd) != was_closed) faults |= 1 << fd;
      }
      return faults;
    });
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "closed pattern " << closed;
  }
}

}  // namespace
}  // namespace grixzarn
