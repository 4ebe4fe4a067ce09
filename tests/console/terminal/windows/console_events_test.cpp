/*
 * Checks what becomes of a console break or close: both signal the wake handle, and Attend then
 * throws a SignalEnding or returns, leaving the break to TakeBreak as a key.
 */
#include "console/terminal/windows/console_events.h"

#include <windows.h>
#include <gtest/gtest.h>

#include "console/program_end.h"

namespace grixzarn {
namespace {

// Gives the signal number Attend throws, or 0 when it returns normally.
int EndingOf(ConsoleEvents& events) {
  try {
    events.Attend();
  } catch (const SignalEnding& ending) {
    return ending.signal_number;
  }
  return 0;
}

TEST(ConsoleEvents, ABreakIsAKeyOnceWhileTheConsolesKeysAreRead) {
  ConsoleEvents events;
  events.Break();
  EXPECT_EQ(WaitForSingleObject(events.wake(), 0), WAIT_OBJECT_0) << "a waiting read wakes";
  EXPECT_EQ(EndingOf(events), 0) << "no ending: the break is a key";
  EXPECT_TRUE(events.TakeBreak());
  EXPECT_FALSE(events.TakeBreak()) << "taken once";
}

TEST(ConsoleEvents, ABreakEndsAsSigintWhileTheKeysArePipedIn) {
  ConsoleEvents events;
  events.BreaksEnd(true);
  events.Break();
  // 2 is SIGINT, and 128 + 2 makes the exit code 130.
  EXPECT_EQ(EndingOf(events), 2) << "exit code 130";
  EXPECT_EQ(EndingOf(events), 0) << "once";
}

TEST(ConsoleEvents, AClosedConsoleEndsAsAHangUpAtEveryWaitFromThenOn) {
  ConsoleEvents events;
  events.HangUp();
  EXPECT_EQ(WaitForSingleObject(events.wake(), 0), WAIT_OBJECT_0);
  EXPECT_EQ(EndingOf(events), 1) << "exit code 129";
  EXPECT_EQ(EndingOf(events), 1) << "nothing is saved after it either";
}

}  // namespace
}  // namespace grixzarn
