/*
 * A ring of keys, the oldest at first_, with indices wrapping at kCapacity.
 */
#include "console/keys/type_ahead.h"

namespace grixzarn {

void TypeAhead::Push(KeyEvent key, Clock::time_point now) {
  if (size_ == kCapacity) {
    if (!last_drop_ || now - *last_drop_ >= kBurstPause) ++bells_;
    // Moved on at every drop, so drops 200 ms apart stay one burst however long it lasts.
    last_drop_ = now;
    return;
  }
  keys_[(first_ + size_) % kCapacity] = key;
  ++size_;
}

KeyEvent TypeAhead::Pop() {
  const KeyEvent key = keys_[first_];
  first_ = (first_ + 1) % kCapacity;
  --size_;
  return key;
}

void TypeAhead::Clear() {
  first_ = 0;
  size_ = 0;
}

int TypeAhead::TakeBells() {
  const int bells = bells_;
  bells_ = 0;
  return bells;
}

}  // namespace grixzarn
