#include "console/terminal/screen_output.h"

#include <gtest/gtest.h>

#include <string>

#include "console/terminal/plain_screen.h"
#include "console/text_screen.h"

namespace grixzarn {
namespace {

constexpr std::uint8_t kBellByte = 0x07;

// A terminal that takes a frame only when the test lets it, and notes what it was sent.
class HeldScreen : public ScreenOutput {
 public:
  using ScreenOutput::ScreenOutput;
  bool may_send = true;
  std::string sent;  // 'F' a frame, 'B' a frame with the bell, 'L' the last frame, 'E' the end

 private:
  bool MaySend(Clock::time_point) override { return may_send; }
  void Send(bool ring, bool ending, Clock::time_point) override {
    sent += ending ? 'L' : ring ? 'B' : 'F';
  }
  void Leave() override { sent += 'E'; }
};

// Every terminal gets its bells alike: a burst of frames that each owe bells (a menu drawn
// again and again with a bell in it) rings once, on a plain terminal as on a full screen.
TEST(ScreenOutput, APlainTerminalRingsOnceForABurstOfFramesThatOweBells) {
  TextScreen screen;
  std::string terminal;
  PlainScreen plain(screen, [&](std::string_view bytes) { terminal += bytes; });
  plain.Begin();
  for (int frame = 0; frame < 20; ++frame) {
    screen.WriteByte(kBellByte);
    plain.Show();
  }
  EXPECT_EQ(terminal, "\a") << "20 frames owing a bell, shown well within a burst's pause";
  plain.Show();
  EXPECT_EQ(terminal, "\a") << "a frame that owes no bell rang one";
}

// A frame held back keeps its bells for the frame that goes out; the end sends the last
// frame whatever held frames back, then gives the terminal back; before Begin and after the
// end nothing is sent.
TEST(ScreenOutput, HeldFramesKeepTheirBellsAndTheEndAlwaysShowsTheLastFrame) {
  TextScreen screen;
  HeldScreen held(screen);
  held.Show();
  held.Begin();
  held.may_send = false;
  screen.WriteByte(kBellByte);
  held.Show();
  EXPECT_EQ(held.sent, "") << "a frame went out while the terminal was catching up";
  held.may_send = true;
  held.Show();
  EXPECT_EQ(held.sent, "B") << "the bell owed by a frame held back was lost";
  held.may_send = false;
  held.End();
  held.End();
  held.Show();
  EXPECT_EQ(held.sent, "BLE") << "the end must send the last frame once, then leave";
}

}  // namespace
}  // namespace grixzarn
