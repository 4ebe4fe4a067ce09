#pragma once
// The screen of a terminal that shows plain lines only: screen text reaches it as lines (see
// Console), so a frame has nothing to draw but the bell the model owes.

#include <utility>

#include "console/byte_sink.h"
#include "console/terminal/screen_output.h"

namespace grixzarn {

class PlainScreen : public ScreenOutput {
 public:
  // `terminal` takes the bytes sent to the terminal.
  PlainScreen(TextScreen& screen, ByteSink terminal)
      : ScreenOutput(screen), terminal_(std::move(terminal)) {}

 private:
  void Send(bool ring, bool ending, Clock::time_point now) override;

  ByteSink terminal_;
};

}  // namespace grixzarn
