#pragma once
// The keys typed ahead of the program, held as a keyboard buffer holds them.

#include <array>
#include <chrono>
#include <cstddef>
#include <optional>

#include "console/key_event.h"

namespace grixzarn {

// A PC keyboard keeps a small buffer of keys and beeps when a key finds it full. This one
// holds enough for a pasted entry and long bursts of menu keys; a key beyond that is dropped,
// and each burst of dropped keys owes one bell, not one a key. A dropped key starts a new
// burst when the one dropped before it came kBurstPause or more earlier. Memory stays the
// same however much is typed or pasted.
class TypeAhead {
 public:
  using Clock = std::chrono::steady_clock;
  static constexpr std::size_t kCapacity = 4096;
  static constexpr std::chrono::milliseconds kBurstPause{250};

  // Queues a key that arrived at `now`, or drops it when the buffer is full.
  void Push(KeyEvent key, Clock::time_point now);
  bool empty() const { return size_ == 0; }
  std::size_t size() const { return size_; }
  // Pre: !empty().
  KeyEvent Pop();
  // Drops every key waiting (a burst of dropped keys goes on).
  void Clear();
  // The bells owed since the last call.
  int TakeBells();

 private:
  std::array<KeyEvent, kCapacity> keys_{};
  std::size_t first_ = 0;
  std::size_t size_ = 0;
  std::optional<Clock::time_point> last_drop_;
  int bells_ = 0;
};

}  // namespace grixzarn
