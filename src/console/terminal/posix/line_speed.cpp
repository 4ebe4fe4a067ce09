#include "console/terminal/posix/line_speed.h"

#include <termios.h>

#include <algorithm>

namespace grixzarn {

namespace {

constexpr int kBitsPerByte = 10;  // a start bit, eight data bits, a stop bit
// Output speeds from here up are those of a pty or a fast link: nothing to pace.
constexpr speed_t kUnpacedSpeed = B38400;

}  // namespace

int LineBytesPerSecond(int fd) {
  termios settings{};
  if (tcgetattr(fd, &settings) != 0) return 0;
  static constexpr struct {
    speed_t speed;
    int baud;
  } kSpeeds[] = {{B50, 50},     {B75, 75},     {B110, 110},   {B134, 134},   {B150, 150},
                 {B200, 200},   {B300, 300},   {B600, 600},   {B1200, 1200}, {B1800, 1800},
                 {B2400, 2400}, {B4800, 4800}, {B9600, 9600}, {B19200, 19200}};
  static_assert(B19200 < kUnpacedSpeed);
  const speed_t speed = cfgetospeed(&settings);
  for (const auto& [known, baud] : kSpeeds) {
    if (speed == known) return std::max(1, baud / kBitsPerByte);
  }
  return 0;  // B0 (hang up), 38400 and faster, or a speed this table does not know
}

}  // namespace grixzarn
