#include "console/terminal/flow_control.h"

#include <gtest/gtest.h>

#include <string>

namespace grixzarn {
namespace {

using Clock = FlowControl::Clock;
using std::chrono::milliseconds;

constexpr Clock::time_point kStart{std::chrono::hours(1)};
constexpr std::string_view kRequest = "\x1b[6n";

FlowControl Asking() { return FlowControl({true, 0}); }

TEST(FlowControl, AsksAfterEnoughBytesAndHoldsFramesBackUntilTheAnswer) {
  FlowControl flow = Asking();
  EXPECT_EQ(flow.Sending(15, kStart, true), "") << "a toggle asks nothing";
  EXPECT_EQ(flow.Sending(2000, kStart, true), kRequest) << "a first frame asks";
  for (const auto later : {milliseconds(1), milliseconds(5000)}) {
    EXPECT_FALSE(flow.MaySend(kStart + later)) << "held back while the answer is awaited";
  }
  EXPECT_TRUE(flow.deadline()) << "the wait has a bound";
  flow.Answered(1);
  EXPECT_TRUE(flow.MaySend(kStart + milliseconds(5001)));
  EXPECT_EQ(flow.deadline(), std::nullopt);
  flow.Answered(1);  // a late one, or xterm's Ctrl-F3: nothing awaited it
  EXPECT_EQ(flow.Sending(300, kStart + milliseconds(5001), true), kRequest);
  EXPECT_TRUE(flow.Awaiting(kStart + milliseconds(5001)));
  flow.Answered(2);
  // The last frame before the terminal is given back asks nothing: nobody would read it.
  EXPECT_EQ(flow.Sending(3000, kStart + milliseconds(6000), false), "");
  EXPECT_TRUE(flow.MaySend(kStart + milliseconds(6000)));

  FlowControl not_answering({false, 0});
  EXPECT_EQ(not_answering.Sending(3000, kStart, true), "") << "where no answer would come back";
  EXPECT_TRUE(not_answering.MaySend(kStart));
}

TEST(FlowControl, CountsTheBytesASlowLineCouldStillBeCarrying) {
  const struct {
    milliseconds gap;  // between frames of 100 bytes
    int asking_frame;  // the first to ask, 0 for none of five
  } cases[] = {
      {milliseconds(0), 3},     // 300 bytes at once: more than a second at 2400 baud
      {milliseconds(200), 4},   // 48 of each 100 gone before the next: 100, 152, 204, 256
      {milliseconds(1000), 0},  // each gone before the next comes
  };
  for (const auto& c : cases) {
    FlowControl flow = Asking();
    int asked = 0;
    for (int frame = 1; frame <= 5 && asked == 0; ++frame) {
      if (!flow.Sending(100, kStart + c.gap * (frame - 1), true).empty()) asked = frame;
    }
    EXPECT_EQ(asked, c.asking_frame) << "frames " << c.gap.count() << " ms apart";
  }
}

TEST(FlowControl, GivesUpOnAnAnswerThatDoesNotComeWithinTheTimeItsBytesTakeAtTheSlowRate) {
  const struct {
    int line_bytes_per_second;  // 0: a pty, reckoned at 2400 baud
    milliseconds bound;         // for 2400 bytes and the request
  } cases[] = {{0, milliseconds(10'017 + 1000)}, {120, milliseconds(20'033 + 1000)}};
  for (const auto& c : cases) {
    FlowControl flow({true, c.line_bytes_per_second});
    ASSERT_EQ(flow.Sending(2400, kStart, true), kRequest);
    const Clock::time_point bound = *flow.deadline();
    EXPECT_NEAR(std::chrono::duration<double>(bound - kStart).count(),
                std::chrono::duration<double>(c.bound).count(), 0.01)
        << c.line_bytes_per_second;
    EXPECT_FALSE(flow.MaySend(bound - milliseconds(1)));
    EXPECT_TRUE(flow.MaySend(bound)) << "the screen is never stale beyond the bound";
    EXPECT_TRUE(flow.gave_up());
    EXPECT_EQ(flow.Sending(5000, bound, true), "") << "not asked again";
    flow.Answered(1);  // late: changes nothing
    EXPECT_FALSE(flow.Awaiting(bound + milliseconds(1)));
  }
}

// Before the first frame: a probe that holds nothing back, so that a terminal that does not
// answer is found within a second, not within the time a first frame takes at 2400 baud.
TEST(FlowControl, AProbeBeforeTheFirstFrameFindsATerminalThatDoesNotAnswerWithinASecond) {
  FlowControl silent = Asking();
  silent.Sending(20, kStart, false);  // the session's modes
  ASSERT_EQ(silent.Probe(kStart), kRequest);
  EXPECT_TRUE(silent.MaySend(kStart)) << "the first frame goes out at once";
  ASSERT_EQ(silent.Sending(2300, kStart, true), kRequest);
  EXPECT_FALSE(silent.MaySend(kStart + milliseconds(1099)));
  EXPECT_TRUE(silent.MaySend(kStart + milliseconds(1100))) << "the probe's bound: 24 bytes, 1 s";
  EXPECT_TRUE(silent.gave_up());
  EXPECT_FALSE(silent.Awaiting(kStart + milliseconds(1100))) << "nothing left to wait for";

  FlowControl answering = Asking();
  ASSERT_EQ(answering.Probe(kStart), kRequest);
  ASSERT_EQ(answering.Sending(2300, kStart, true), kRequest);
  answering.Answered(1);  // the probe's answer: the frame's is still awaited
  EXPECT_FALSE(answering.MaySend(kStart + milliseconds(2000)));
  answering.Answered(1);
  EXPECT_TRUE(answering.MaySend(kStart + milliseconds(2000)));
  EXPECT_EQ(answering.Probe(kStart + milliseconds(3000)), "") << "it answers: no more probes";
}

// A question of another kind (the cursor style) is followed by a request of its own, so that
// giving the terminal back waits for both answers; it holds no frame back.
TEST(FlowControl, ARequestAfterAnotherQuestionIsAwaitedAndHoldsNothingBack) {
  FlowControl flow = Asking();
  ASSERT_EQ(flow.Probe(kStart), kRequest);
  flow.Answered(1);
  ASSERT_EQ(flow.After(kStart), kRequest) << "asked though the terminal answered before";
  EXPECT_TRUE(flow.MaySend(kStart));
  EXPECT_TRUE(flow.Awaiting(kStart + milliseconds(500))) << "the end waits for it";
  EXPECT_EQ(flow.Sending(2000, kStart, true), kRequest) << "a large frame still asks";
  flow.Answered(1);
  EXPECT_FALSE(flow.MaySend(kStart)) << "the frame's answer is still to come";
  flow.Answered(1);
  EXPECT_FALSE(flow.Awaiting(kStart));

  FlowControl silent({false, 0});
  EXPECT_EQ(silent.After(kStart), "") << "where no answer would come back";
}

TEST(FlowControl, PacesFramesByTheLinesOwnSpeedWhereItHasOne) {
  FlowControl flow({false, 960});  // 9600 baud
  EXPECT_TRUE(flow.MaySend(kStart));
  EXPECT_EQ(flow.deadline(), std::nullopt) << "nothing held back";
  flow.Sending(480, kStart, true);
  EXPECT_FALSE(flow.MaySend(kStart + milliseconds(499)));
  EXPECT_EQ(flow.deadline(), kStart + milliseconds(500)) << "when the line is free again";
  EXPECT_TRUE(flow.MaySend(kStart + milliseconds(500)));
  flow.Sending(0, kStart + milliseconds(500), true);  // nothing had changed
  EXPECT_EQ(flow.deadline(), std::nullopt);
}

}  // namespace
}  // namespace grixzarn
