#pragma once
// Readable test failures for keys and terminal input.

#include <ostream>
#include <string>
#include <string_view>

#include "console/key_event.h"

namespace grixzarn {

// gtest's printer for keys: "ordinary 0x61" or "extended 0x4B".
void PrintTo(const KeyEvent& key, std::ostream* out);

namespace test_support {

// Terminal input with its control bytes spelt out: "\e[1;5D", "\x7f".
std::string Visible(std::string_view bytes);

}  // namespace test_support
}  // namespace grixzarn
