/*
 * Publishes bytes for a pipe's write end and checks that they reach it on demand or when a crash
 * signal kills the process, and that withdrawing them stops this. The crash runs in a forked child
 * which inherits the pipe, so the parent can read what was written once the child has ended.
 */
#include "console/terminal/posix/crash_restore.h"

#include <gtest/gtest.h>
#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <string>

#include "console/terminal/posix/child_process.h"
#include "console/terminal/posix/signal_watch.h"
#include "support/emulation.h"

namespace grixzarn {
namespace {

class Pipe {
 public:
  // Nonblocking because this object keeps the write end open itself: a blocking read would hang in
  // TakeAll once the pipe is empty, with no end of file to stop it.
  Pipe() { EXPECT_EQ(pipe2(fds_, O_NONBLOCK), 0); }
  ~Pipe() {
    close(fds_[0]);
    close(fds_[1]);
  }
  int write_fd() const { return fds_[1]; }
  std::string TakeAll() const {
    std::string bytes;
    char buffer[4096];
    for (ssize_t n; (n = read(fds_[0], buffer, sizeof buffer)) > 0;) {
      bytes.append(buffer, static_cast<std::size_t>(n));
    }
    return bytes;
  }

 private:
  int fds_[2] = {-1, -1};
};

TEST(CrashRestore, GivesBackWhatWasPublishedLastAndNothingOnceWithdrawn) {
  Pipe pipe;
  crash_restore::GiveBackNow();
  EXPECT_EQ(pipe.TakeAll(), "");
  for (const std::string bytes : {"\x1b[r\x1b[5;1H", "\x1b[r\x1b[24;1H\x1b[?25h", ""}) {
    crash_restore::Publish(pipe.write_fd(), bytes, -1, nullptr);
    crash_restore::GiveBackNow();
    EXPECT_EQ(pipe.TakeAll(), bytes);
  }
  // A text too long is cut, not refused: of 5000 bytes the first 1024 come out.
  crash_restore::Publish(pipe.write_fd(), std::string(5000, 'x'), -1, nullptr);
  crash_restore::GiveBackNow();
  EXPECT_EQ(pipe.TakeAll(), std::string(1024, 'x'));
  crash_restore::Withdraw();
  crash_restore::GiveBackNow();
  EXPECT_EQ(pipe.TakeAll(), "");
}

TEST(CrashRestore, ACrashWritesTheBytesThenEndsByItsSignal) {
  GRIXZARN_SKIP_WHERE_FORK_HANGS();
  for (const int crash : {SIGSEGV, SIGABRT, SIGBUS, SIGFPE}) {
    Pipe pipe;
    const int status = test_support::RunInChild([&] {
      SignalWatch watch;
      crash_restore::Publish(pipe.write_fd(), "stale", -1, nullptr);
      crash_restore::Publish(pipe.write_fd(), "current", -1, nullptr);
      raise(crash);
      // Reached only if the signal did not kill the child; WIFSIGNALED then fails.
      return 0;
    });
    ASSERT_TRUE(WIFSIGNALED(status)) << strsignal(crash) << ", status " << status;
    EXPECT_EQ(WTERMSIG(status), crash);
    EXPECT_EQ(pipe.TakeAll(), "current") << strsignal(crash);
  }
}

}  // namespace
}  // namespace grixzarn
