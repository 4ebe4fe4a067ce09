#pragma once
// Keys typed on the terminal, decoded into PC key events.

#include <functional>
#include <vector>

#include "console/terminal/key_decoder.h"
#include "console/key_input.h"
#include "console/terminal/signal_watch.h"
#include "console/terminal/terminal.h"

namespace grixzarn {

class TerminalKeyboard : public KeyInput {
 public:
  // `show` brings the terminal up to date before each wait; `attend` acts on the signals
  // that arrived (an ending throws SignalEnding, a stop gives the terminal back and takes it
  // again), before each wait and after a signal ends one. `key_strings` are the terminal's
  // own, from its terminfo entry.
  TerminalKeyboard(const Terminal& terminal, Charset charset, std::vector<KeyString> key_strings,
                   const SignalWatch& signals, std::function<void()> show,
                   std::function<void()> attend);

  KeyEvent NextKey(CallSite where) override;
  std::optional<KeyEvent> KeyWithin(std::chrono::milliseconds most) override;
  void DiscardTypeAhead() override;
  bool redirected() const override { return false; }

 private:
  // Feeds the decoder whatever has arrived, without waiting, and rings the bell for keys
  // the full type-ahead dropped. All of it is read, however much, so the terminal never
  // blocks on a program that cannot keep up.
  void ReadAvailable();
  // The next key, waiting until `until` at the most (no limit without it).
  std::optional<KeyEvent> Next(std::optional<KeyDecoder::Clock::time_point> until);
  const Terminal& terminal_;
  KeyDecoder decoder_;
  const SignalWatch& signals_;
  std::function<void()> show_;
  std::function<void()> attend_;
};

}  // namespace grixzarn
