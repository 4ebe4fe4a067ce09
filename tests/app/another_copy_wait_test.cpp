// The wait for another copy's save, given how long it has waited: what the last row says and
// when, and which keys end it.

#include "app/another_copy_wait.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "console/fake_key_input.h"
#include "console/program_end.h"
#include "console/screen_text.h"

namespace grixzarn {
namespace {

using namespace std::chrono_literals;
using test_support::FakeKeyInput;
using test_support::Keys;
using test_support::RowText;

const std::string kTold = "Another copy is saving these files: waiting for it (Ctrl-C stops)";

struct Waiting {
  TextScreen screen;
  FakeKeyInput keys;
  Console console{screen, keys};
  explicit Waiting(std::vector<KeyEvent> typed = {}) : keys(std::move(typed)) {}
  std::string LastRow() const { return RowText(screen, screen.rows()); }
};

TEST(AnotherCopyWait, SaysSoOnTheLastRowAfterHalfASecondAndClearsItWhenDone) {
  Waiting waiting;
  {
    AnotherCopyWait wait(waiting.console);
    for (const auto waited : {0ms, 100ms, 499ms}) {
      wait(waited);
      EXPECT_EQ(waiting.LastRow(), "") << "told already after " << waited.count() << " ms";
    }
    wait(500ms);
    EXPECT_EQ(waiting.LastRow(), kTold) << "not told after half a second";
    wait(800ms);
    EXPECT_EQ(waiting.LastRow(), kTold);
  }
  EXPECT_EQ(waiting.LastRow(), "") << "the row is cleared once the wait is over";
}

TEST(AnotherCopyWait, CtrlCOrCtrlBreakEndsItAsABreakAndOtherKeysAreDropped) {
  for (const KeyEvent stop : {Ordinary(0x03), kCtrlBreak}) {
    Waiting waiting({Ordinary('x'), Ordinary('q'), stop, Ordinary('y')});
    AnotherCopyWait wait(waiting.console);
    wait(0ms);
    wait(0ms);
    EXPECT_EQ(waiting.keys.pending(), 2u) << "a key a try, each read and dropped";
    EXPECT_THROW(wait(0ms), BreakEnding);
    EXPECT_EQ(waiting.keys.discards(), 1) << "what was typed after the stop is dropped";
    bool shown = false;
    for (int row = 1; row <= waiting.screen.rows(); ++row) {
      shown = shown || RowText(waiting.screen, row).find("*Break*") != std::string::npos;
    }
    EXPECT_TRUE(shown) << "the break is written as at a prompt";
  }
}

// The other copy says nothing when it is done: the lock is tried again after each bounded
// wait for a key, so that wait is how late the save goes on once the other copy has let go.
TEST(AnotherCopyWait, EachTryWaitsForAKeyAtMostATwentiethOfASecond) {
  struct Recording : KeyInput {
    std::vector<std::chrono::milliseconds> waits;
    KeyEvent NextKey(CallSite) override { throw std::logic_error("no key wait here"); }
    std::optional<KeyEvent> KeyWithin(std::chrono::milliseconds most) override {
      waits.push_back(most);
      return std::nullopt;
    }
    void DiscardTypeAhead() override {}
    bool redirected() const override { return false; }
  } keys;
  TextScreen screen;
  Console console(screen, keys);
  AnotherCopyWait wait(console);
  for (const auto waited : {0ms, 450ms, 500ms, 5000ms}) wait(waited);
  ASSERT_EQ(keys.waits.size(), 4u) << "one bounded wait a try";
  const auto [first, last] = std::minmax_element(keys.waits.begin(), keys.waits.end());
  const auto shortest = *first, longest = *last;
  EXPECT_GT(shortest, 0ms) << "a try that does not wait spins on the lock";
  EXPECT_LE(longest, 50ms) << "the save goes on up to " << longest.count()
                           << " ms after the other copy lets go";
}

}  // namespace
}  // namespace grixzarn
