/*
 * Writes the terminal's control sequences for colours, cursor moves, scroll region and cursor
 * shape, aiming at few bytes. The first part spells single sequences and sizes them. Colour
 * changes pass through ParametersFor, which lists only the SGR parameters needed to get from the
 * previous pen to the next, and AppendPenChange writes that list. Cursor moves pass through
 * CheapestPlan, which compares the sizes of candidate moves, and AppendCursorMove writes the
 * winner. No state is held here: the caller supplies the old pen and cursor place, and wrong ones
 * would give wrong output.
 */
#include "console/presenter/sequences.h"

#include <array>

#include "console/screen_frame.h"

namespace grixzarn::sequences {

int DigitCount(int value) {
  int digits = 1;
  for (; value >= 10; value /= 10) ++digits;
  return digits;
}

void AppendDecimal(std::string& out, int value) {
  char digits[12];
  int size = 0;
  do {
    digits[size++] = static_cast<char>('0' + value % 10);
    value /= 10;
  } while (value > 0);
  while (size > 0) out += digits[--size];
}

void AppendCsiCount(std::string& out, int count, char final) {
  out += "\x1b[";
  if (count != 1) AppendDecimal(out, count);
  out += final;
}

// Three bytes for ESC, the bracket and the final letter, plus the digits unless the count is 1: a
// count of 1 costs 3, and 12 costs 5.
int CsiCountSize(int count) { return 3 + (count != 1 ? DigitCount(count) : 0); }

void AppendCursorPosition(std::string& out, int row, int column) {
  out += "\x1b[";
  if (row != 1 || column != 1) {
    AppendDecimal(out, row);
    if (column != 1) {
      out += ';';
      AppendDecimal(out, column);
    }
  }
  out += 'H';
}

int CursorPositionSize(int row, int column) {
  if (row == 1 && column == 1) return 3;
  return 3 + DigitCount(row) + (column != 1 ? 1 + DigitCount(column) : 0);
}

void AppendScrollRegion(std::string& out, int top, int bottom) {
  out += "\x1b[";
  // An omitted top defaults to 1, so rows 1 to 24 are sent as ;24 and save a byte.
  if (top != 1) AppendDecimal(out, top);
  out += ';';
  AppendDecimal(out, bottom);
  out += 'r';
}

void AppendDecCursorStyle(std::string& out, int style) {
  out += "\x1b[";
  AppendDecimal(out, style);
  out += " q";
}

void AppendLinuxCursorSize(std::string& out, int size) {
  out += "\x1b[?";
  AppendDecimal(out, size);
  out += 'c';
}

}  // namespace grixzarn::sequences

