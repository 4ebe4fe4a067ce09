#pragma once
// What the Windows console tells the program from outside its input: Ctrl-Break (and Ctrl-C
// where the console still treats it as a signal, as when the keys are piped in), and the
// console window closed, the user logged off or the system shut down, which end the program
// as a hang-up does on POSIX (nothing saved, exit code 128 + 1 = 129). The system calls the
// handler on a thread of its own; it only sets flags and wakes the waiting program, which
// acts on them where it waits for a key.

#include <atomic>

namespace grixzarn {

class ConsoleEvents {
 public:
  // Installs the handler: one instance at a time.
  ConsoleEvents();
  ~ConsoleEvents();
  ConsoleEvents(const ConsoleEvents&) = delete;
  ConsoleEvents& operator=(const ConsoleEvents&) = delete;

  // An event handle (HANDLE) set whenever something below arrives: waits include it.
  void* wake() const { return wake_; }
  // Throws SignalEnding for a hang-up, or for a break while breaks are endings.
  void Attend();
  // Takes a Ctrl-Break (or Ctrl-C) that came as an event, once.
  bool TakeBreak() { return breaks_.exchange(0) > 0; }
  // Breaks end the program as SIGINT does (128 + 2) while the keys are not the console's.
  void BreaksEnd(bool end) { breaks_end_ = end; }

  // For the handler.
  void Break();
  void HangUp();

 private:
  void* wake_ = nullptr;
  std::atomic<int> breaks_{0};
  std::atomic<bool> hung_up_{false};
  bool breaks_end_ = false;
};

}  // namespace grixzarn
