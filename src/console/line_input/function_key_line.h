#pragma once
// The function-key line on the last screen row, which Ctrl-T shows and hides during a line
// entry: the key numbers 1 to 10, each with room for a label. No key carries a text in this
// program, so the labels are blank.

#include <string>

#include "console/console.h"

namespace grixzarn {

// The row for a screen this many columns wide: the ten numbers spread evenly over it.
std::string FunctionKeyLineText(int columns);

// Owned by one prompt. The line belongs to typing: it is taken off when the prompt is
// answered or abandoned, since nothing outside a line entry could take it off again.
class FunctionKeyLine {
 public:
  explicit FunctionKeyLine(Console& console) : console_(console) {}
  ~FunctionKeyLine();
  FunctionKeyLine(const FunctionKeyLine&) = delete;
  FunctionKeyLine& operator=(const FunctionKeyLine&) = delete;

  void Toggle();
  bool shown() const { return shown_; }

 private:
  Console& console_;
  bool shown_ = false;
};

}  // namespace grixzarn
