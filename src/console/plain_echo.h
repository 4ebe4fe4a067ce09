#pragma once
// The echo of a line being typed on a terminal that shows plain lines only (no cursor
// addressing): such a terminal can only go on writing, or go back to the start of its row.

#include <cstddef>
#include <string>
#include <string_view>

#include "console/byte_sink.h"

namespace grixzarn {

class PlainEcho {
 public:
  // The entry starts after `row_so_far`, the text already written on the terminal's row
  // (the prompt), on a terminal `columns` wide.
  PlainEcho(const ByteSink& sink, std::string row_so_far, int columns);

  // Shows the entry's text. Characters added at its end are written as they come. Any other
  // change, while the prompt and the text fit on the prompt's row, writes that row again from
  // its start (CR, the row so far, the text), with blanks over what a longer text left and
  // the row written once more to end after the text. Otherwise it starts a fresh line and
  // writes the row so far and the text again there: CR goes back no further than the start
  // of the terminal's last row. Rows are broken here, with CR LF, one column short of the
  // terminal's width: whether the terminal wraps at its margin by itself, and where its
  // cursor is once it has written the last column, differs from terminal to terminal. The
  // terminal's cursor stays after the text: where editing happens inside it cannot be shown.
  void Show(std::string_view text);

  // The text on the terminal's row the echo ends on.
  const std::string& row() const { return row_; }

 private:
  // Writes text at the end of the row, breaking rows where they are full.
  void Put(std::string_view text, std::string& out);

  const ByteSink& sink_;
  std::string row_so_far_;
  std::size_t row_width_;
  std::string row_;
  // The terminal's row holds the row so far and all of the text shown: CR returns to it.
  bool one_row_ = true;
  std::string shown_;
};

}  // namespace grixzarn