namespace grixzarn {

namespace {

// PC text colours as the colour parameters of SGR (ECMA-48 8.3.117, with the bright sets
// 90..97 and 100..107 of the xterm control-sequence document).

// The PC orders its colour bits blue 1, green 2, red 4; ECMA-48 orders them red 1, green 2,
// blue 4. Bit 3 is intensity on both sides and picks the bright set.
constexpr std::array<std::uint8_t, 8> kAnsiColourOfPcColour{
    0,  // black
    4,  // blue
    2,  // green
    6,  // cyan
    1,  // red
    5,  // magenta
    3,  // brown (ANSI yellow)
    7,  // light grey (ANSI white)
};
constexpr int kPcIntensityBit = 8;

// Exchanges bit 0 and bit 2 and keeps bit 1: PC 1 becomes 4, PC 6 becomes 3.
constexpr bool SwapsRedAndBlue(int pc, int ansi) {
  return ansi == (((pc & 1) << 2) | (pc & 2) | ((pc & 4) >> 2));
}
static_assert([] {
  for (int pc = 0; pc < 8; ++pc) {
    if (!SwapsRedAndBlue(pc, kAnsiColourOfPcColour[static_cast<std::size_t>(pc)])) return false;
  }
  return true;
}());

// SGR parameter that selects a PC colour (0..15) as the foreground: 30..37 or 90..97.
constexpr int SgrForegroundOf(int pc_colour) {
  // PC 12 has low bits 4, which map to ANSI 1, and the intensity bit set, so the result is 91.
  const int ansi = kAnsiColourOfPcColour[static_cast<std::size_t>(pc_colour & 7)];
  return ((pc_colour & kPcIntensityBit) != 0 ? 90 : 30) + ansi;
}

// SGR parameter that selects a PC colour (0..15) as the background: 40..47 or 100..107. PC
// black is 40, an explicit black, never the terminal's default background.
constexpr int SgrBackgroundOf(int pc_colour) {
  const int ansi = kAnsiColourOfPcColour[static_cast<std::size_t>(pc_colour & 7)];
  return ((pc_colour & kPcIntensityBit) != 0 ? 100 : 40) + ansi;
}

constexpr int kReset = 0;
constexpr int kBold = 1;
constexpr int kNormalIntensity = 22;

// Four slots suffice: the longest list is reset, bold, foreground and background, and the return
// to normal intensity is added only when there is no reset. Add does not check the bound.
struct SgrParameters {
  std::array<int, 4> values{};
  std::size_t count = 0;
  void Add(int value) { values[count++] = value; }
};

bool Bright(std::uint8_t colour) { return (colour & kPcIntensityBit) != 0; }

// An empty `from` means the terminal's pen is unknown, so everything is set again after a reset.
// With no colours, that reset is the only parameter there can be.
SgrParameters ParametersFor(const std::optional<Pen>& from, const Pen& to, ColourDepth depth) {
  SgrParameters p;
  const bool reset = !from.has_value();
  if (reset) p.Add(kReset);
  if (depth == ColourDepth::kNone) return p;
  const bool eight = depth == ColourDepth::kEight;
  // Eight-colour terminals get a bright foreground as bold plus the dim colour, so intensity is
  // tracked apart from the colour. With the background unchanged, going from 12 to 4 sends 22
  // alone, and from 7 to 12 sends 1 and 31.
  if (eight && Bright(to.foreground) && (reset || !Bright(from->foreground))) p.Add(kBold);
  if (eight && !reset && !Bright(to.foreground) && Bright(from->foreground)) {
    p.Add(kNormalIntensity);
  }
  const auto shown = [eight](std::uint8_t colour) { return eight ? colour & 7 : colour; };
  if (reset || shown(from->foreground) != shown(to.foreground)) {
    p.Add(SgrForegroundOf(shown(to.foreground)));
  }
  // The background is not masked here: for eight colours it must already be below 8, as
  // ReducedAttribute leaves it.
  if (reset || from->background != to.background) p.Add(SgrBackgroundOf(to.background));
  return p;
}

using sequences::CsiCountSize;

enum class Vertical {
  kStay,
  kCursorDown,
  kCursorUp,
  kLineFeeds,
  kReturnLineFeeds,
  kReverseIndexes
};
enum class Horizontal { kStay, kReturn, kAbsolute, kForward, kBackward, kBackspaces };

// Backspaces and reverse indexes beyond this many never beat CUB and CUU.
constexpr int kMostSingleSteps = 4;

struct Plan {
  bool position = false;  // CUP, and nothing else
  Vertical vertical = Vertical::kStay;
  Horizontal horizontal = Horizontal::kStay;
  int column_after_vertical = 0;
  int size = 0;
};

struct VerticalStep {
  Vertical kind;
  int size;
  int column_after;  // 0 when unknown
};

// The ways to reach the target row from a known row, with the column each leaves.
int VerticalSteps(CursorPlace from, int row, const MoveRules& rules,
                  std::array<VerticalStep, 3>& steps) {
  if (from.row == row) {
    steps[0] = {Vertical::kStay, 0, from.column};
    return 1;
  }
  const bool inside = row <= rules.region_bottom && from.row <= rules.region_bottom + 1;
  if (rules.region_bottom == 0 || !inside) return 0;
  int count = 0;
  if (row > from.row) {
    const int rows = row - from.row;
    steps[static_cast<std::size_t>(count++)] = {Vertical::kCursorDown, CsiCountSize(rows),
                                                from.column};
    // If the terminal may add a carriage return to the line feed, the column is certain only from
    // column 1, where it ends up either way.
    const bool column_kept = rules.line_feed_keeps_column || from.column == 1;
    steps[static_cast<std::size_t>(count++)] = {Vertical::kLineFeeds, rows,
                                                column_kept ? from.column : 0};
    steps[static_cast<std::size_t>(count++)] = {Vertical::kReturnLineFeeds, 1 + rows, 1};
  } else {
    const int rows = from.row - row;
    steps[static_cast<std::size_t>(count++)] = {Vertical::kCursorUp, CsiCountSize(rows),
                                                from.column};
    if (rows <= kMostSingleSteps) {
      steps[static_cast<std::size_t>(count++)] = {Vertical::kReverseIndexes, 2 * rows, from.column};
    }
  }
  return count;
}

struct HorizontalStep {
  Horizontal kind;
  int size;
};

// Larger than any move: a step that cannot be taken.
constexpr int kImpossible = 1 << 20;

HorizontalStep CheapestOnRow(int from_column, int column, const MoveRules& rules) {
  if (from_column == column) return {Horizontal::kStay, 0};
  if (column == 1) return {Horizontal::kReturn, 1};
  // Without column addressing CHA is priced out of reach: a relative move takes its place when the
  // column is known, and otherwise the whole step loses to CUP.
  HorizontalStep best{Horizontal::kAbsolute,
                      rules.column_address ? CsiCountSize(column) : kImpossible};
  if (from_column == 0) return best;
  const int distance = column > from_column ? column - from_column : from_column - column;
  const HorizontalStep relative{column > from_column ? Horizontal::kForward : Horizontal::kBackward,
                                CsiCountSize(distance)};
  if (relative.size < best.size) best = relative;
  if (column < from_column && distance <= kMostSingleSteps && distance < best.size) {
    best = {Horizontal::kBackspaces, distance};
  }
  return best;
}

Plan CheapestPlan(CursorPlace from, CursorPlace to, const MoveRules& rules) {
  if (from == to) return {};
  Plan best{true, Vertical::kStay, Horizontal::kStay, 0,
            sequences::CursorPositionSize(to.row, to.column)};
  if (from.row == 0) return best;
  std::array<VerticalStep, 3> steps{};
  const int count = VerticalSteps(from, to.row, rules, steps);
  for (int i = 0; i < count; ++i) {
    const VerticalStep& v = steps[static_cast<std::size_t>(i)];
    const HorizontalStep h = CheapestOnRow(v.column_after, to.column, rules);
    // From (10, 20) to (10, 22) CUP costs 8 and CHA 5, but CUF costs 4 and wins; on a tie the
    // earlier choice stays.
    if (v.size + h.size < best.size) {
      best = {false, v.kind, h.kind, v.column_after, v.size + h.size};
    }
  }
  return best;
}

void AppendRepeated(std::string& out, const char* bytes, int times) {
  for (int i = 0; i < times; ++i) out += bytes;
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
  // Going from an unknown pen to colour 7 on 0 writes ;37;40 between the bracket and the m.
  for (std::size_t i = 0; i < p.count; ++i) {
    if (i > 0) out += ';';
    // An empty parameter is 0: the reset before the colours costs its separator alone.
    if (p.values[i] != kReset) sequences::AppendDecimal(out, p.values[i]);
  }
  out += 'm';
}

// Maps attributes the terminal would show the same onto one value, so such cells need not be told
// apart. With eight colours the background loses its intensity bit, while the foreground keeps its
// own because ParametersFor can render it as bold: 12 on 9 becomes 12 on 1.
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

void AppendCursorMove(CursorPlace from, CursorPlace to, const MoveRules& rules, std::string& out) {
  const Plan plan = CheapestPlan(from, to, rules);
  if (plan.position) {
    sequences::AppendCursorPosition(out, to.row, to.column);
    return;
  }
  const int down = to.row - from.row;
  switch (plan.vertical) {
    case Vertical::kStay:
      break;
    case Vertical::kCursorDown:
      sequences::AppendCsiCount(out, down, sequences::kCursorDown);
      break;
    case Vertical::kCursorUp:
      sequences::AppendCsiCount(out, -down, sequences::kCursorUp);
      break;
    case Vertical::kReturnLineFeeds:
      // The return comes first and the line feeds follow from the next case, so the plan's column
      // of 1 holds whether or not a line feed returns the carriage.
      out += sequences::kCarriageReturn;
      [[fallthrough]];
    case Vertical::kLineFeeds:
      out.append(static_cast<std::size_t>(down), sequences::kLineFeed);
      break;
    case Vertical::kReverseIndexes:
      AppendRepeated(out, sequences::kReverseIndex, -down);
      break;
  }
  // With the column unknown this is no distance, but then only CR or CHA can have been chosen, and
  // neither uses it.
  const int right = to.column - plan.column_after_vertical;
  switch (plan.horizontal) {
    case Horizontal::kStay:
      break;
    case Horizontal::kReturn:
      out += sequences::kCarriageReturn;
      break;
    case Horizontal::kAbsolute:
      sequences::AppendCsiCount(out, to.column, sequences::kCharacterAbsolute);
      break;
    case Horizontal::kForward:
      sequences::AppendCsiCount(out, right, sequences::kCursorForward);
      break;
    case Horizontal::kBackward:
      sequences::AppendCsiCount(out, -right, sequences::kCursorBackward);
      break;
    case Horizontal::kBackspaces:
      out.append(static_cast<std::size_t>(-right), sequences::kBackspace);
      break;
  }
}

// Takes its size from the same plan AppendCursorMove follows, so the price and the move cannot
// come from different choices.
int CursorMoveSize(CursorPlace from, CursorPlace to, const MoveRules& rules) {
  return CheapestPlan(from, to, rules).size;
}

}  // namespace grixzarn
