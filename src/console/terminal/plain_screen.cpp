#include "console/terminal/plain_screen.h"

namespace grixzarn {

void PlainScreen::Send(bool ring, bool /*ending*/, Clock::time_point /*now*/) {
  if (ring) terminal_("\a");
}

}  // namespace grixzarn
