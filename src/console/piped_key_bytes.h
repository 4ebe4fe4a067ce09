#pragma once
// Redirected standard input's bytes as keys: each byte one ordinary key, and a CR LF pair
// one CR, so that DOS and Unix text files read alike.

#include <cstdint>
#include <optional>

#include "console/key_event.h"

namespace grixzarn {

class PipedKeyBytes {
 public:
  // The key of the next byte of the input; none for the LF of a CR LF pair.
  std::optional<KeyEvent> KeyOf(std::uint8_t byte) {
    const bool folded = last_was_cr_ && byte == '\n';
    last_was_cr_ = byte == '\r';
    if (folded) return std::nullopt;
    return Ordinary(byte);
  }

 private:
  bool last_was_cr_ = false;
};

}  // namespace grixzarn
