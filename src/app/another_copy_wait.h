#pragma once

#include <chrono>

#include "console/console.h"

namespace grixzarn {

// The wait for the saving lock while another copy holds it (stopped in its save, say, or
// slow on a network share), called between tries of the lock. After a moment the last row
// says so. Ctrl-C or Ctrl-Break stops waiting as a break, nothing saved; other keys are
// dropped, since nothing reads keys after a quit (the exit pause drops what was typed ahead
// anyway). Signals end the wait as they end a key wait. The row is cleared again when the
// wait is over, however it ends.
class AnotherCopyWait {
 public:
  // Long enough that a save of the other copy, which takes milliseconds, passes unremarked.
  static constexpr auto kTellAfter = std::chrono::milliseconds(500);
  // How often the lock is tried again: the other copy says nothing when it is done.
  static constexpr auto kTryEvery = std::chrono::milliseconds(50);

  explicit AnotherCopyWait(Console& console) : console_(console) {}
  ~AnotherCopyWait();
  AnotherCopyWait(const AnotherCopyWait&) = delete;
  AnotherCopyWait& operator=(const AnotherCopyWait&) = delete;

  // `waited`: how long the lock has been waited for so far.
  void operator()(std::chrono::steady_clock::duration waited);

 private:
  Console& console_;
  bool told_ = false;
};

}  // namespace grixzarn
