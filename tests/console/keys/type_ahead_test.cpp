#include "console/keys/type_ahead.h"

#include <gtest/gtest.h>

#include "support/printers.h"

namespace grixzarn {
namespace {

using Clock = TypeAhead::Clock;
using std::chrono::milliseconds;

constexpr Clock::time_point kStart{std::chrono::hours(1)};

KeyEvent Key(std::size_t n) { return Ordinary(static_cast<std::uint8_t>(n % 256)); }

TEST(TypeAhead, KeepsKeysInOrderUpToItsCapacityAndDropsTheRest) {
  TypeAhead keys;
  for (std::size_t n = 0; n < TypeAhead::kCapacity + 100; ++n) keys.Push(Key(n), kStart);
  EXPECT_EQ(keys.size(), TypeAhead::kCapacity);
  for (std::size_t n = 0; n < 10; ++n) EXPECT_EQ(keys.Pop(), Key(n));
  // Room for ten more, which come after the ones kept.
  for (std::size_t n = 0; n < 10; ++n) keys.Push(Ordinary('z'), kStart);
  keys.Push(Ordinary('!'), kStart);  // full again: dropped
  std::size_t taken = 0;
  KeyEvent last{};
  while (!keys.empty()) {
    last = keys.Pop();
    ++taken;
  }
  EXPECT_EQ(taken, TypeAhead::kCapacity);
  EXPECT_EQ(last, Ordinary('z'));
}

TEST(TypeAhead, RingsOnceForEachBurstOfDroppedKeys) {
  TypeAhead keys;
  for (std::size_t n = 0; n < TypeAhead::kCapacity; ++n) keys.Push(Key(n), kStart);
  EXPECT_EQ(keys.TakeBells(), 0);

  // Dropped keys closer together than the pause are one burst, however long it goes on.
  auto now = kStart;
  for (int n = 0; n < 1000; ++n, now += TypeAhead::kBurstPause - milliseconds(1)) {
    keys.Push(Ordinary('x'), now);
  }
  EXPECT_EQ(keys.TakeBells(), 1);
  keys.Push(Ordinary('x'), now + TypeAhead::kBurstPause);
  keys.Push(Ordinary('x'), now + TypeAhead::kBurstPause);
  EXPECT_EQ(keys.TakeBells(), 1);
  EXPECT_EQ(keys.TakeBells(), 0);

  // Keys that fit ring nothing; clearing makes room.
  keys.Clear();
  EXPECT_TRUE(keys.empty());
  keys.Push(Ordinary('y'), now + std::chrono::seconds(5));
  EXPECT_EQ(keys.TakeBells(), 0);
  EXPECT_EQ(keys.Pop(), Ordinary('y'));
}

}  // namespace
}  // namespace grixzarn
