/*
 * Raises signals in the test process while a SignalWatch is installed and checks what the watch
 * recorded: an ending signal that stays, stops, continues and resizes that are taken once, and a
 * wake descriptor that turns readable. The watch has to exist before the raise, because the
 * default action of most of these signals would end or stop the test binary. The one real stop
 * therefore happens in a forked child.
 */
#include "console/terminal/posix/signal_watch.h"

#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>

#include <cerrno>
#include <string>
#include <vector>

#include "console/terminal/posix/child_process.h"
#include "support/emulation.h"

namespace grixzarn {
namespace {

// A timeout of zero makes poll report the present state without waiting, so an empty wake pipe
// gives false at once.
bool WakeFdReadable(const SignalWatch& watch) {
  pollfd in{watch.wake_fd(), POLLIN, 0};
  return poll(&in, 1, 0) == 1;
}

// Raises `s` with a watch installed: the first ending signal is kept, a later one does not
// replace it, and the wake pipe tells of it until drained.
void ExpectAnEndingAtTheNextWait(int s) {
  SignalWatch watch;
  ASSERT_EQ(raise(s), 0) << strsignal(s);
  EXPECT_EQ(watch.ending_signal(), s) << strsignal(s);
  EXPECT_TRUE(WakeFdReadable(watch)) << strsignal(s);
  watch.Drain();
  EXPECT_FALSE(WakeFdReadable(watch)) << strsignal(s);
  raise(SIGTERM);
  EXPECT_EQ(watch.ending_signal(), s) << strsignal(s);
}

TEST(SignalWatch, EverySignalThatWouldEndTheProcessIsAnEndingAtTheNextWait) {
  std::vector<int> signals{SIGHUP,  SIGINT,    SIGQUIT, SIGTERM, SIGUSR1, SIGUSR2,
                           SIGALRM, SIGVTALRM, SIGPROF, SIGXCPU, SIGIO,   SIGSYS};
#ifdef SIGPWR
  signals.push_back(SIGPWR);
#endif
#ifdef SIGSTKFLT
  signals.push_back(SIGSTKFLT);
#endif
  for (const int s : signals) ExpectAnEndingAtTheNextWait(s);
}

TEST(SignalWatch, TheRealTimeSignalsAreEndingsToo) {
#ifdef SIGRTMIN
  // Without a handler, a real-time signal's default action would end the test binary, so the test
  // skips before it raises one.
  if (!SignalWatch::WatchesRealTimeSignals()) {
    GTEST_SKIP() << "built without the real-time signals (GRIXZARN_REALTIME_SIGNALS=OFF)";
  }
  for (const int s : {SIGRTMIN, SIGRTMIN + 5}) ExpectAnEndingAtTheNextWait(s);
  {
    // The trial raise needs a watch of its own, since where it succeeds the signal is really
    // delivered. The scope removes that watch before the helper installs another.
    SignalWatch watch;
    // qemu-user keeps the highest real-time signal for itself, and refuses to raise it.
    if (raise(SIGRTMAX) != 0 && errno == EINVAL) {
      GTEST_SKIP() << "the highest real-time signal cannot be raised here (qemu-user keeps it "
                      "for itself); the others passed";
    }
  }
  ExpectAnEndingAtTheNextWait(SIGRTMAX);
#else
  EXPECT_FALSE(SignalWatch::WatchesRealTimeSignals());
  GTEST_SKIP() << "the system has no real-time signals";
#endif
}

TEST(SignalWatch, StopsContinuesAndResizesAreTakenOnce) {
  SignalWatch watch;
  for (const int s : {SIGTSTP, SIGTTIN, SIGTTOU}) {
    raise(s);  // the process goes on: the stop is the wait loop's to do
    EXPECT_EQ(watch.TakeStop(), s) << strsignal(s);
    EXPECT_EQ(watch.TakeStop(), 0) << strsignal(s);
  }
  raise(SIGCONT);
  EXPECT_TRUE(watch.TakeContinued());
  EXPECT_FALSE(watch.TakeContinued());
  raise(SIGWINCH);
  EXPECT_TRUE(watch.TakeResize());
  EXPECT_FALSE(watch.TakeResize());
  EXPECT_EQ(watch.ending_signal(), 0);
  // Taking the stop, continue and resize leaves the wake pipe readable: nothing here has called
  // Drain.
  EXPECT_TRUE(WakeFdReadable(watch));
}

TEST(SignalWatch, AFileSizeLimitAndAClosedPipeAreLeftToTheWritesThatMeetThem) {
  // Both signals end a process by default, so merely reaching the last check shows that they were
  // kept from doing so, and the zero that they were not recorded as endings either.
  SignalWatch watch;
  EXPECT_EQ(raise(SIGXFSZ), 0);
  EXPECT_EQ(raise(SIGPIPE), 0);
  EXPECT_EQ(watch.ending_signal(), 0);
}

TEST(SignalWatch, PutsThePreviousHandlersBack) {
  struct sigaction mine {};
  mine.sa_handler = [](int) {};
  sigemptyset(&mine.sa_mask);
  struct sigaction before {};
  sigaction(SIGUSR1, &mine, &before);
  { SignalWatch watch; }
  struct sigaction after {};
  // One call does two things: it reads the handler the watch left in place and restores the one
  // from before the test.
  sigaction(SIGUSR1, &before, &after);
  EXPECT_EQ(after.sa_handler, mine.sa_handler);
}

TEST(SignalWatch, StopNowStopsByTheDefaultActionAndKeepsTheHandlerForTheNextStop) {
  GRIXZARN_SKIP_WHERE_FORK_HANGS();
  const pid_t child = test_support::StartChild([] {
    setpgid(0, 0);  // a group of its own, which its parent can continue
    SignalWatch watch;
    // The child stops inside this call until the parent sends SIGCONT, which the watch then has to
    // report as a continue.
    SignalWatch::StopNow(SIGTSTP);
    const bool continued = watch.TakeContinued();
    raise(SIGTSTP);  // caught again: no stop
    return continued && watch.TakeStop() == SIGTSTP ? 0 : 1;
  });
  int status = 0;
  // WUNTRACED makes waitpid return for a stopped child too; without it the parent would wait for
  // an end that cannot come before its own SIGCONT.
  ASSERT_EQ(waitpid(child, &status, WUNTRACED), child);
  ASSERT_TRUE(WIFSTOPPED(status)) << "status " << status;
  EXPECT_EQ(WSTOPSIG(status), SIGTSTP);
  kill(child, SIGCONT);
  status = test_support::WaitForEnd(child);
  ASSERT_TRUE(WIFEXITED(status)) << "status " << status;
  EXPECT_EQ(WEXITSTATUS(status), 0);
}

}  // namespace
}  // namespace grixzarn
