/*
 * Finds vertical shifts of the window that would put rows already on the terminal where the next
 * frame wants them. RowHasher reduces a row of the frame or of the picture to one number, so
 * trying a shift compares numbers rather than cells. ShiftsWorthTrying counts the agreeing rows
 * for each shift and returns the best ones. Rows are judged by hash alone, so the result is a list
 * of candidates, not proof of a match.
 */
#include "console/presenter/scroll.h"

#include <algorithm>
#include <cstdint>
#include <optional>

namespace grixzarn {

namespace {

constexpr int kFewestMatchingRows = 2;

// Hashes agree for rows that look alike on the terminal (see GlyphTable::LookAlike).
class RowHasher {
 public:
  RowHasher(const GlyphTable& glyphs, int columns) : glyphs_(glyphs), columns_(columns) {}

  std::uint64_t Of(const Frame& frame, int row) const {
    std::uint64_t hash = kOffset;
    for (int column = 1; column <= columns_; ++column) hash = Mix(hash, frame.At(row, column));
    return hash;
  }
  // None while any cell of the row is unknown.
  std::optional<std::uint64_t> Of(const TerminalPicture& picture, int row) const {
    std::uint64_t hash = kOffset;
    for (int column = 1; column <= columns_; ++column) {
      if (!picture.Known(row, column)) return std::nullopt;
      hash = Mix(hash, picture.At(row, column));
    }
    return hash;
  }
  bool HasContent(const Frame& frame, int row) const {
    for (int column = 1; column <= columns_; ++column) {
      if (!glyphs_.IsBlank(frame.At(row, column).glyph)) return true;
    }
    return false;
  }

 private:
  // FNV-1a over the parts of a cell that show.
  static constexpr std::uint64_t kOffset = 14695981039346656037ull;
  static constexpr std::uint64_t kPrime = 1099511628211ull;
  std::uint64_t Mix(std::uint64_t hash, const Cell& cell) const {
    const bool blank = glyphs_.IsBlank(cell.glyph);
    // The look sits in the low bits, the background from bit 8, the foreground from bit 16. A
    // blank shows no foreground, so 0xFF takes its place and blanks that differ only there hash
    // alike.
    const std::uint64_t key =
        glyphs_.LookOf(cell.glyph) | static_cast<std::uint64_t>(BackgroundOf(cell.attribute)) << 8 |
        static_cast<std::uint64_t>(blank ? 0xFF : ForegroundOf(cell.attribute)) << 16;
    return (hash ^ key) * kPrime;
  }

  const GlyphTable& glyphs_;
  int columns_;
};

}  // namespace

std::vector<int> ShiftsWorthTrying(const TerminalPicture& picture, const Frame& frame,
                                   const GlyphTable& glyphs, int window_rows, int columns,
                                   int limit) {
  const RowHasher hasher(glyphs, columns);
  std::vector<std::optional<std::uint64_t>> wanted(static_cast<std::size_t>(window_rows + 1));
  std::vector<std::optional<std::uint64_t>> shown(static_cast<std::size_t>(window_rows + 1));
  for (int row = 1; row <= window_rows; ++row) {
    // A row of blanks gets no hash, whatever its background, so empty rows add no matches to a
    // shift.
    if (hasher.HasContent(frame, row))
      wanted[static_cast<std::size_t>(row)] = hasher.Of(frame, row);
    shown[static_cast<std::size_t>(row)] = hasher.Of(picture, row);
  }
  struct Scored {
    int shift;
    int matches;
  };
  std::vector<Scored> scored;
  for (int shift = 1 - window_rows; shift < window_rows; ++shift) {
    if (shift == 0) continue;
    int matches = 0;
    // Both row and row + shift must stay in the window: with 5 rows, a shift of 2 compares frame
    // rows 1 to 3 with shown rows 3 to 5, and -2 compares 3 to 5 with 1 to 3.
    for (int row = std::max(1, 1 - shift); row <= std::min(window_rows, window_rows - shift);
         ++row) {
      const auto& want = wanted[static_cast<std::size_t>(row)];
      if (want && want == shown[static_cast<std::size_t>(row + shift)]) ++matches;
    }
    if (matches >= kFewestMatchingRows) scored.push_back({shift, matches});
  }
  // Shifts with equal matches keep the order they were tried in, from the most negative up.
  std::stable_sort(scored.begin(), scored.end(),
                   [](const Scored& a, const Scored& b) { return a.matches > b.matches; });
  std::vector<int> shifts;
  for (const Scored& s : scored) {
    if (static_cast<int>(shifts.size()) == limit) break;
    shifts.push_back(s.shift);
  }
  return shifts;
}

}  // namespace grixzarn
