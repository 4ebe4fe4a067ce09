#pragma once
// Signals from outside, turned into events that a key wait can see. Handlers only set
// lock-free atomics and write a byte to a pipe (async-signal-safe); the program acts on them
// where it waits (for a key, or for a lock between tries of it). Crash signals are the
// exception: they give the terminal back (see crash_restore.h) before the default action
// ends the process.

#include <chrono>
#include <optional>

namespace grixzarn {

class SignalWatch {
 public:
  // Installs the handlers for the whole run:
  // - SIGWINCH: a resize;
  // - SIGTSTP, SIGTTIN, SIGTTOU: a stop asked for, done at the next wait (StopNow);
  // - SIGCONT: the process was continued, whoever stopped it;
  // - every other signal whose default action ends the process (SIGHUP, SIGINT, SIGQUIT,
  //   SIGTERM, SIGUSR1, SIGUSR2, SIGALRM, SIGVTALRM, SIGPROF, SIGXCPU, SIGIO, SIGPWR, SIGSYS,
  //   SIGSTKFLT, the real-time signals): an ending asked from outside. These interrupt the
  //   call they meet instead of restarting it, so that a write blocked on a reader that
  //   has stopped (a full pipe, a terminal that no longer reads) returns (see WriteAll);
  // - SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT, SIGTRAP: a crash;
  // - SIGPIPE and SIGXFSZ ignored, so that a closed pipe or a file-size limit is an error of
  //   the write that met it, not the end of the process in the middle of a write.
  SignalWatch();
  ~SignalWatch();  // puts the previous handlers back
  SignalWatch(const SignalWatch&) = delete;
  SignalWatch& operator=(const SignalWatch&) = delete;

  // Whether this build watches the real-time signals (not where the system has none).
  static bool WatchesRealTimeSignals();
  // Readable whenever a signal has arrived; wait on it beside the input.
  int wake_fd() const;
  // Empties the wake pipe.
  void Drain() const;
  // The first ending signal that arrived, or 0.
  int ending_signal() const;
  // How long ago the first ending signal arrived, while a watch is installed; empty before.
  static std::optional<std::chrono::nanoseconds> TimeSinceEnding();
  // The stop signal that arrived since the last call, or 0.
  int TakeStop();
  // Whether a stop has arrived that TakeStop has not taken yet.
  bool stop_asked() const;
  // True once after each time the process was continued.
  bool TakeContinued();
  // True once per resize.
  bool TakeResize();

  // Stops the job (this process's group, as the terminal's own stop key would) by the
  // default action of `stop_signal`, so that the shell sees the job stopped even when the
  // program runs under a script; returns once continued. Returns at once when the kernel
  // discards the stop, as it does for a group that no shell can continue (an orphaned one).
  static void StopNow(int stop_signal);
};

}  // namespace grixzarn
