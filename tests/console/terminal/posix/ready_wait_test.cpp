#include "console/terminal/posix/ready_wait.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <cerrno>

namespace grixzarn {
namespace {

// A pseudo-terminal pair, as a terminal's descriptors are, and a pipe standing in for the
// signal wake-up pipe.
struct Descriptors {
  Descriptors() {
    controller = posix_openpt(O_RDWR | O_NOCTTY);
    if (controller >= 0 && grantpt(controller) == 0 && unlockpt(controller) == 0) {
      terminal = open(ptsname(controller), O_RDWR | O_NOCTTY);
    }
    if (pipe(wake) != 0) wake[0] = wake[1] = -1;
  }
  ~Descriptors() {
    for (const int fd : {controller, terminal, wake[0], wake[1]}) {
      if (fd >= 0) close(fd);
    }
  }
  int controller = -1, terminal = -1;
  int wake[2] = {-1, -1};
};

TEST(WaitReady, TellsATerminalReadyToReadFromOneThatIsNotAndFromTheWakePipe) {
  Descriptors fds;
  ASSERT_GE(fds.terminal, 0) << "no pseudo-terminal: " << strerror(errno);
  ASSERT_GE(fds.wake[0], 0);
  EXPECT_EQ(WaitReady(fds.terminal, Readiness::kRead, fds.wake[0], 0), 0) << "nothing typed";
  EXPECT_EQ(WaitReady(fds.terminal, Readiness::kRead, fds.wake[0], 20), 0) << "time ran out";
  EXPECT_EQ(WaitReady(fds.terminal, Readiness::kWrite, -1, 0), 1) << "room to write";

  ASSERT_EQ(write(fds.wake[1], "s", 1), 1);  // a signal arrived: the wait ends, fd not ready
  EXPECT_EQ(WaitReady(fds.terminal, Readiness::kRead, fds.wake[0], -1), 0);
  EXPECT_EQ(WaitReady(-1, Readiness::kRead, fds.wake[0], -1), 0) << "no terminal, only signals";

  char drained;
  ASSERT_EQ(read(fds.wake[0], &drained, 1), 1);
  ASSERT_EQ(write(fds.controller, "x\n", 2), 2);  // a line typed (the pty is in line mode)
  EXPECT_EQ(WaitReady(fds.terminal, Readiness::kRead, fds.wake[0], 5000), 1);
}

TEST(WaitReady, AHangUpCountsAsReadySoThatTheReadMeetsIt) {
  Descriptors fds;
  ASSERT_GE(fds.terminal, 0) << "no pseudo-terminal: " << strerror(errno);
  close(fds.controller);
  fds.controller = -1;
  EXPECT_EQ(WaitReady(fds.terminal, Readiness::kRead, -1, 1000), 1);
}

}  // namespace
}  // namespace grixzarn
