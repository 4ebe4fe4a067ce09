#pragma once
// Bytes spelt out for test and fuzz messages, so that what a terminal would act on shows.

#include <string>
#include <string_view>

namespace grixzarn::test_support {

// Printable ASCII as it is, ESC as \e, a backslash as \\, every other byte as \xHH:
// "\e[1;5D", "\x7F". Different bytes never read the same.
std::string Visible(std::string_view bytes);

}  // namespace grixzarn::test_support
