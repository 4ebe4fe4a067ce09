#include "console/terminal/posix/signal_watch.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cerrno>
#include <csignal>

#include "console/terminal/posix/crash_restore.h"

namespace grixzarn {

namespace {

// Signal handlers can reach only static storage, and only lock-free atomics in it.
int g_wake_pipe[2] = {-1, -1};
std::atomic<int> g_ending_signal{0};
std::atomic<long long> g_ending_at{0};  // CLOCK_MONOTONIC, in nanoseconds
std::atomic<bool> g_installed{false};
std::atomic<int> g_stop_signal{0};
std::atomic<bool> g_continued{false};
std::atomic<bool> g_resized{false};
static_assert(std::atomic<int>::is_always_lock_free && std::atomic<bool>::is_always_lock_free &&
                  std::atomic<long long>::is_always_lock_free,
              "read and written by signal handlers");

// clock_gettime is async-signal-safe.
long long MonotonicNanoseconds() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<long long>(now.tv_sec) * 1'000'000'000LL + now.tv_nsec;
}

// Signals whose default action ends the process, besides the crash signals. The real-time
// signals end it too; their numbers are known only at run time (SIGRTMIN, SIGRTMAX).
constexpr std::array kEndingSignals{
    SIGHUP,  SIGINT,  SIGQUIT, SIGTERM, SIGUSR1, SIGUSR2, SIGALRM, SIGVTALRM, SIGPROF, SIGXCPU,
    SIGIO,   SIGSYS,
#ifdef SIGPWR
    SIGPWR,
#endif
#ifdef SIGSTKFLT
    SIGSTKFLT,
#endif
#ifdef SIGLOST
    SIGLOST,
#endif
};
constexpr std::array kStopSignals{SIGTSTP, SIGTTIN, SIGTTOU};
constexpr std::array kCrashSignals{SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT, SIGTRAP};
constexpr std::array kIgnoredSignals{SIGPIPE, SIGXFSZ};

// The handlers found at start, by signal number.
std::array<struct sigaction, NSIG> g_previous{};
constexpr bool IndexesPrevious(int signal_number) {
  return signal_number > 0 && signal_number < NSIG;
}
template <std::size_t N>
constexpr bool AllIndexPrevious(const std::array<int, N>& signals) {
  return std::all_of(signals.begin(), signals.end(), IndexesPrevious);
}
static_assert(AllIndexPrevious(kEndingSignals) && AllIndexPrevious(kStopSignals) &&
                  AllIndexPrevious(kCrashSignals) && AllIndexPrevious(kIgnoredSignals) &&
                  IndexesPrevious(SIGWINCH) && IndexesPrevious(SIGCONT),
              "g_previous is indexed by signal number");

void Wake() {
  const int saved = errno;
  const char byte = 0;
  [[maybe_unused]] const auto n = write(g_wake_pipe[1], &byte, 1);
  errno = saved;
}

void OnEnding(int signal_number) {
  const long long now = MonotonicNanoseconds();
  int none = 0;
  if (g_ending_signal.compare_exchange_strong(none, signal_number)) g_ending_at.store(now);
  Wake();
}

void OnStop(int signal_number) {
  g_stop_signal.store(signal_number);
  Wake();
}

void OnContinue(int) {
  g_continued.store(true);
  Wake();
}

void OnResize(int) {
  g_resized.store(true);
  Wake();
}

void OnCrash(int signal_number) {
  crash_restore::GiveBackNow();
  signal(signal_number, SIG_DFL);
  raise(signal_number);  // delivered with the default action once this handler returns
}

// The real-time signals, numbered at run time; none where the system has none (macOS).
template <typename Action>
void ForEachRealTimeSignal(Action action) {
#if defined(GRIXZARN_REALTIME_SIGNALS_ON)
  for (int s = SIGRTMIN; s <= SIGRTMAX && IndexesPrevious(s); ++s) action(s);
#elif defined(GRIXZARN_REALTIME_SIGNALS_OFF)
  (void)action;
#else
#error "no way chosen for real-time signals: see cmake/platform_ways.cmake"
#endif
}

// The wake-up pipe, both ends non-blocking and closed on exec; -1 with errno on failure.
int OpenWakePipe(int (&fds)[2]) {
#if defined(GRIXZARN_PIPE_PIPE2)
  return pipe2(fds, O_CLOEXEC | O_NONBLOCK);
#elif defined(GRIXZARN_PIPE_FCNTL)
  // Not atomic as pipe2 is, which matters only to a program that forks meanwhile: not this one.
  if (pipe(fds) != 0) return -1;
  for (const int fd : fds) {
    const int status = fcntl(fd, F_GETFL);
    if (fcntl(fd, F_SETFD, FD_CLOEXEC) != 0 || status < 0 ||
        fcntl(fd, F_SETFL, status | O_NONBLOCK) != 0) {
      const int saved = errno;
      close(fds[0]);
      close(fds[1]);
      errno = saved;
      return -1;
    }
  }
  return 0;
#else
#error "no way chosen for the wake-up pipe: see cmake/platform_ways.cmake"
#endif
}

// Descriptors the program's own files need at once: a quit holds the data file's lock and one
// more (the launch file, or its folder for the sync).
constexpr rlim_t kDescriptorsForFiles = 2;

// Whether the pipe `fds` leaves the files the descriptors they need. Descriptors are given
// lowest first, so none above the pipe's are taken yet. Under a limit that low the settings
// matter more than the prompt notice of a signal.
bool LeavesRoomForFiles(const int (&fds)[2]) {
  rlimit limit{};
  if (getrlimit(RLIMIT_NOFILE, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY) return true;
  const auto highest = static_cast<rlim_t>(std::max(fds[0], fds[1]));
  return highest + 1 + kDescriptorsForFiles <= limit.rlim_cur;
}

// `restart`: interrupted system calls go on by themselves. Not for the stop signals: the
// terminal sends SIGTTIN or SIGTTOU to a background process each time it reads the terminal
// or changes its settings, and a call restarted after the handler would meet the same
// signal again, for ever; interrupted, the call returns and the wait loop stops the process.
// Nor for the ending signals: a write blocked for ever would be restarted for ever.
void Install(int signal_number, void (*handler)(int), bool restart = true) {
  struct sigaction action {};
  action.sa_handler = handler;
  sigemptyset(&action.sa_mask);
  action.sa_flags = restart ? SA_RESTART : 0;
  sigaction(signal_number, &action, &g_previous[static_cast<std::size_t>(signal_number)]);
}

void Restore(int signal_number) {
  sigaction(signal_number, &g_previous[static_cast<std::size_t>(signal_number)], nullptr);
}

}  // namespace

SignalWatch::SignalWatch() {
  // Without a pipe (no descriptor left, or none that the files could spare) signals are
  // still seen: they interrupt the wait, which a signal that comes just before it misses
  // until the next key.
  if (OpenWakePipe(g_wake_pipe) != 0) {
    g_wake_pipe[0] = g_wake_pipe[1] = -1;
  } else if (!LeavesRoomForFiles(g_wake_pipe)) {
    close(g_wake_pipe[0]);
    close(g_wake_pipe[1]);
    g_wake_pipe[0] = g_wake_pipe[1] = -1;
  }
  g_ending_signal = 0;
  g_stop_signal = 0;
  g_continued = false;
  g_resized = false;
  g_ending_at = 0;
  for (const int s : kEndingSignals) Install(s, OnEnding, false);
  ForEachRealTimeSignal([](int s) { Install(s, OnEnding, false); });
  for (const int s : kStopSignals) Install(s, OnStop, false);
  for (const int s : kCrashSignals) Install(s, OnCrash);
  for (const int s : kIgnoredSignals) Install(s, SIG_IGN);
  Install(SIGCONT, OnContinue);
  Install(SIGWINCH, OnResize);
  g_installed = true;
}

SignalWatch::~SignalWatch() {
  g_installed = false;
  for (const int s : kEndingSignals) Restore(s);
  ForEachRealTimeSignal(Restore);
  for (const int s : kStopSignals) Restore(s);
  for (const int s : kCrashSignals) Restore(s);
  for (const int s : kIgnoredSignals) Restore(s);
  Restore(SIGCONT);
  Restore(SIGWINCH);
  for (int& fd : g_wake_pipe) {
    if (fd >= 0) close(fd);
    fd = -1;
  }
}

bool SignalWatch::WatchesRealTimeSignals() {
#if defined(GRIXZARN_REALTIME_SIGNALS_ON)
  return true;
#else
  return false;
#endif
}

int SignalWatch::wake_fd() const { return g_wake_pipe[0]; }

void SignalWatch::Drain() const {
  char buffer[64];
  while (g_wake_pipe[0] >= 0 && read(g_wake_pipe[0], buffer, sizeof buffer) > 0) {
  }
}

int SignalWatch::ending_signal() const { return g_ending_signal.load(); }

std::optional<std::chrono::nanoseconds> SignalWatch::TimeSinceEnding() {
  if (!g_installed.load() || g_ending_signal.load() == 0) return std::nullopt;
  return std::chrono::nanoseconds(MonotonicNanoseconds() - g_ending_at.load());
}

int SignalWatch::TakeStop() { return g_stop_signal.exchange(0); }

bool SignalWatch::stop_asked() const { return g_stop_signal.load() != 0; }

bool SignalWatch::TakeContinued() { return g_continued.exchange(false); }

bool SignalWatch::TakeResize() { return g_resized.exchange(false); }

void SignalWatch::StopNow(int stop_signal) {
  struct sigaction default_action {};
  default_action.sa_handler = SIG_DFL;
  sigemptyset(&default_action.sa_mask);
  struct sigaction ours {};
  sigaction(stop_signal, &default_action, &ours);
  kill(0, stop_signal);  // this process stops here, until SIGCONT
  sigaction(stop_signal, &ours, nullptr);
}

}  // namespace grixzarn
