#pragma once
// Keys read from redirected standard input: each byte is one ordinary key.

#include <array>
#include <cstddef>
#include <functional>

#include "console/key_input.h"
#include "console/piped_key_bytes.h"
#include "console/terminal/posix/signal_watch.h"

namespace grixzarn {

class StdinKeyInput : public KeyInput {
 public:
  // `show` brings a terminal that shows the screen up to date before each wait; `attend`
  // acts on the signals that arrived, as for TerminalKeyboard.
  StdinKeyInput(int fd, const SignalWatch& signals, std::function<void()> show,
                std::function<void()> attend);

  // A CR LF pair counts as one CR, so that DOS and Unix text files read alike. The end of
  // the input fails with "Input past end of file".
  KeyEvent NextKey(CallSite where) override;
  // Reads nothing: waits on the signals alone.
  std::optional<KeyEvent> KeyWithin(std::chrono::milliseconds most) override;
  // Bytes already piped in are the operator's script, not stray keys: nothing is dropped.
  void DiscardTypeAhead() override {}
  bool redirected() const override { return true; }

 private:
  bool Fill();

  int fd_;
  const SignalWatch& signals_;
  std::function<void()> show_;
  std::function<void()> attend_;
  std::array<char, 4096> buffer_{};
  std::size_t begin_ = 0;
  std::size_t end_ = 0;
  PipedKeyBytes bytes_;
};

}  // namespace grixzarn
