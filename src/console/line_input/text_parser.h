#pragma once
// A typed line read as one text, by the rules of text line input.

#include <optional>
#include <string>
#include <string_view>

namespace grixzarn {

// Leading spaces, tabs and line feeds are skipped. A text that starts with a double quote
// runs to the next double quote (or the end of the line) exactly as typed, and only blanks
// may follow the closing quote. Any other text runs to the end of the line with trailing
// spaces (not tabs) removed. Nothing when the line is refused: a comma outside quotes, or
// anything after the closing quote, is a second item. A blank line gives the empty text.
std::optional<std::string> ParseText(std::string_view line);

}  // namespace grixzarn
