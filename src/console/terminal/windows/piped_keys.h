#pragma once
// Keys read from redirected standard input (a file or a pipe): each byte is one ordinary
// key, a CR LF pair one CR, and the end of the input "Input past end of file".

#include <array>
#include <cstddef>
#include <functional>

#include "console/key_input.h"
#include "console/piped_key_bytes.h"
#include "console/terminal/windows/console_events.h"

namespace grixzarn {

class PipedKeys : public KeyInput {
 public:
  // `show` brings a console that shows the screen up to date before each read.
  PipedKeys(void* input, ConsoleEvents& events, std::function<void()> show);

  KeyEvent NextKey(CallSite where) override;
  // Reads nothing: waits on the console's events alone.
  std::optional<KeyEvent> KeyWithin(std::chrono::milliseconds most) override;
  // Bytes already piped in are the operator's script, not stray keys: nothing is dropped.
  void DiscardTypeAhead() override {}
  bool redirected() const override { return true; }

 private:
  bool Fill();

  void* input_;
  ConsoleEvents& events_;
  std::function<void()> show_;
  std::array<char, 4096> buffer_{};
  std::size_t begin_ = 0;
  std::size_t end_ = 0;
  PipedKeyBytes bytes_;
};

}  // namespace grixzarn
