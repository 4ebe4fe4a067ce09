#pragma once
// Keys typed on the terminal, decoded into PC key events: a reader that never waits. What it
// reads it gives back as values (keys, the answers to position requests, the reports of the
// decoder); the session's wait (SessionKeys) decides what happens to them and when to wait.

#include <optional>
#include <vector>

#include "console/keys/key_decoder.h"
#include "console/terminal/flow_control.h"
#include "console/terminal/posix/terminal.h"

namespace grixzarn {

class TerminalKeyboard {
 public:
  using Clock = KeyDecoder::Clock;

  // `key_strings` are the terminal's own, from its terminfo entry.
  TerminalKeyboard(Terminal& terminal, Charset charset, std::vector<KeyString> key_strings);

  // One read of what has arrived, without waiting.
  struct Read {
    bool any = false;  // bytes were read; more may follow
    int answers = 0;   // answers to position requests among them, at `at`
    Clock::time_point at;
  };
  // Reads once what has arrived and decodes it. A read that finds nothing (or is cut short
  // by a signal) reads nothing. The terminal gone (end of file, or an error after a hangup)
  // throws SignalEnding{SIGHUP}, as the hangup signal would end the program.
  Read ReadOnce();

  // What the decoder found besides keys.
  struct Reports {
    int bells = 0;                    // owed for keys the full type-ahead dropped
    std::optional<int> cursor_style;  // the cursor style the terminal reported
  };
  Reports TakeReports();

  // How far apart the bytes of a sequence may come (see KeyDecoder::SetPatience).
  void SetPatience(FlowControl::Patience patience);
  // Decides what is pending once its time is up; `deadline` says when that is next.
  void Expire(Clock::time_point now) { decoder_.Expire(now); }
  std::optional<Clock::time_point> deadline() const { return decoder_.deadline(); }
  bool has_key() const { return decoder_.has_key(); }
  std::optional<KeyEvent> TakeKey();
  // Drops every key typed ahead.
  void Clear() { decoder_.Clear(); }
  int fd() const { return terminal_.fd(); }

 private:
  Terminal& terminal_;  // read through it, for the keys typed ahead
  KeyDecoder decoder_;
};

}  // namespace grixzarn
