#include "console/terminal/wait_turn.h"

#include <gtest/gtest.h>

#include <string>

namespace grixzarn {
namespace {

using std::chrono::milliseconds;

constexpr WaitClock::time_point kNow{std::chrono::hours(1)};

std::optional<WaitClock::time_point> At(int ms) { return kNow + milliseconds(ms); }

const char* Name(TurnEnd end) {
  switch (end) {
    case TurnEnd::kTakeKey:
      return "take the key";
    case TurnEnd::kTimeUp:
      return "time up";
    case TurnEnd::kShowAndWait:
      return "show and wait";
  }
  return "?";
}

// A key typed ahead goes to the program even when the wait's time is up, and with nothing
// shown before it; a bounded wait ends once its bound is reached; otherwise the turn shows
// the screen and waits.
TEST(WaitTurn, AKeyWaitingComesFirstThenAWaitWhoseTimeIsUpEnds) {
  const struct {
    bool key_waiting;
    std::optional<WaitClock::time_point> until;
    TurnEnd end;
  } cases[] = {
      {true, At(-5), TurnEnd::kTakeKey},      {true, {}, TurnEnd::kTakeKey},
      {false, At(0), TurnEnd::kTimeUp},       {false, At(-1), TurnEnd::kTimeUp},
      {false, At(1), TurnEnd::kShowAndWait},  {false, {}, TurnEnd::kShowAndWait},
  };
  for (const auto& c : cases) {
    EXPECT_STREQ(Name(EndOfTurn(c.key_waiting, kNow, c.until)), Name(c.end))
        << (c.key_waiting ? "a key waiting, " : "no key, ")
        << (c.until ? std::to_string((*c.until - kNow) / milliseconds(1)) + " ms left"
                    : std::string("no bound"));
  }
}

// The wait for input lasts until the earliest of what is due, whichever that is, and
// without limit only when nothing is.
TEST(WaitTurn, TheWaitForInputEndsAtTheEarliestDeadline) {
  const struct {
    std::optional<WaitClock::time_point> until, keys_due, frames_due, wake;
  } cases[] = {
      {{}, {}, {}, {}},
      {At(30), {}, {}, At(30)},
      {{}, At(7), {}, At(7)},
      {{}, {}, At(20), At(20)},
      {At(30), At(10), At(20), At(10)},
      {At(30), At(25), At(20), At(20)},
      {At(5), At(25), At(20), At(5)},
  };
  const auto ms = [](std::optional<WaitClock::time_point> t) {
    return t ? std::to_string((*t - kNow) / milliseconds(1)) + " ms" : std::string("none");
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ms(WakeAt(c.until, c.keys_due, c.frames_due)), ms(c.wake))
        << "bound " << ms(c.until) << ", keys due " << ms(c.keys_due) << ", frames due "
        << ms(c.frames_due);
  }
}

}  // namespace
}  // namespace grixzarn
