#include "console/line_input/text_parser.h"

namespace grixzarn {

namespace {
// Before the text a line skips spaces, tabs and line feeds; after a closing quote a carriage
// return is a blank too. An unquoted text loses only its trailing spaces: a tab typed at its
// end is kept.
constexpr std::string_view kBlanksBeforeText = " \t\n";
constexpr std::string_view kBlanksAfterQuote = " \t\n\r";
constexpr char kTrailingBlank = ' ';
constexpr char kQuote = '"';
}  // namespace

std::optional<std::string> ParseText(std::string_view line) {
  const std::size_t start = line.find_first_not_of(kBlanksBeforeText);
  if (start == std::string_view::npos) return std::string{};

  if (line[start] == kQuote) {
    const std::size_t close = line.find(kQuote, start + 1);
    if (close == std::string_view::npos) return std::string(line.substr(start + 1));
    if (line.find_first_not_of(kBlanksAfterQuote, close + 1) != std::string_view::npos) {
      return std::nullopt;
    }
    return std::string(line.substr(start + 1, close - start - 1));
  }

  std::string_view item = line.substr(start);
  if (item.find(',') != std::string_view::npos) return std::nullopt;
  // A non-blank character starts the item, so some of it always stays.
  item.remove_suffix(item.size() - (item.find_last_not_of(kTrailingBlank) + 1));
  return std::string(item);
}

}  // namespace grixzarn
