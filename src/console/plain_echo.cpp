#include "console/plain_echo.h"

#include <utility>

namespace grixzarn {

PlainEcho::PlainEcho(const ByteSink& sink, std::string row_so_far)
    : sink_(sink), row_so_far_(std::move(row_so_far)) {}

void PlainEcho::Show(std::string_view text) {
  if (text == shown_) return;
  std::string out;
  if (text.starts_with(shown_)) {
    out = text.substr(shown_.size());
  } else {
    const std::string row = "\r" + row_so_far_ + std::string(text);
    out = row;
    if (text.size() < shown_.size()) out += std::string(shown_.size() - text.size(), ' ') + row;
  }
  shown_ = text;
  sink_(out);
}

}  // namespace grixzarn
