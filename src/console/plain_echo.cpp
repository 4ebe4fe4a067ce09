/*
 * Compares the new text with the one shown last and sends the sink a continuation, a rewritten row
 * or a fresh line, while row_ mirrors the terminal's last row.
 */
#include "console/plain_echo.h"

#include <algorithm>
#include <utility>

namespace grixzarn {

PlainEcho::PlainEcho(const ByteSink& sink, std::string row_so_far, int columns)
    : sink_(sink),
      row_so_far_(std::move(row_so_far)),
      row_width_(static_cast<std::size_t>(std::max(1, columns - 1))),
      row_(row_so_far_) {}

void PlainEcho::Show(std::string_view text) {
  if (text == shown_) return;
  std::string out;
  if (text.starts_with(shown_)) {
    Put(text.substr(shown_.size()), out);
  } else if (one_row_ && row_so_far_.size() + text.size() <= row_width_) {
    const std::string row = "\r" + row_so_far_ + std::string(text);
    out = row;
    if (text.size() < shown_.size()) out += std::string(shown_.size() - text.size(), ' ') + row;
    row_ = row.substr(1);
  } else {
    out = "\r\n";
    row_.clear();
    // Set before the Put calls, which clear it again if the text needs a second row.
    one_row_ = true;
    Put(row_so_far_, out);
    Put(text, out);
  }
  shown_ = text;
  sink_(out);
}

void PlainEcho::Put(std::string_view text, std::string& out) {
  for (const char c : text) {
    // The break waits for the next character, so a text that exactly fills the row can still be
    // rewritten in place.
    if (row_.size() >= row_width_) {
      out += "\r\n";
      row_.clear();
      one_row_ = false;
    }
    out += c;
    row_ += c;
  }
}

}  // namespace grixzarn
