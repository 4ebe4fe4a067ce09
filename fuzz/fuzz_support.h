#pragma once
// What the fuzz targets share: a property check that stops the run with a message and a UTF-8
// check. The file system doubles and the bytes spelt out come from the test support library.

#include <string_view>

namespace grixzarn::fuzzing {

// A broken property is a finding: the message goes to stderr and the run aborts, so that
// libFuzzer saves the input that broke it.
[[noreturn]] void PropertyFailed(std::string_view what, std::string_view detail = {});
inline void Require(bool holds, std::string_view what, std::string_view detail = {}) {
  if (!holds) PropertyFailed(what, detail);
}

// Well-formed UTF-8: no stray continuation byte, no overlong form, no surrogate, nothing
// past U+10FFFF, no character cut off at the end.
bool IsValidUtf8(std::string_view bytes);

}  // namespace grixzarn::fuzzing
