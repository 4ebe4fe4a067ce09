#pragma once
// The last component of a slash-separated path: the name a file goes by in its directory.

#include <string_view>

namespace grixzarn {

constexpr std::string_view BaseName(std::string_view path) {
  const auto slash = path.find_last_of('/');
  return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

}  // namespace grixzarn
