#include "console/terminal/terminal.h"

#include <poll.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cerrno>

namespace grixzarn {

namespace {

// tcgetpgrp fails for a descriptor that is no terminal, or a terminal not controlling us.
bool AnotherJobHasTheForeground(int fd) {
  const pid_t foreground = tcgetpgrp(fd);
  return foreground > 0 && foreground != getpgrp();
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
  // TCSANOW, not TCSAFLUSH: keys typed before the program started are type-ahead, kept as a
  // PC keyboard keeps them.
  if (tcsetattr(fd_, TCSANOW, &raw) == 0) raw_ = true;
}

void Terminal::RestoreMode() {
  if (!raw_ || !saved_) return;
  // TCSADRAIN: the bytes that give the screen back go out before the settings change.
  tcsetattr(fd_, TCSADRAIN, &*saved_);
  raw_ = false;
}

void Terminal::Write(std::string_view bytes) const { WriteAll(fd_, bytes); }

bool Terminal::InBackground() const { return AnotherJobHasTheForeground(fd_); }

void WriteAll(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t n = write(fd, bytes.data(), bytes.size());
    if (n > 0) {
      bytes.remove_prefix(static_cast<std::size_t>(n));
    } else if (n < 0 && errno == EINTR) {
      if (AnotherJobHasTheForeground(fd)) return;
    } else if (n < 0 && errno == EAGAIN) {
      pollfd out{fd, POLLOUT, 0};
      poll(&out, 1, 1000);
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
  pollfd fds[2] = {{fd, POLLIN, 0}, {wake_fd, POLLIN, 0}};
  int timeout_ms = -1;
  if (deadline) {
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(
        *deadline - std::chrono::steady_clock::now());
    timeout_ms = static_cast<int>(std::max<long>(left.count(), 0));
  }
  const int ready = poll(fds, wake_fd >= 0 ? 2 : 1, timeout_ms);
  return ready > 0 && (fds[0].revents & (POLLIN | POLLHUP | POLLERR)) != 0;
}

}  // namespace grixzarn
