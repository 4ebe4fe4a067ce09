/*
 * Rings for owed bells unless some were owed less than kPause ago, even silently.
 */
#include "console/terminal/bell_burst.h"

namespace grixzarn {

bool BellBurst::Ring(int bells, Clock::time_point now) {
  if (bells <= 0) return false;
  const bool rings = !last_owed_ || now - *last_owed_ >= kPause;
  last_owed_ = now;
  return rings;
}

}  // namespace grixzarn
