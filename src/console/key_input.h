#pragma once
// Where keys come from: the terminal's keyboard, or redirected standard input.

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
  // Drops every key typed ahead.
  virtual void DiscardTypeAhead() = 0;
  // True when keys are the bytes of redirected standard input.
  virtual bool redirected() const = 0;
};

}  // namespace grixzarn
