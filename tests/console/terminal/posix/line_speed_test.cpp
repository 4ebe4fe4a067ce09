/*
 * Sets output speeds on a pseudo-terminal and checks the bytes per second derived from them: 2400
 * baud gives 240, while 38400 and above, or a descriptor that is no terminal, give 0.
 */
#include "console/terminal/posix/line_speed.h"

#include <gtest/gtest.h>
#include <pty.h>
#include <termios.h>
#include <unistd.h>

namespace grixzarn {
namespace {

TEST(LineSpeed, TakesTheLinesSpeedFromTheTerminalsSettingsWhereItIsSetBelow38400) {
  int master = -1;
  int slave = -1;
  ASSERT_EQ(openpty(&master, &slave, nullptr, nullptr, nullptr), 0);
  const struct {
    speed_t speed;
    int bytes_per_second;  // ten bits a byte; nothing to pace from 38400 up
  } cases[] = {{B2400, 240}, {B300, 30}, {B19200, 1920}, {B38400, 0}, {B115200, 0}};
  for (const auto& c : cases) {
    termios settings{};
    ASSERT_EQ(tcgetattr(slave, &settings), 0);
    // This changes only the local copy; tcsetattr then applies it to the terminal.
    cfsetospeed(&settings, c.speed);
    ASSERT_EQ(tcsetattr(slave, TCSANOW, &settings), 0);
    EXPECT_EQ(LineBytesPerSecond(slave), c.bytes_per_second) << c.bytes_per_second;
  }
  close(master);
  close(slave);
  EXPECT_EQ(LineBytesPerSecond(-1), 0) << "no terminal";
}

}  // namespace
}  // namespace grixzarn
