/*
 * Turns signals into flags and a wake byte, and gives the terminal back on a crash. The handlers
 * share the static state below with every SignalWatch, so one instance at a time can own it. The
 * constructor makes the pipe and clears the flags before it installs handlers; the program then
 * waits on wake_fd, drains it and looks at the flags. SetCrashRestore prepares what OnCrash sends.
 */
#include "console/terminal/signal_watch.h"

#include <fcntl.h>
#include <signal.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <csignal>

namespace grixzarn {

namespace {

// Signal handlers can reach only static storage.
int g_wake_pipe[2] = {-1, -1};
volatile std::sig_atomic_t g_ending_signal = 0;
volatile std::sig_atomic_t g_resized = 0;

int g_crash_tty = -1;
char g_crash_bytes[256];
std::size_t g_crash_length = 0;
bool g_crash_has_termios = false;
termios g_crash_termios{};

constexpr std::array<int, 4> kEndingSignals{SIGHUP, SIGTERM, SIGINT, SIGQUIT};
constexpr std::array<int, 6> kCrashSignals{SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT, SIGTRAP};

// A handler can run between a failed call and the check of its errno, so errno is kept. A write
// refused by a full pipe loses nothing: the pipe is readable already.
void Wake() {
  const int saved = errno;
  const char byte = 0;
  [[maybe_unused]] const auto n = write(g_wake_pipe[1], &byte, 1);
  errno = saved;
}

// The first ending signal stays: SIGHUP followed by SIGTERM still reports SIGHUP.
void OnEnding(int signal_number) {
  if (g_ending_signal == 0) g_ending_signal = signal_number;
  Wake();
}

void OnResize(int) {
  g_resized = 1;
  Wake();
}

void OnCrash(int signal_number) {
  if (g_crash_tty >= 0) {
    [[maybe_unused]] const auto n = write(g_crash_tty, g_crash_bytes, g_crash_length);
    if (g_crash_has_termios) tcsetattr(g_crash_tty, TCSANOW, &g_crash_termios);
  }
  // The signal is blocked while its own handler runs, so the raised one takes the default action
  // once this returns.
  signal(signal_number, SIG_DFL);
  raise(signal_number);
}

struct sigaction Install(int signal_number, void (*handler)(int)) {
  struct sigaction action {};
  action.sa_handler = handler;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  struct sigaction previous {};
  sigaction(signal_number, &action, &previous);
  return previous;
}

std::array<struct sigaction, 32> g_previous{};

}  // namespace

SignalWatch::SignalWatch() {
  if (pipe(g_wake_pipe) == 0) {
    for (const int fd : g_wake_pipe) {
      fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK);
      fcntl(fd, F_SETFD, FD_CLOEXEC);
    }
  }
  g_ending_signal = 0;
  g_resized = 0;
  for (const int s : kEndingSignals) g_previous[static_cast<std::size_t>(s)] = Install(s, OnEnding);
  for (const int s : kCrashSignals) g_previous[static_cast<std::size_t>(s)] = Install(s, OnCrash);
  g_previous[SIGWINCH] = Install(SIGWINCH, OnResize);
  g_previous[SIGPIPE] = Install(SIGPIPE, SIG_IGN);
}

SignalWatch::~SignalWatch() {
  auto restore = [](int s) { sigaction(s, &g_previous[static_cast<std::size_t>(s)], nullptr); };
  for (const int s : kEndingSignals) restore(s);
  for (const int s : kCrashSignals) restore(s);
  restore(SIGWINCH);
  restore(SIGPIPE);
  g_crash_tty = -1;
  for (int& fd : g_wake_pipe) {
    if (fd >= 0) close(fd);
    fd = -1;
  }
}

int SignalWatch::wake_fd() const { return g_wake_pipe[0]; }

int SignalWatch::ending_signal() const { return g_ending_signal; }

bool SignalWatch::TakeResize() {
  if (g_resized == 0) return false;
  // Cleared before the caller asks for the size, so a resize that comes later sets it again.
  g_resized = 0;
  return true;
}

void SignalWatch::Drain() {
  char buffer[64];
  // Ends when the non-blocking pipe is empty and read returns -1; a blocking one would hang here.
  while (g_wake_pipe[0] >= 0 && read(g_wake_pipe[0], buffer, sizeof buffer) > 0) {
  }
}

void SignalWatch::SetCrashRestore(int tty_fd, std::string bytes, const termios* original) {
  g_crash_tty = -1;  // no crash handler reads the bytes while they change
  g_crash_length = std::min(bytes.size(), sizeof g_crash_bytes);
  bytes.copy(g_crash_bytes, g_crash_length);
  g_crash_has_termios = original != nullptr;
  if (original != nullptr) g_crash_termios = *original;
  // A negative tty_fd leaves OnCrash with nothing to give back, only the default action.
  g_crash_tty = tty_fd;
}

}  // namespace grixzarn
