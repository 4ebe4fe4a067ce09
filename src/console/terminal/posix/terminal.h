#pragma once
// The terminal device: its file descriptors, its settings while the program runs, and its
// size. Built from descriptors so that tests can drive it through a pty.

#include <termios.h>

#include <chrono>
#include <cstddef>
#include <optional>
#include <string_view>

namespace grixzarn {

struct TerminalSize {
  int columns = 80;
  int rows = 25;
};

class Terminal {
 public:
  // `fd` is the terminal (read and written); the caller keeps it open for our lifetime.
  explicit Terminal(int fd);
  ~Terminal();  // gives back the settings found at start
  Terminal(const Terminal&) = delete;
  Terminal& operator=(const Terminal&) = delete;

  int fd() const { return fd_; }

  // Raw mode: no echo, no line editing, no signal keys, no flow control, no CR/NL
  // translation, so Ctrl-C, Ctrl-S, Ctrl-Q, Ctrl-Z and Ctrl-\ arrive as keys. What is
  // already waiting then was typed ahead under the settings before (see Read).
  void EnterRawMode();
  // Reads what has arrived, as read(2) does, with the keys typed ahead as they were typed:
  // the bytes waiting when raw mode was set went through the settings in effect before it,
  // whose CR/NL translation is undone for exactly those bytes (ICRNL made Enter's CR a line
  // feed; INLCR made a line feed CR). A CR that IGNCR dropped is gone.
  long Read(char* buffer, std::size_t size);
  // Puts back the settings found at start; harmless to repeat.
  void RestoreMode();
  // The settings found at start, for a crash handler; nullptr when none were read.
  const termios* original_mode() const { return saved_ ? &*saved_ : nullptr; }

  // Writes everything (WriteAll): a terminal that has gone away (the link dropped)
  // swallows the bytes; screen output never fails.
  void Write(std::string_view bytes) const;
  // True when the terminal is the controlling terminal of this process and another process
  // group has it in the foreground (this one was put in the background by job control).
  bool InBackground() const;

  // The size the terminal reports, if it reports one.
  std::optional<TerminalSize> Size() const;

 private:
  int fd_;
  std::optional<termios> saved_;
  bool raw_ = false;
  // The bytes typed ahead still to be read, and the input settings they went through.
  std::size_t typed_ahead_ = 0;
  tcflag_t typed_ahead_flags_ = 0;
};

// Writes every byte to `fd`, going on after partial writes, interruptions and a full
// non-blocking descriptor; stops at any other error (a closed pipe, a terminal gone), and at
// an interruption once the terminal belongs to another job (its SIGTTOU would interrupt every
// retry). An ending signal stops a write that waits for its reader; after one, output waits
// a short moment at the most and then hands over only what the descriptor takes at once,
// dropping the rest (the program ends at its next wait). Console output has no failure of
// its own to report.
void WriteAll(int fd, std::string_view bytes);

// Undoes the CR/NL translation of the input flags `iflag` on `bytes` (see Terminal::Read).
void UndoInputTranslation(char* bytes, std::size_t size, tcflag_t iflag);

// Waits until `fd` has input or `wake_fd` is readable, or the deadline passes (no deadline:
// without limit). Returns true when `fd` is readable.
bool WaitForInput(int fd, int wake_fd,
                  std::optional<std::chrono::steady_clock::time_point> deadline);

}  // namespace grixzarn
