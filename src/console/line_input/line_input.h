#pragma once
// Typed-line input at a prompt: the prompt, one line typed with echo and editing, and its
// value. A line that does not fit is refused with "Redo from start" (after "Overflow" or
// "Type mismatch" where a number did not fit) and asked for again, so these return only a
// value that fits. A break (Ctrl-C or Ctrl-Break) during the entry writes "*Break*" right
// after the typed text and throws BreakEnding; nothing is returned then.
//
// With redirected standard input the line is the next line of that input, shown as if it had
// been typed. With redirected standard output the entry is echoed on the real screen while it
// is typed, and the finished line goes to the output with the other screen text.
// `where` names the caller when reading a key fails (redirected input at its end).

#include <cstdint>
#include <string>
#include <string_view>

#include "console/call_site.h"
#include "console/console.h"

namespace grixzarn {

std::int16_t AskInteger(Console& console, std::string_view prompt,
                        CallSite where = CallSite::current());

// The text has 0 to 255 characters, as typed (see ParseText).
std::string AskText(Console& console, std::string_view prompt,
                    CallSite where = CallSite::current());

}  // namespace grixzarn
