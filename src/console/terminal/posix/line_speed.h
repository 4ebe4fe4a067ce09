#pragma once
// The speed a terminal's settings give its line, for the flow control's pacing.

namespace grixzarn {

// The line's bytes a second by the output speed of the terminal `fd` (FlowSettings), 0
// where it is not set below 38400 baud or cannot be read.
int LineBytesPerSecond(int fd);

}  // namespace grixzarn
