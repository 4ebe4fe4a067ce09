#include "console/terminal/posix/terminal.h"

#include <signal.h>
#include <sys/ioctl.h>
#include <sys/time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <limits>

#include "console/terminal/posix/ready_wait.h"
#include "console/terminal/posix/signal_watch.h"

namespace grixzarn {

namespace {

// tcgetpgrp fails for a descriptor that is no terminal, or a terminal not controlling us.
bool AnotherJobHasTheForeground(int fd) {
  const pid_t foreground = tcgetpgrp(fd);
  return foreground > 0 && foreground != getpgrp();
}

// Once an ending signal has come, output waits for a slow reader this long after it at the
// most, and then each write only as long as it takes to hand over what fits: a reader that has
// stopped (a terminal that no longer reads, a pipe nobody empties) must not keep the program
// from ending, nor from giving back as much as the terminal still takes.
constexpr std::chrono::milliseconds kGraceAfterEnding{250};
constexpr std::chrono::milliseconds kLeastAfterEnding{2};

// Cuts a write short that still blocks when `left` has passed: the interval timer's SIGALRM,
// an ending signal whose handler restarts nothing, interrupts it, and goes on doing so every
// millisecond (a write entered just too late is cut short as well) until this goes.
class WriteDeadline {
 public:
  explicit WriteDeadline(std::chrono::microseconds left) {
    sigset_t alarm;
    sigemptyset(&alarm);
    sigaddset(&alarm, SIGALRM);
    sigprocmask(SIG_UNBLOCK, &alarm, &mask_);
    itimerval timer{};
    timer.it_value.tv_sec = static_cast<time_t>(left.count() / 1'000'000);
    timer.it_value.tv_usec = static_cast<suseconds_t>(left.count() % 1'000'000);
    timer.it_interval.tv_usec = 1000;
    setitimer(ITIMER_REAL, &timer, nullptr);
  }
  ~WriteDeadline() {
    const itimerval off{};
    setitimer(ITIMER_REAL, &off, nullptr);
    sigprocmask(SIG_SETMASK, &mask_, nullptr);
  }
  WriteDeadline(const WriteDeadline&) = delete;
  WriteDeadline& operator=(const WriteDeadline&) = delete;

