/*
 * Turns a change of pen into a single SGR sequence and narrows PC attributes to what a colour
 * depth can show. One step collects the numeric parameters, another joins them with semicolons, so
 * an unchanged pen sends no bytes. The colours on both sides of a change are taken as already
 * reduced to the depth.
 */
#include "console/presenter/sgr.h"

#include <array>

#include "console/presenter/presenter_sequences.h"
#include "console/presenter/terminal_colours.h"
#include "console/screen_frame.h"

namespace grixzarn {

namespace {

constexpr int kReset = 0;
constexpr int kBold = 1;
constexpr int kNormalIntensity = 22;

struct SgrParameters {
  // Four slots are the most one change fills: reset, one intensity, foreground and background. Add
  // does not check the bound.
  std::array<int, 4> values{};
  std::size_t count = 0;
  void Add(int value) { values[count++] = value; }
};

bool Bright(std::uint8_t colour) { return (colour & kPcIntensityBit) != 0; }

SgrParameters ParametersFor(const std::optional<Pen>& from, const Pen& to, ColourDepth depth) {
  SgrParameters p;
  const bool reset = !from.has_value();
  if (reset) p.Add(kReset);
  if (depth == ColourDepth::kNone) return p;
  const bool eight = depth == ColourDepth::kEight;
  if (eight && Bright(to.foreground) && (reset || !Bright(from->foreground))) p.Add(kBold);
  if (eight && !reset && !Bright(to.foreground) && Bright(from->foreground)) {
    p.Add(kNormalIntensity);
  }
  // On eight colours the intensity bit is already carried by bold or 22, so only the low three
  // bits are compared: going from 12 to 4 sends 22 alone, without repeating 31.
  const auto shown = [eight](std::uint8_t colour) { return eight ? colour & 7 : colour; };
  if (reset || shown(from->foreground) != shown(to.foreground)) {
    p.Add(SgrForegroundOf(shown(to.foreground)));
  }
  if (reset || from->background != to.background) p.Add(SgrBackgroundOf(to.background));
  return p;
}

}  // namespace

void AppendPenChange(const std::optional<Pen>& from, const Pen& to, ColourDepth depth,
                     std::string& out) {
  const SgrParameters p = ParametersFor(from, to, depth);
  if (p.count == 0) return;
  if (p.count == 1 && p.values[0] == kReset) {
    out += sequences::kResetAttributes;
    return;
  }
  out += "\x1b[";
  for (std::size_t i = 0; i < p.count; ++i) {
    if (i > 0) out += ';';
    sequences::AppendDecimal(out, p.values[i]);
  }
  out += 'm';
}

std::uint8_t ReducedAttribute(std::uint8_t attribute, ColourDepth depth) {
  switch (depth) {
    case ColourDepth::kNone:
      return MakeAttribute(kLightGrey, kBlack);
    case ColourDepth::kEight:
      return MakeAttribute(ForegroundOf(attribute), BackgroundOf(attribute) & 7);
    case ColourDepth::kSixteen:
      break;
  }
  return attribute;
}

}  // namespace grixzarn
