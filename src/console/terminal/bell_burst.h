#pragma once
// When a terminal's bell rings: once for a burst of bells, not once a bell.

#include <chrono>
#include <optional>

#include "console/keys/type_ahead.h"

namespace grixzarn {

// Bells are owed a frame at a time: every key refused since the last frame, every bell byte
// of screen text, the keys a full type-ahead dropped. A frame that owes any rings one bell,
// unless bells were owed less than a burst's pause before (the pause that ends a burst of
// dropped keys): a paste refused key by key rings once however many frames it is read in,
// on a slow link too.
class BellBurst {
 public:
  using Clock = std::chrono::steady_clock;
  static constexpr std::chrono::milliseconds kPause = TypeAhead::kBurstPause;

  // Whether a frame shown at `now` that owes `bells` rings the bell.
  bool Ring(int bells, Clock::time_point now);

 private:
  std::optional<Clock::time_point> last_owed_;
};

}  // namespace grixzarn
