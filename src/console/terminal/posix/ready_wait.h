#pragma once
// The one wait on a terminal's descriptors: until one can be read or written, or a time runs
// out. poll where the system's poll takes terminals, select where it does not (macOS's poll
// refuses devices), chosen when the build is configured (cmake/platform_ways.cmake). Safe in
// a signal handler: it allocates nothing and makes only async-signal-safe calls.

namespace grixzarn {

enum class Readiness : unsigned char { kRead, kWrite };

// Waits until `fd` is ready for `readiness` (a hang-up or an error counts: the next call on
// it tells which), or `wake_fd` can be read, or `timeout_ms` has passed (-1: no limit; 0: only
// looks). A negative `fd` or `wake_fd` is left out. Returns 1 when `fd` is ready, 0 when it
// is not (the time ran out, or only `wake_fd` is ready), -1 when the wait failed or a signal
// cut it short, with errno.
int WaitReady(int fd, Readiness readiness, int wake_fd, int timeout_ms);

}  // namespace grixzarn
