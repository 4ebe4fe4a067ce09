#pragma once
// Where keys come from: the terminal's keyboard, or redirected standard input.

#include <chrono>
#include <optional>

#include "console/call_site.h"
#include "console/key_event.h"

namespace grixzarn {

class KeyInput {
 public:
  virtual ~KeyInput() = default;
  // The next key, typed-ahead keys first; waits without limit when there is none (and shows
  // the screen before it waits). Redirected input gives each byte as an ordinary key and
  // raises "Input past end of file" at its end, naming `where` as the failing call.
  virtual KeyEvent NextKey(CallSite where = CallSite::current()) = 0;
  // A bounded wait, for a program that waits on something else meanwhile: the next key if
  // one comes within `most` (typed-ahead keys first), nothing otherwise. Signals are acted
  // on as NextKey acts on them, and the screen is shown before the wait. Redirected input is
  // not read here (its bytes are the rest of a script, and its end is no failure of such a
  // wait): only a signal ends the wait early. Without a keyboard to wait on, nothing comes.
  virtual std::optional<KeyEvent> KeyWithin(std::chrono::milliseconds /*most*/) {
    return std::nullopt;
  }
  // Drops every key typed ahead.
  virtual void DiscardTypeAhead() = 0;
  // True when keys are the bytes of redirected standard input.
  virtual bool redirected() const = 0;
};

}  // namespace grixzarn
