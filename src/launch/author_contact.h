#pragma once
// The author's contact details, shown on the menu screen and in the launch file's banner.

#include <string_view>

namespace grixzarn {

inline constexpr std::string_view kAuthorTelephone = "555-0142";
inline constexpr std::string_view kAuthorEmail = "yurl@example.org";

}  // namespace grixzarn
