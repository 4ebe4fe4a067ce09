#pragma once
// Text output with two targets, the screen and an open text file, so that text and numbers
// come out the same in both. Only the line end and the wrapping differ.

#include <cstdint>
#include <string_view>

namespace grixzarn {

class TextTarget {
 public:
  virtual ~TextTarget() = default;
  // One item of text: the screen starts it on a fresh row when it would not fit; files never
  // wrap. Every byte is written unchanged to a file.
  virtual void WriteItem(std::string_view bytes) = 0;
  // The screen moves to the next row; a file gets CR LF.
  virtual void LineEnd() = 0;
};

void Write(TextTarget& target, std::string_view text);
void WriteLine(TextTarget& target, std::string_view text);
void WriteNumber(TextTarget& target, std::int16_t number);
void WriteNumberLine(TextTarget& target, std::int16_t number);

}  // namespace grixzarn
