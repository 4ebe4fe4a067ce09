/*
 * Free functions that turn text and numbers into the target's two virtual calls; a number's text
 * goes out as one item, so it is never split.
 */
#include "console/text_target.h"

#include "console/number_text.h"

namespace grixzarn {

void Write(TextTarget& target, std::string_view text) { target.WriteItem(text); }

void WriteLine(TextTarget& target, std::string_view text) {
  target.WriteItem(text);
  target.LineEnd();
}

void WriteNumber(TextTarget& target, std::int16_t number) {
  target.WriteItem(NumberText(number));
}

void WriteNumberLine(TextTarget& target, std::int16_t number) {
  WriteNumber(target, number);
  target.LineEnd();
}

}  // namespace grixzarn
