#include "console/terminal/flow_control.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>

namespace grixzarn {
namespace {

using Clock = FlowControl::Clock;
using std::chrono::milliseconds;

constexpr Clock::time_point kStart{std::chrono::hours(1)};
constexpr std::string_view kRequest = "\x1b[6n";

FlowControl Asking() { return FlowControl({true, 0}); }

double Seconds(Clock::duration d) { return std::chrono::duration<double>(d).count(); }

// A terminal that has answered its probe `trip` after it was asked, its modes sent before.
FlowControl Answered(milliseconds trip, FlowSettings settings = {true, 0}) {
  FlowControl flow(settings);
  flow.Sending(20, kStart, false);
  EXPECT_EQ(flow.Probe(kStart), kRequest);
  flow.Answered(1, kStart + trip);
  return flow;
}

TEST(FlowControl, AsksAfterEnoughBytesAndHoldsFramesBackUntilTheAnswer) {
  const auto now = kStart + milliseconds(10);
  FlowControl flow = Answered(milliseconds(1));
  EXPECT_EQ(flow.Sending(15, now, true), "") << "a toggle asks nothing";
  EXPECT_EQ(flow.Sending(2000, now, true), kRequest) << "a first frame asks";
  EXPECT_FALSE(flow.MaySend(now + milliseconds(1))) << "held back while the answer is awaited";
  EXPECT_TRUE(flow.deadline()) << "the wait has a bound";
  flow.Answered(1, now + milliseconds(100));
  EXPECT_TRUE(flow.MaySend(now + milliseconds(100)));
  EXPECT_EQ(flow.deadline(), std::nullopt);
  flow.Answered(1, now + milliseconds(100));  // a late one, or xterm's Ctrl-F3: nothing awaited it
  EXPECT_EQ(flow.Sending(300, now + milliseconds(200), true), kRequest);
  EXPECT_TRUE(flow.Awaiting(now + milliseconds(200)));
  flow.Answered(2, now + milliseconds(210));
  // The last frame before the terminal is given back asks nothing: nobody would read it.
  EXPECT_EQ(flow.Sending(3000, now + milliseconds(300), false), "");
  EXPECT_TRUE(flow.MaySend(now + milliseconds(300)));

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
  // A second's worth at 2400 baud is enough: a frame of exactly that asks, one byte less not.
  for (const std::size_t bytes : {FlowControl::kBytesWorthAsking - 1,
                                  FlowControl::kBytesWorthAsking}) {
    FlowControl flow = Asking();
    const bool asks = bytes >= FlowControl::kBytesWorthAsking;
    EXPECT_EQ(flow.Sending(bytes, kStart, true).empty(), !asks)
        << "a frame of " << bytes << " bytes " << (asks ? "asked nothing" : "asked");
  }
}

// A terminal never heard from holds nothing: the frames go out as they come, and only the
// end waits for the probe's answer, as long as a distant line may take for it.
TEST(FlowControl, ATerminalThatHasNeverAnsweredHoldsNothingBack) {
  for (const int line : {0, 240, 960}) {  // a pty; a pty set to 2400 and to 9600 baud
    // When the line is free again at its own speed: at once on a pty.
    const auto free_after = [line](int bytes) {
      return line == 0 ? milliseconds(0) : milliseconds(1000 * bytes / line + 1);
    };
    FlowControl silent({true, line});
    silent.Sending(20, kStart, false);  // the session's modes
    ASSERT_EQ(silent.Probe(kStart), kRequest);
    if (line > 0) {
      EXPECT_FALSE(silent.MaySend(kStart));
      EXPECT_NEAR(Seconds(*silent.deadline() - kStart), 24.0 / line, 0.001)
          << line << ": the wait for the line, not for the probe's answer";
    }
    EXPECT_TRUE(silent.MaySend(kStart + free_after(24))) << line << ": the first frame at once";
    ASSERT_EQ(silent.Sending(2300, kStart + free_after(24), true), kRequest);
    EXPECT_TRUE(silent.MaySend(kStart + free_after(24 + 2304) + milliseconds(150)))
        << line << ": a key's frame is never held for an answer";
  }
  {
    FlowControl end({true, 0});
    end.Sending(20, kStart, false);
    ASSERT_EQ(end.Probe(kStart), kRequest);
    EXPECT_TRUE(end.Awaiting(kStart + milliseconds(2099))) << "a distant line's answer";
    EXPECT_FALSE(end.Awaiting(kStart + milliseconds(2101))) << "24 bytes at 2400 baud and 2 s";
    EXPECT_TRUE(end.gave_up());
    EXPECT_EQ(end.Sending(5000, kStart + milliseconds(2200), true), "") << "not asked again";
  }
}

// Once answered, a request is awaited by the line's own measure: four round trips (at least
// a quarter of a second) and twice the time its bytes take at the rate the line showed.
TEST(FlowControl, AnAnsweringTerminalIsAwaitedAsLongAsItsRoundTripAndRateSay) {
  const struct {
    const char* line;
    milliseconds probe_trip;  // for 24 bytes
    double bound;             // seconds, for a frame of 2400 bytes and its request
  } cases[] = {
      {"local", milliseconds(1), 0.25 + 2 * 2404 / 24'000.0},
      {"distant", milliseconds(150), 0.6 + 2 * 2404 / 240.0},  // 160 B/s: below 2400 baud
      {"2400 baud", milliseconds(100), 0.4 + 2 * 2404 / 240.0},
  };
  for (const auto& c : cases) {
    FlowControl flow = Answered(c.probe_trip);
    const auto sent = kStart + milliseconds(500);
    ASSERT_EQ(flow.Sending(2400, sent, true), kRequest) << c.line;
    EXPECT_NEAR(Seconds(*flow.deadline() - sent), c.bound, 0.01) << c.line;
    EXPECT_FALSE(flow.MaySend(*flow.deadline() - milliseconds(1))) << c.line;
    EXPECT_TRUE(flow.MaySend(*flow.deadline())) << c.line << ": never stale beyond the bound";
    EXPECT_TRUE(flow.gave_up()) << c.line;
    EXPECT_EQ(flow.Sending(5000, *flow.deadline(), true), "") << c.line << ": not asked again";
  }

  // A request sent before the first answer is given up as the answer then measured says.
  FlowControl flow({true, 0});
  ASSERT_EQ(flow.Probe(kStart), kRequest);
  ASSERT_EQ(flow.Sending(2400, kStart, true), kRequest);
  flow.Answered(1, kStart + milliseconds(1));
  // 4 bytes in 1 ms: at least 4000 bytes a second.
  EXPECT_NEAR(Seconds(*flow.deadline() - kStart), 0.25 + 2 * 2404 / 4000.0, 0.01)
      << "not the bound of a line never heard from (12 s)";
}

// Once answered, the terminal has shown all sent before: small frames that follow at typing
// speed on a fast terminal ask nothing.
TEST(FlowControl, AnAnswerClearsTheBytesCountedInFlight) {
  FlowControl flow = Answered(milliseconds(1));
  const auto now = kStart + milliseconds(10);
  ASSERT_EQ(flow.Sending(2400, now, true), kRequest);
  flow.Answered(1, now + milliseconds(5));
  std::size_t sent = 0;
  for (int frame = 0; frame < 6; ++frame) {
    const auto at = now + milliseconds(10 + frame);
    EXPECT_TRUE(flow.MaySend(at));
    const std::size_t asked = flow.Sending(12, at, true).size();
    sent += 12 + asked;
    if (asked > 0) flow.Answered(1, at);  // a fast terminal answers at once
  }
  EXPECT_EQ(sent, 72u) << "sent " << sent << " bytes for six frames of 12: a request after "
                       << "small frames, as if the answer had left the bytes counted in flight";
}

// A question of another kind (the cursor style) is followed by a request of its own, so that
// giving the terminal back waits for both answers; it holds no frame back.
TEST(FlowControl, ARequestAfterAnotherQuestionIsAwaitedAndHoldsNothingBack) {
  FlowControl flow = Answered(milliseconds(1));
  ASSERT_EQ(flow.After(kStart), kRequest) << "asked though the terminal answered before";
  EXPECT_TRUE(flow.MaySend(kStart));
  EXPECT_TRUE(flow.Awaiting(kStart + milliseconds(200))) << "the end waits for it";
  EXPECT_EQ(flow.Sending(2000, kStart, true), kRequest) << "a large frame still asks";
  flow.Answered(1, kStart + milliseconds(2));
  EXPECT_FALSE(flow.MaySend(kStart + milliseconds(2))) << "the frame's answer is still to come";
  flow.Answered(1, kStart + milliseconds(3));
  EXPECT_FALSE(flow.Awaiting(kStart + milliseconds(3)));
  EXPECT_EQ(flow.Probe(kStart + milliseconds(3000)), "") << "it answers: no more probes";

  FlowControl silent({false, 0});
  EXPECT_EQ(silent.After(kStart), "") << "where no answer would come back";

  // Before the first answer the probe, the style question's request and a large first
  // frame's are all on their way at once; the end waits for the last of them.
  FlowControl first({true, 0});
  first.Sending(20, kStart, false);
  ASSERT_EQ(first.Probe(kStart), kRequest);
  ASSERT_EQ(first.After(kStart), kRequest);
  EXPECT_EQ(first.Sending(2000, kStart, true), kRequest)
      << "the first frame asked nothing while the probe and the style question's were awaited";
}

// The bytes of one key may come as far apart as the line makes them: a lone Esc acts at
// once on a local terminal, a distant one's arrow split by 200 ms is still an arrow.
TEST(FlowControl, PatienceGrowsWithTheRoundTripTheLinesSpeedAndAnAnswerAwaited) {
  // Milliseconds for a lone Esc and between the bytes of a sequence.
  using Waits = std::pair<milliseconds::rep, milliseconds::rep>;
  const auto patience = [](FlowControl& flow, Clock::time_point now) {
    const FlowControl::Patience p = flow.PatienceAt(now);
    return Waits{std::chrono::duration_cast<milliseconds>(p.escape).count(),
                 std::chrono::duration_cast<milliseconds>(p.sequence).count()};
  };
  const auto later = kStart + milliseconds(1000);
  FlowControl unknown = Asking();
  EXPECT_EQ(patience(unknown, later), Waits(50, 50)) << "nothing measured";
  FlowControl local = Answered(milliseconds(1));
  EXPECT_EQ(patience(local, later), Waits(50, 50)) << "local";
  FlowControl distant = Answered(milliseconds(150));
  EXPECT_EQ(patience(distant, later), Waits(300, 300)) << "distant";
  FlowControl far = Answered(milliseconds(1500));
  EXPECT_EQ(patience(far, later + milliseconds(1000)), Waits(1000, 1000)) << "capped";
  FlowControl slow = Answered(milliseconds(1), {true, 30});  // 300 baud: 33 ms a byte
  EXPECT_EQ(patience(slow, later), Waits(150, 150)) << "300 baud";
  ASSERT_EQ(local.Sending(2400, later, true), kRequest);
  EXPECT_EQ(patience(local, later + milliseconds(1)), Waits(250, 250))
      << "an answer awaited: it may come split";

  // A large frame's answer is slow by its bytes' time, not by the line: the round trip stays
  // the small probe's, and so does the patience.
  FlowControl busy = Answered(milliseconds(1));
  ASSERT_EQ(busy.Sending(1000, later, true), kRequest);
  EXPECT_TRUE(busy.Awaiting(later + milliseconds(300))) << "within its bound";
  busy.Answered(1, later + milliseconds(300));
  ASSERT_TRUE(busy.round_trip());
  EXPECT_EQ(std::chrono::duration_cast<milliseconds>(*busy.round_trip()).count(), 1)
      << "the 300 ms answer to a frame of 1000 bytes was taken for the line's round trip";
  EXPECT_EQ(patience(busy, later + milliseconds(400)), Waits(50, 50))
      << "a lone Esc waits as long as a distant line's, after one large frame";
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
