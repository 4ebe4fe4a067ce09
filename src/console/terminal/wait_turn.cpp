/*
 * Decides how a wait for a key ends or goes on purely from the times passed in, reading no clock
 * itself.
 */
#include "console/terminal/wait_turn.h"

#include <algorithm>

namespace grixzarn {

namespace {

std::optional<WaitClock::time_point> Earlier(std::optional<WaitClock::time_point> a,
                                             std::optional<WaitClock::time_point> b) {
  // An empty optional orders before every time, so comparing the optionals directly would let "no
  // deadline" win.
  if (!a || !b) return a ? a : b;
  return std::min(*a, *b);
}

}  // namespace

TurnEnd EndOfTurn(bool key_waiting, WaitClock::time_point now,
                  std::optional<WaitClock::time_point> until) {
  if (key_waiting) return TurnEnd::kTakeKey;
  // A bound equal to now counts as passed, so a zero wait never blocks.
  if (until && now >= *until) return TurnEnd::kTimeUp;
  return TurnEnd::kShowAndWait;
}

std::optional<WaitClock::time_point> WakeAt(std::optional<WaitClock::time_point> until,
                                            std::optional<WaitClock::time_point> keys_due,
                                            std::optional<WaitClock::time_point> frames_due) {
  return Earlier(Earlier(keys_due, frames_due), until);
}

}  // namespace grixzarn
