#include "console/presenter/sgr.h"

#include <array>

#include "console/presenter/presenter_sequences.h"
#include "console/presenter/terminal_colours.h"

namespace grixzarn {

namespace {

struct SgrParameters {
  std::array<int, 3> values{};
  int count = 0;
};

SgrParameters ParametersFor(const std::optional<Pen>& from, const Pen& to) {
  SgrParameters p;
  const bool reset = !from.has_value();
  if (reset) p.values[static_cast<std::size_t>(p.count++)] = 0;
  if (reset || from->foreground != to.foreground) {
    p.values[static_cast<std::size_t>(p.count++)] = SgrForegroundOf(to.foreground);
  }
  if (reset || from->background != to.background) {
    p.values[static_cast<std::size_t>(p.count++)] = SgrBackgroundOf(to.background);
  }
  return p;
}

}  // namespace

void AppendPenChange(const std::optional<Pen>& from, const Pen& to, std::string& out) {
  const SgrParameters p = ParametersFor(from, to);
  if (p.count == 0) return;
  out += "\x1b[";
  for (int i = 0; i < p.count; ++i) {
    if (i > 0) out += ';';
    sequences::AppendDecimal(out, p.values[static_cast<std::size_t>(i)]);
  }
  out += 'm';
}

int PenChangeSize(const std::optional<Pen>& from, const Pen& to) {
  const SgrParameters p = ParametersFor(from, to);
  if (p.count == 0) return 0;
  int size = 3 + (p.count - 1);  // CSI, the final byte and the separators
  for (int i = 0; i < p.count; ++i) {
    size += sequences::DigitCount(p.values[static_cast<std::size_t>(i)]);
  }
  return size;
}

}  // namespace grixzarn
