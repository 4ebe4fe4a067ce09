#pragma once
// Where plain bytes go: redirected standard output, or a terminal that shows text only.

#include <functional>
#include <string_view>

namespace grixzarn {

using ByteSink = std::function<void(std::string_view bytes)>;

}  // namespace grixzarn
