#pragma once
// The author's contact details, shown on the menu screen and in the launch file's banner.
// Beside the record, in the data room that both the menu (app/) and the launch file (launch/)
// stand on, so that neither has to reach into the other for them.

#include <string_view>

namespace grixzarn {

inline constexpr std::string_view kAuthorTelephone = "555-0142";
inline constexpr std::string_view kAuthorEmail = "yurl@example.org";

}  // namespace grixzarn
