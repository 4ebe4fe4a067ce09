/*
 * Prices the ways to move a terminal cursor and writes the one that costs the fewest bytes.
 * CheapestPlan starts from an absolute position, then pairs each row step from VerticalSteps with
 * the on-row step CheapestOnRow picks for the column that row step leaves. AppendCursorMove turns
 * the winning plan into bytes, and CursorMoveSize returns its size alone. Nothing is kept between
 * calls, so the caller has to track where the cursor ends up. The sizes written into the steps
 * must match what the append code sends, or a dearer move could win unnoticed.
 */
#include "console/presenter/presenter_moves.h"

#include <array>

#include "console/presenter/presenter_sequences.h"

namespace grixzarn {

namespace {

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
  // The target has to lie in the region, but the start may be one row below it: with a bottom of
  // 24, going from 25 up to 24 may be relative, while 24 to 25 is left to CUP.
  const bool inside = row <= rules.region_bottom && from.row <= rules.region_bottom + 1;
  if (rules.region_bottom == 0 || !inside) return 0;
  int count = 0;
  if (row > from.row) {
    const int rows = row - from.row;
    steps[static_cast<std::size_t>(count++)] = {Vertical::kCursorDown, CsiCountSize(rows),
                                                from.column};
    const bool column_kept = rules.line_feed_keeps_column || from.column == 1;
    steps[static_cast<std::size_t>(count++)] = {Vertical::kLineFeeds, rows,
                                                column_kept ? from.column : 0};
    steps[static_cast<std::size_t>(count++)] = {Vertical::kReturnLineFeeds, 1 + rows, 1};
  } else {
    const int rows = from.row - row;
    steps[static_cast<std::size_t>(count++)] = {Vertical::kCursorUp, CsiCountSize(rows),
                                                from.column};
    // Each reverse index is two bytes, so one row up costs 2 against 3 for CUU; at two rows both
    // cost 4 and CUU, listed first, is kept.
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

HorizontalStep CheapestOnRow(int from_column, int column) {
  if (from_column == column) return {Horizontal::kStay, 0};
  if (column == 1) return {Horizontal::kReturn, 1};
  HorizontalStep best{Horizontal::kAbsolute, CsiCountSize(column)};
  if (from_column == 0) return best;
  const int distance = column > from_column ? column - from_column : from_column - column;
  const HorizontalStep relative{column > from_column ? Horizontal::kForward : Horizontal::kBackward,
                                CsiCountSize(distance)};
  if (relative.size < best.size) best = relative;
  // From column 10 to 7, CHA and CUB take 4 bytes each and three backspaces take 3.
  if (column < from_column && distance <= kMostSingleSteps && distance < best.size) {
    best = {Horizontal::kBackspaces, distance};
  }
  return best;
}

Plan CheapestPlan(CursorPlace from, CursorPlace to, const MoveRules& rules) {
  if (from == to) return {};
  Plan best{true, Vertical::kStay, Horizontal::kStay, 0,
            sequences::CursorPositionSize(to.row, to.column)};
  // Without a known row no relative step can be measured, so CUP stands; an unknown column alone
  // still allows CR or CHA on the row.
  if (from.row == 0) return best;
  std::array<VerticalStep, 3> steps{};
  const int count = VerticalSteps(from, to.row, rules, steps);
  for (int i = 0; i < count; ++i) {
    const VerticalStep& v = steps[static_cast<std::size_t>(i)];
    const HorizontalStep h = CheapestOnRow(v.column_after, to.column);
    // Only a strictly smaller total replaces the plan, so ties keep CUP or the earlier step. From
    // (5, 10) to (6, 1) inside the region, CUP costs 4, and a line feed plus a carriage return
    // costs 2.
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
      out += sequences::kCarriageReturn;
      [[fallthrough]];
    case Vertical::kLineFeeds:
      out.append(static_cast<std::size_t>(down), sequences::kLineFeed);
      break;
    case Vertical::kReverseIndexes:
      AppendRepeated(out, sequences::kReverseIndex, -down);
      break;
  }
  // Means something only when the column after the row step is known; with 0 there, CheapestOnRow
  // picks just CR or CHA, which do not read it.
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

int CursorMoveSize(CursorPlace from, CursorPlace to, const MoveRules& rules) {
  return CheapestPlan(from, to, rules).size;
}

}  // namespace grixzarn
