#pragma once
// Keys typed on the terminal, decoded into PC key events.

#include <functional>

#include "console/terminal/key_decoder.h"
#include "console/key_input.h"
#include "console/terminal/signal_watch.h"
#include "console/terminal/terminal.h"

namespace grixzarn {

class TerminalKeyboard : public KeyInput {
 public:
  // `show` brings the terminal up to date before each wait; `resized` runs after a resize.
  TerminalKeyboard(const Terminal& terminal, Charset charset, SignalWatch& signals,
                   std::function<void()> show, std::function<void()> resized);

  KeyEvent NextKey(std::source_location where) override;
  void DiscardTypeAhead() override;
  bool redirected() const override { return false; }

 private:
  // Feeds the decoder whatever has arrived, without waiting.
  void ReadAvailable();
  // Ends the program for an ending signal; repaints after a resize.
  void HandleSignals();

  const Terminal& terminal_;
  KeyDecoder decoder_;
  SignalWatch& signals_;
  std::function<void()> show_;
  std::function<void()> resized_;
};

}  // namespace grixzarn
