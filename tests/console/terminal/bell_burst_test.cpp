#include "console/terminal/bell_burst.h"

#include <gtest/gtest.h>

namespace grixzarn {
namespace {

using std::chrono::milliseconds;

constexpr BellBurst::Clock::time_point kStart{std::chrono::hours(1)};

// Frames one after another, each with the bells it owes and whether it rings.
TEST(BellBurst, AFrameRingsOnceForItsBellsAndNotAgainWhileTheBurstGoesOn) {
  const struct {
    milliseconds at;
    int bells;
    bool rings;
  } frames[] = {
      {milliseconds(0), 0, false},     // nothing owed
      {milliseconds(10), 1745, true},  // a paste refused key by key: one bell
      {milliseconds(60), 3, false},    // the rest of it, read in another frame
      {milliseconds(300), 2, false},   // a slow link: each part within the pause of the last
      {milliseconds(400), 0, false},
      {milliseconds(560), 1, true},    // a pause since the last bell owed: a new burst
      {milliseconds(809), 1, false},
      {milliseconds(1059), 1, true},   // the pause exactly
  };
  BellBurst burst;
  for (const auto& frame : frames) {
    EXPECT_EQ(burst.Ring(frame.bells, kStart + frame.at), frame.rings)
        << frame.bells << " bells at " << frame.at.count() << " ms";
  }
}

}  // namespace
}  // namespace grixzarn
