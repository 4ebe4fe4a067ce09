// The price and the bytes of each cursor move, pinned: a move one byte dearer than it is, or
// a cheaper one passed over, changes what a frame costs on a slow line.

#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "console/presenter/sequences.h"
#include "support/visible_bytes.h"

namespace grixzarn {
namespace {

using test_support::Visible;

// Inside a scroll region of rows 1..24 (25 below it), output post-processing off unless said.
constexpr MoveRules kRegion{24, true};
constexpr MoveRules kRegionWithOnlcr{24, false};
constexpr MoveRules kNoRegion{0, true};

struct MoveCase {
  std::string_view what;
  CursorPlace from;
  CursorPlace to;
  MoveRules rules;
  std::string_view bytes;  // the cheapest way, exactly
};

const MoveCase kMoves[] = {
    {"no move", {5, 10}, {5, 10}, kRegion, ""},
    {"from an unknown place: CUP", {0, 0}, {5, 10}, kRegion, "\x1b[5;10H"},
    {"from an unknown column, on the row: CHA", {5, 0}, {5, 10}, kRegion, "\x1b[10G"},
    {"to column 1: CR", {5, 10}, {5, 1}, kRegion, "\r"},
    {"one right: CUF without a count", {5, 10}, {5, 11}, kRegion, "\x1b[C"},
    {"two right: CUF 2", {5, 10}, {5, 12}, kRegion, "\x1b[2C"},
    {"far right on three digits: CUF beats CHA", {5, 100}, {5, 120}, kRegion, "\x1b[20C"},
    {"a tie of CUF and CHA: CHA", {5, 10}, {5, 30}, kRegion, "\x1b[30G"},
    {"two left: backspaces", {5, 10}, {5, 8}, kRegion, "\b\b"},
    {"three left: backspaces beat CUB", {5, 10}, {5, 7}, kRegion, "\b\b\b"},
    {"five left: CHA (CUB as dear)", {5, 10}, {5, 5}, kRegion, "\x1b[5G"},
    {"one down at column 1: LF", {5, 1}, {6, 1}, kRegion, "\n"},
    {"one down, column kept: LF", {5, 10}, {6, 10}, kRegion, "\n"},
    {"one down under ONLCR: CUD", {5, 10}, {6, 10}, kRegionWithOnlcr, "\x1b[B"},
    {"one down to column 1 under ONLCR: LF CR", {5, 10}, {6, 1}, kRegionWithOnlcr, "\n\r"},
    {"two down to column 1: LF LF CR", {5, 10}, {7, 1}, kRegion, "\n\n\r"},
    {"two down, two right: LF LF CUF 2", {5, 10}, {7, 12}, kRegion, "\n\n\x1b[2C"},
    {"six down at column 1: CUP as dear as CUD", {3, 1}, {9, 1}, kRegion, "\x1b[9H"},
    {"one up: RI", {5, 10}, {4, 10}, kRegion, "\x1bM"},
    {"two up: CUU 2 beats two RI", {5, 10}, {3, 10}, kRegion, "\x1b[2A"},
    {"six up: CUU 6", {10, 10}, {4, 10}, kRegion, "\x1b[6A"},
    {"to the home cell: CUP without parameters", {5, 10}, {1, 1}, kRegion, "\x1b[H"},
    {"below the region: CUP only", {5, 10}, {25, 1}, kRegion, "\x1b[25H"},
    {"region unknown: CUP only", {5, 10}, {6, 10}, kNoRegion, "\x1b[6;10H"},
    {"region unknown, on the row: relative", {5, 10}, {5, 12}, kNoRegion, "\x1b[2C"},
};

TEST(CursorMoves, EachMoveIsTheCheapestAndCostsExactlyItsBytes) {
  int failing = 0;
  for (const MoveCase& c : kMoves) {
    std::string out;
    AppendCursorMove(c.from, c.to, c.rules, out);
    const int price = CursorMoveSize(c.from, c.to, c.rules);
    const bool right = out == c.bytes && price == static_cast<int>(c.bytes.size());
    if (right) continue;
    // The first wrong move in full; the rest counted, so one fault is one message.
    if (++failing == 1) {
      ADD_FAILURE() << c.what << ": from " << c.from.row << "," << c.from.column << " to "
                    << c.to.row << "," << c.to.column << " sends \"" << Visible(out)
                    << "\" priced " << price << ", wanted \"" << Visible(c.bytes) << "\" ("
                    << c.bytes.size() << " bytes)";
    }
  }
  EXPECT_EQ(failing, 0) << "cursor moves that are not the cheapest or not priced at their size";
}

}  // namespace
}  // namespace grixzarn