 private:
  sigset_t mask_{};
};

// How long output may still wait for its reader: without limit before an ending signal.
std::optional<std::chrono::microseconds> TimeLeftToWrite() {
  const auto since = SignalWatch::TimeSinceEnding();
  if (!since) return std::nullopt;
  return std::chrono::ceil<std::chrono::microseconds>(
      std::max<std::chrono::nanoseconds>(kGraceAfterEnding - *since, kLeastAfterEnding));
}

}  // namespace

Terminal::Terminal(int fd) : fd_(fd) {
  termios settings{};
  if (tcgetattr(fd_, &settings) == 0) saved_ = settings;
}

Terminal::~Terminal() { RestoreMode(); }

void Terminal::EnterRawMode() {
  if (!saved_) return;
  termios raw = *saved_;
  raw.c_iflag &= ~static_cast<tcflag_t>(IGNBRK | BRKINT | PARMRK | ISTRIP | INLCR | IGNCR |
                                         ICRNL | IXON | IXOFF);
  raw.c_lflag &= ~static_cast<tcflag_t>(ECHO | ECHONL | ICANON | ISIG | IEXTEN);
  raw.c_cflag &= ~static_cast<tcflag_t>(CSIZE | PARENB);
  raw.c_cflag |= CS8;
  // No output post-processing: every byte the presenter counts is a byte on the wire (a line
  // feed is not doubled into CR LF on a slow link).
  raw.c_oflag &= ~static_cast<tcflag_t>(OPOST);
  raw.c_cc[VMIN] = 1;
  raw.c_cc[VTIME] = 0;
  // The settings the keys typed ahead went through: the ones found at start, or the shell's
  // while the program was stopped.
  termios before{};
  const bool known = tcgetattr(fd_, &before) == 0;
  // TCSANOW, not TCSAFLUSH: keys typed before the program started are type-ahead, kept as a
  // PC keyboard keeps them.
  if (tcsetattr(fd_, TCSANOW, &raw) != 0) return;
  raw_ = true;
  // Only now does a line not yet finished under line editing count as waiting.
  int waiting = 0;
  typed_ahead_ = 0;
  if (known && ioctl(fd_, FIONREAD, &waiting) == 0 && waiting > 0) {
    typed_ahead_ = static_cast<std::size_t>(waiting);
    typed_ahead_flags_ = before.c_iflag;
  }
}

long Terminal::Read(char* buffer, std::size_t size) {
  const ssize_t n = read(fd_, buffer, size);
  if (n > 0 && typed_ahead_ > 0) {
    const std::size_t ahead = std::min(typed_ahead_, static_cast<std::size_t>(n));
    UndoInputTranslation(buffer, ahead, typed_ahead_flags_);
    typed_ahead_ -= ahead;
  }
  return n;
}

void UndoInputTranslation(char* bytes, std::size_t size, tcflag_t iflag) {
  // With IGNCR no CR came through, and every line feed was typed as one.
  const bool cr_became_nl = (iflag & ICRNL) != 0 && (iflag & IGNCR) == 0;
  const bool nl_became_cr = (iflag & INLCR) != 0;
  for (std::size_t i = 0; i < size; ++i) {
    if (bytes[i] == '\n' && cr_became_nl) {
      bytes[i] = '\r';
    } else if (bytes[i] == '\r' && nl_became_cr) {
      bytes[i] = '\n';
    }
  }
}

void Terminal::RestoreMode() {
  if (!raw_ || !saved_) return;
  // TCSADRAIN: the bytes that give the screen back go out before the settings change. Not
  // after an ending signal, nor when one cuts the draining short: the terminal may never
  // read them.
  if (TimeLeftToWrite() || tcsetattr(fd_, TCSADRAIN, &*saved_) != 0) {
    tcsetattr(fd_, TCSANOW, &*saved_);
  }
  raw_ = false;
}

void Terminal::Write(std::string_view bytes) const { WriteAll(fd_, bytes); }

bool Terminal::InBackground() const { return AnotherJobHasTheForeground(fd_); }

void WriteAll(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const auto left = TimeLeftToWrite();
    ssize_t n = 0;
    {
      std::optional<WriteDeadline> deadline;
      if (left) deadline.emplace(*left);
      n = write(fd, bytes.data(), bytes.size());
    }
    if (n > 0) {
      bytes.remove_prefix(static_cast<std::size_t>(n));
    } else if (n < 0 && errno == EINTR) {
      // Cut short by an ending signal (or, after one, by the deadline): the rest is dropped.
      if (left || TimeLeftToWrite() || AnotherJobHasTheForeground(fd)) return;
    } else if (n < 0 && errno == EAGAIN) {
      const auto wait = left ? std::chrono::ceil<std::chrono::milliseconds>(*left)
                             : std::chrono::milliseconds(1000);
      if (WaitReady(fd, Readiness::kWrite, -1, static_cast<int>(wait.count())) <= 0 && left) {
        return;
      }
    } else {
      return;
    }
  }
}

std::optional<TerminalSize> Terminal::Size() const {
  winsize size{};
  if (ioctl(fd_, TIOCGWINSZ, &size) != 0 || size.ws_col == 0 || size.ws_row == 0) {
    return std::nullopt;
  }
  return TerminalSize{size.ws_col, size.ws_row};
}

bool WaitForInput(int fd, int wake_fd,
                  std::optional<std::chrono::steady_clock::time_point> deadline) {
  int timeout_ms = -1;
  if (deadline) {
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(
        *deadline - std::chrono::steady_clock::now());
    timeout_ms = static_cast<int>(std::clamp<std::chrono::milliseconds::rep>(
        left.count(), 0, std::numeric_limits<int>::max()));
  }
  return WaitReady(fd, Readiness::kRead, wake_fd, timeout_ms) > 0;
}

}  // namespace grixzarn
