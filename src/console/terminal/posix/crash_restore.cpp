#include "console/terminal/posix/crash_restore.h"

#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cerrno>

#include "console/terminal/posix/ready_wait.h"

namespace grixzarn::crash_restore {

namespace {

struct Restore {
  int screen_fd = -1;
  int settings_fd = -1;
  bool has_settings = false;
  termios settings{};
  std::size_t length = 0;
  std::array<char, 1024> bytes{};
};

// Two copies: Publish fills the one not published and then publishes it by its index, so a
// handler that interrupts Publish still finds a whole copy.
std::array<Restore, 2> g_copies;
constexpr int kNone = -1;
std::atomic<int> g_published{kNone};
static_assert(std::atomic<int>::is_always_lock_free, "read from a signal handler");

constexpr int kMostWriteTries = 16;
constexpr int kRoomWaitMilliseconds = 250;

}  // namespace

void Publish(int screen_fd, std::string_view bytes, int settings_fd, const termios* settings) {
  const int next = g_published.load(std::memory_order_relaxed) == 0 ? 1 : 0;
  Restore& copy = g_copies[static_cast<std::size_t>(next)];
  copy.screen_fd = screen_fd;
  copy.settings_fd = settings_fd;
  copy.has_settings = settings != nullptr;
  if (settings != nullptr) copy.settings = *settings;
  copy.length = std::min(bytes.size(), copy.bytes.size());
  std::copy_n(bytes.begin(), copy.length, copy.bytes.begin());
  // Release: the handler that sees the index also sees every byte written above.
  g_published.store(next, std::memory_order_release);
}

void Withdraw() { g_published.store(kNone, std::memory_order_release); }

void GiveBackNow() {
  const int published = g_published.load(std::memory_order_acquire);
  if (published == kNone) return;
  const Restore& copy = g_copies[static_cast<std::size_t>(published)];
  const int saved_errno = errno;
  const char* next = copy.bytes.data();
  std::size_t left = copy.length;
  // A terminal that no longer reads must not hold the crash up: each write waits only for
  // room the terminal makes within a moment, and a few tries in all.
  for (int tries = 0; left > 0 && tries < kMostWriteTries; ++tries) {
    if (WaitReady(copy.screen_fd, Readiness::kWrite, -1, kRoomWaitMilliseconds) <= 0) break;
    const ssize_t n = write(copy.screen_fd, next, left);
    if (n > 0) {
      next += n;
      left -= static_cast<std::size_t>(n);
    } else if (!(n < 0 && errno == EINTR)) {
      break;  // nothing more can be done from here
    }
  }
  if (copy.has_settings) tcsetattr(copy.settings_fd, TCSANOW, &copy.settings);
  errno = saved_errno;
}

}  // namespace grixzarn::crash_restore
