#include "console/terminal/posix/ready_wait.h"

#include <cerrno>
#if defined(GRIXZARN_WAIT_POLL)
#include <poll.h>
#elif defined(GRIXZARN_WAIT_SELECT)
#include <sys/select.h>
#include <sys/time.h>
#else
#error "no way chosen for waiting on a terminal: see cmake/platform_ways.cmake"
#endif

namespace grixzarn {

#if defined(GRIXZARN_WAIT_POLL)

int WaitReady(int fd, Readiness readiness, int wake_fd, int timeout_ms) {
  const short wanted = readiness == Readiness::kRead ? POLLIN : POLLOUT;
  pollfd fds[2] = {{fd, wanted, 0}, {wake_fd, POLLIN, 0}};  // poll skips negative ones
  const int ready = poll(fds, 2, timeout_ms);
  if (ready <= 0) return ready;
  return (fds[0].revents & (wanted | POLLHUP | POLLERR)) != 0 ? 1 : 0;
}

#else

// A hang-up or an error shows as ready: the read or write that follows meets it.
int WaitReady(int fd, Readiness readiness, int wake_fd, int timeout_ms) {
  // Terminals and the wake-up pipe are opened at start, with low numbers; a descriptor beyond
  // the set's size cannot be waited on, and counts as ready so that its call tells.
  if (fd >= FD_SETSIZE || wake_fd >= FD_SETSIZE) return 1;
  fd_set reads, writes;
  FD_ZERO(&reads);
  FD_ZERO(&writes);
  if (fd >= 0) FD_SET(fd, readiness == Readiness::kRead ? &reads : &writes);
  if (wake_fd >= 0) FD_SET(wake_fd, &reads);
  timeval limit{timeout_ms / 1000, static_cast<suseconds_t>(timeout_ms % 1000) * 1000};
  const int highest = fd > wake_fd ? fd : wake_fd;
  const int ready =
      select(highest + 1, &reads, &writes, nullptr, timeout_ms < 0 ? nullptr : &limit);
  if (ready <= 0) return ready;
  return fd >= 0 && FD_ISSET(fd, readiness == Readiness::kRead ? &reads : &writes) ? 1 : 0;
}

#endif

}  // namespace grixzarn
