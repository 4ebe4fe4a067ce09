#pragma once
// Keys typed on the terminal, decoded into PC key events.

#include <functional>
#include <optional>
#include <vector>

#include "console/key_input.h"
#include "console/keys/key_decoder.h"
#include "console/terminal/flow_control.h"
#include "console/terminal/posix/signal_watch.h"
#include "console/terminal/posix/terminal.h"

namespace grixzarn {

class TerminalKeyboard : public KeyInput {
 public:
  // `show` brings the terminal up to date before each wait; `attend` acts on the signals
  // that arrived (an ending throws SignalEnding, a stop gives the terminal back and takes it
  // again), before each wait and after a signal ends one. `key_strings` are the terminal's
  // own, from its terminfo entry. `ring` sounds the bell for keys the full type-ahead
  // dropped, once a burst, with the next frame; `cursor_style_reported` takes the cursor
  // style the terminal reports (see KeyDecoder::TakeCursorStyleReport). `flow` (may be null)
  // hears of the answers to position requests, and a wait ends in time for it to send a
  // frame it held back.
  TerminalKeyboard(Terminal& terminal, Charset charset, std::vector<KeyString> key_strings,
                   const SignalWatch& signals, std::function<void()> show,
                   std::function<void()> attend, std::function<void()> ring = {},
                   std::function<void(int)> cursor_style_reported = {},
                   FlowControl* flow = nullptr);

  KeyEvent NextKey(CallSite where) override;
  std::optional<KeyEvent> KeyWithin(std::chrono::milliseconds most) override;
  void DiscardTypeAhead() override;
  bool redirected() const override { return false; }

  // Reads the terminal until the answer the flow control awaits has come, its bound has
  // passed, an ending signal has come or the terminal is gone; keys typed meanwhile wait as
  // type-ahead. For the end of a session, so that no answer is left for the shell. Never
  // throws.
  void AwaitAnswer() noexcept;

 private:
  // Feeds the decoder whatever has arrived, without waiting. All of it is read, however
  // much, so the terminal never blocks on a program that cannot keep up.
  void ReadAvailable();
  // Hands on what the decoder found besides keys: the bell owed for keys the full
  // type-ahead dropped, the cursor style reported.
  void TakeReports();
  // How far apart the bytes of a sequence may come, by what the flow control measured of
  // the line.
  void TakePatience(KeyDecoder::Clock::time_point now);
  // The next key, waiting until `until` at the most (no limit without it).
  std::optional<KeyEvent> Next(std::optional<KeyDecoder::Clock::time_point> until);
  // The earlier of the decoder's deadline and the flow control's.
  std::optional<KeyDecoder::Clock::time_point> WaitDeadline() const;

  Terminal& terminal_;  // read through it, for the keys typed ahead
  KeyDecoder decoder_;
  const SignalWatch& signals_;
  std::function<void()> show_;
  std::function<void()> attend_;
  std::function<void()> ring_;
  std::function<void(int)> cursor_style_reported_;
  FlowControl* flow_;
};

}  // namespace grixzarn
