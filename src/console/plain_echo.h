#pragma once
// The echo of a line being typed on a terminal that shows plain lines only (no cursor
// addressing): such a terminal can only go on writing, or go back to the start of its row.

#include <string>
#include <string_view>

#include "console/byte_sink.h"

namespace grixzarn {

class PlainEcho {
 public:
  // The entry starts after `row_so_far`, the text already written on the terminal's row
  // (the prompt).
  PlainEcho(const ByteSink& sink, std::string row_so_far);

  // Shows the entry's text. Characters added at its end are written as they come; any other
  // change writes the row again from its start (CR, the row so far, the text), with blanks
  // over what a longer text left and the row written once more to end after the text. The
  // terminal's cursor stays after the text: where editing happens inside it cannot be shown.
  void Show(std::string_view text);

 private:
  const ByteSink& sink_;
  std::string row_so_far_;
  std::string shown_;
};

}  // namespace grixzarn
