#pragma once
// Readable test failures for keys.

#include <ostream>

#include "console/key_event.h"

namespace grixzarn {

// gtest's printer for keys: "ordinary 0x61" or "extended 0x4B".
void PrintTo(const KeyEvent& key, std::ostream* out);

}  // namespace grixzarn
