#pragma once
// The order of one wait for a key, where it depends only on what was read and the clock.
//
// A wait goes round in turns: the signals that arrived are acted on, everything that has
// arrived is read (the answers it holds handed to the flow control, the reports to the
// screen), and then EndOfTurn decides how the turn ends. A key waiting goes to the program
// before anything else, typed-ahead keys first, with nothing shown between them; a bounded
// wait whose time is up ends empty; otherwise nothing is typed ahead, which is the moment to
// show the screen, once for all the keys handled since the last wait, and then to wait for
// input until WakeAt: the earliest moment something falls due. The deadlines are taken
// after showing, as showing may hold a frame back, which then falls due itself.

#include <chrono>
#include <optional>

namespace grixzarn {

using WaitClock = std::chrono::steady_clock;

enum class TurnEnd { kTakeKey, kTimeUp, kShowAndWait };

// `until`: the wait's bound; none: no limit.
TurnEnd EndOfTurn(bool key_waiting, WaitClock::time_point now,
                  std::optional<WaitClock::time_point> until);

// The end of a wait for input: the earliest of the wait's bound, the key decoder's deadline
// (a sequence's bytes given up on) and the flow control's (a frame held back that may go, an
// answer given up); none when nothing is due, to wait until input or a signal.
std::optional<WaitClock::time_point> WakeAt(std::optional<WaitClock::time_point> until,
                                            std::optional<WaitClock::time_point> keys_due,
                                            std::optional<WaitClock::time_point> frames_due);

}  // namespace grixzarn
