/*
 * Turns the difference between a wanted frame and the recorded picture of the terminal into
 * control sequences and glyph bytes, appended to one output string. Painting goes from rows to
 * cells: a row whose stamp or memory matches is skipped, and a differing cell is first offered to
 * an erase, then moved to and written. The steps share one TerminalState, and each updates it
 * along with the bytes it appends, because the next step's cost and bytes are worked out from it.
 * A cursor column of 0 stands for unknown, and an empty pen for unknown colours. The picture must
 * be given its size by Reset before rows or cells are looked up.
 */
#include "console/presenter/painter.h"

#include <cstring>
#include <type_traits>

#include <algorithm>

namespace grixzarn {

namespace {

Cell BlankIn(const Pen& pen) { return {0x20, MakeAttribute(pen.foreground, pen.background)}; }

// ECH leaves the cursor where it was, so the next move starts further back; a run shorter
// than the erase and about one extra move is cheaper written as spaces.
constexpr int kExtraMoveAfterErase = 3;
// EL costs three bytes; the cells it saves writing must be at least as many.
constexpr int kShortestErasedTail = 3;

}  // namespace

bool ErasesGiveTheBlanksWanted(const TerminalTraits& traits) {
  return traits.back_colour_erase || traits.colours == ColourDepth::kNone;
}

// Clearing known_ is what forces a repaint: the default cells stored here may equal the frame's,
// but no comparison accepts them until they are set. Journal entries hold indexes into the old
// layout, so a reset does not belong between Journal(true) and Rollback.
void TerminalPicture::Reset(int columns, int rows) {
  columns_ = columns;
  rows_ = rows;
  const auto size = static_cast<std::size_t>(columns) * static_cast<std::size_t>(rows);
  cells_.assign(size, Cell{});
  known_.assign(size, 0);
  marks_.assign(static_cast<std::size_t>(rows), RowMark{});
}

bool TerminalPicture::RowShows(int row, const Cell* cells, int count) const {
  // Padding bytes in Cell would let equal cells differ under memcmp, so a change to Cell that adds
  // padding must stop the build.
  static_assert(std::has_unique_object_representations_v<Cell>, "cells compare as memory");
  const std::size_t at = Index(row, 1);
  const auto size = static_cast<std::size_t>(count);
  // A count of 0, from a row blank from column 1 in both the picture and the frame, compares
  // nothing and gives true.
  return std::memcmp(&cells_[at], cells, size * sizeof(Cell)) == 0 &&
         std::memchr(&known_[at], 0, size) == nullptr;
}

void TerminalPicture::Settle(int row, const Cell* cells, int count, const RowMark& mark) {
  const std::size_t at = Index(row, 1);
  const auto size = static_cast<std::size_t>(count);
  if (std::memchr(&known_[at], 0, size) != nullptr) return;
  if (journaling_) {
    for (std::size_t i = 0; i < size; ++i) {
      // The saved known flag can be the constant 1, since the check above has returned if a cell
      // in the range was unknown.
      if (cells_[at + i] != cells[i]) journal_.push_back({at + i, cells_[at + i], 1});
    }
  }
  std::copy_n(cells, size, &cells_[at]);
  Mark(row, mark);
}

// Goes through the journal backwards because one cell may have changed twice: A to B to C records
// A, then B, and the undo must write A last.
void TerminalPicture::Rollback() {
  for (auto change = journal_.rbegin(); change != journal_.rend(); ++change) {
    cells_[change->at] = change->cell;
    known_[change->at] = change->known;
  }
  for (auto change = mark_journal_.rbegin(); change != mark_journal_.rend(); ++change) {
    marks_[static_cast<std::size_t>(change->row - 1)] = change->mark;
  }
  Journal(false);
}

void TerminalPicture::Scroll(int top, int bottom, int shift, const std::optional<Cell>& blank) {
  const int height = bottom - top + 1;
  const auto row_start = [&](int row) { return static_cast<std::ptrdiff_t>(Index(row, 1)); };
  const auto cells_of = [&](int rows) {
    return static_cast<std::ptrdiff_t>(rows) * static_cast<std::ptrdiff_t>(columns_);
  };
  // With rows 1..24 and shift 3, moved is 21: rows 4..24 land on 1..21 and rows 22..24 are filled.
  // With shift -3, rows 1..21 land on 4..24 and rows 1..3 are filled. A shift of the full height
  // leaves moved at 0, so the whole range is filled.
  const int moved = height - std::min(height, shift > 0 ? shift : -shift);
  if (shift > 0) {
    std::copy_n(cells_.begin() + row_start(top + shift), cells_of(moved),
                cells_.begin() + row_start(top));
    std::copy_n(known_.begin() + row_start(top + shift), cells_of(moved),
                known_.begin() + row_start(top));
  } else {
    // Source and target overlap with the target further on, so the copy must run from the end; a
    // forward copy would overwrite rows before they were read.
    std::copy_backward(cells_.begin() + row_start(top), cells_.begin() + row_start(top + moved),
                       cells_.begin() + row_start(bottom + 1));
    std::copy_backward(known_.begin() + row_start(top), known_.begin() + row_start(top + moved),
                       known_.begin() + row_start(bottom + 1));
  }
  const int first_new = shift > 0 ? top + moved : top;
  const auto begin = row_start(first_new);
  const auto end = begin + cells_of(height - moved);
  std::fill(cells_.begin() + begin, cells_.begin() + end, blank.value_or(Cell{}));
  std::fill(known_.begin() + begin, known_.begin() + end, blank.has_value() ? 1 : 0);
  // Marks are dropped even for rows that moved whole, so the next paint compares their cells again
  // and marks them anew.
  std::fill(marks_.begin() + (top - 1), marks_.begin() + bottom, RowMark{});
}

void FramePainter::MoveTo(CursorPlace to) {
  AppendCursorMove(state_.cursor, to, Rules(), out_);
  state_.cursor = to;
}

void FramePainter::ChangePen(const Pen& pen) {
  // An empty pen equals no pen, so unknown colours lead to a pen change here whatever is asked
  // for.
  if (state_.pen == pen) return;
  AppendPenChange(state_.pen, pen, traits_.colours, out_);
  state_.pen = pen;
}

void FramePainter::EraseDisplay(Extent visible) {
  // From the top left corner, erasing below the cursor already covers the whole screen.
  out_ += state_.cursor == CursorPlace{1, 1} ? sequences::kEraseBelow : sequences::kEraseDisplay;
  // The pen must be known before this call, as it is dereferenced without a check.
  const Cell blank = BlankIn(*state_.pen);
  for (int row = 1; row <= visible.rows; ++row) {
    for (int column = 1; column <= visible.columns; ++column)
      state_.picture.Set(row, column, blank);
  }
}

void FramePainter::ScrollRegion(int shift) {
  const int bottom = state_.region_bottom;
  const int count = shift > 0 ? shift : -shift;
  // LF, RI, DL and IL work from a row of the region's edge, any column of it: column 1,
  // where a line feed keeps the column known, or the cursor's own when that is cheaper.
  const auto start_on = [&](int row) {
    CursorPlace to{row, 1};
    if (const CursorPlace here{row, state_.cursor.column};
        here.column != 0 &&
        CursorMoveSize(state_.cursor, here, Rules()) < CursorMoveSize(state_.cursor, to, Rules())) {
      to = here;
    }
    return to;
  };
  enum class Way { kSingleSteps, kScroll, kLines };
  struct Option {
    Way way;
    CursorPlace start;
    int size;
  };
  const CursorPlace edge = start_on(shift > 0 ? bottom : 1);
  // A line feed counts as one byte and a reverse index as two: five rows up cost 5 bytes plus the
  // move, five rows down 10 plus the move. The later ways replace this one only when strictly
  // smaller.
  Option best{Way::kSingleSteps, edge,
              CursorMoveSize(state_.cursor, edge, Rules()) + (shift > 0 ? count : 2 * count)};
  if (shift > 0 ? traits_.scroll_up : traits_.scroll_down) {
    const int size = sequences::CsiCountSize(count);
    if (size < best.size) best = {Way::kScroll, state_.cursor, size};
  }
  if (shift > 0 ? traits_.delete_lines : traits_.insert_lines) {
    const CursorPlace top = start_on(1);
    const int size = CursorMoveSize(state_.cursor, top, Rules()) + sequences::CsiCountSize(count);
    if (size < best.size) best = {Way::kLines, top, size};
  }
  switch (best.way) {
    case Way::kSingleSteps:
      MoveTo(best.start);
      if (shift > 0) {
        out_.append(static_cast<std::size_t>(count), sequences::kLineFeed);
        // Line feeds on the region's bottom row scroll it and leave the cursor's row alone. The
        // column stays certain only in column 1, or where the terminal keeps it.
        if (best.start.column != 1 && !traits_.line_feed_keeps_column) state_.cursor.column = 0;
      } else {
        for (int i = 0; i < count; ++i) out_ += sequences::kReverseIndex;
      }
      break;
    case Way::kScroll:  // the cursor stays where it is
      sequences::AppendCsiCount(out_, count, shift > 0 ? sequences::kScrollUp
                                                       : sequences::kScrollDown);
      break;
    case Way::kLines:
      MoveTo(best.start);
      sequences::AppendCsiCount(out_, count, shift > 0 ? sequences::kDeleteLines
                                                       : sequences::kInsertLines);
      state_.cursor.column = 0;  // terminals differ on whether these return the carriage
      break;
  }
  state_.picture.Scroll(1, bottom, shift, ScrolledInBlank());
}

void FramePainter::ShiftByLines(int bottom, int shift) {
  const int count = shift > 0 ? shift : -shift;
  // Without a region, each deletion or insertion also moves the rows below `bottom`, and the
  // second one puts them back. With bottom 23 and shift 2, deleting two lines at row 1 brings row
  // 24 up to 22, and inserting two at row 22 returns it to 24. Inserting first would push the
  // lowest rows off the screen.
  const int edge = bottom - count + 1;  // the first of the rows that come in, or go out
  const auto lines = [&](int row, char final) {
    MoveTo({row, 1});
    sequences::AppendCsiCount(out_, count, final);
    state_.cursor.column = 0;  // terminals differ on whether these return the carriage
  };
  if (shift > 0) {
    lines(1, sequences::kDeleteLines);
    lines(edge, sequences::kInsertLines);
  } else {
    lines(edge, sequences::kDeleteLines);
    lines(1, sequences::kInsertLines);
  }
  state_.picture.Scroll(1, bottom, shift, ScrolledInBlank());
}

std::optional<Cell> FramePainter::ScrolledInBlank() const {
  // Without a result the incoming rows are recorded as unknown, so the next paint of them writes
  // their cells whatever the frame holds.
  if (!ErasesGiveTheBlanksWanted(traits_) || !state_.pen) return std::nullopt;
  return BlankIn(*state_.pen);
}

void FramePainter::PaintChanges(const Frame& frame, Extent visible, const std::vector<int>& rows,
                                std::vector<int>& painted) {
  const auto paint = [&](int row) {
    if (state_.picture.ShowsStamped(row, frame.row_stamps.Of(row))) return;  // as shown
    if (PaintRow(frame, row, visible.columns)) painted.push_back(row);
  };
  if (rows.empty()) {
    for (int row = 1; row <= visible.rows; ++row) paint(row);
  } else {
    for (const int row : rows) paint(row);
  }
}

bool FramePainter::PaintRow(const Frame& frame, int row, int columns) {
  // Most rows of most frames are as shown: those cost a comparison of memory, not a look
  // at each cell, so that a key costs about the same on any size of screen.
  TerminalPicture::RowMark mark{frame.row_stamps.Of(row), std::nullopt};
  if (frame.row_stamps.kept()) mark.tail = frame.row_stamps.TailOf(row);
  // Past the blank ends of both, in the same colours, the row is as shown: the cost of a row
  // is that of what was written on it, not of its width.
  int compared = columns;
  if (const std::optional<BlankTail> shown = state_.picture.TailOf(row);
      shown && mark.tail && shown->attribute == mark.tail->attribute) {
    // On 80 columns, a picture blank from column 11 and a frame blank from column 21 leave columns
    // 1..20 to compare.
    compared = std::min(columns, std::max(shown->from, mark.tail->from) - 1);
  }
  const Cell* cells = &frame.At(row, 1);
  if (state_.picture.RowShows(row, cells, compared)) {
    state_.picture.Mark(row, mark);
    return false;
  }
  bool painted = false;
  for (int column = 1; column <= compared;) {
    if (Shows(frame, row, column)) {
      ++column;
      continue;
    }
    painted = true;
    if (const int erased = EraseFrom(frame, row, column, columns, compared); erased > 0) {
      column += erased;
      continue;
    }
    MoveToCell(frame, row, column);
    Write(frame.At(row, column), row, column);
    ++column;
  }
  // Must follow the loop: each Set clears the row's mark, and Settle puts the new one in place.
  state_.picture.Settle(row, cells, compared, mark);
  return painted;
}

void FramePainter::MoveToCell(const Frame& frame, int row, int column) {
  int best_size = CursorMoveSize(state_.cursor, {row, column}, Rules());
  int start = column;
  if (best_size > 0 && state_.pen) {
    int rewrite_size = 0;
    // Walks left over cells that already show in the current pen, adding up their bytes, and stops
    // once those alone reach the best cost. If a move costs 4 bytes and the cursor is two one-byte
    // cells to the left, rewriting both costs 2.
    for (int from = column - 1; from >= 1; --from) {
      const Cell& cell = frame.At(row, from);
      if (!Shows(frame, row, from) || PenFor(cell) != *state_.pen) break;
      rewrite_size += static_cast<int>(glyphs_.BytesOf(cell.glyph).size());
      if (rewrite_size >= best_size) break;
      const int size = CursorMoveSize(state_.cursor, {row, from}, Rules()) + rewrite_size;
      if (size < best_size) {
        best_size = size;
        start = from;
      }
    }
  }
  MoveTo({row, start});
  for (int c = start; c < column; ++c) out_ += glyphs_.BytesOf(frame.At(row, c).glyph);
  state_.cursor.column = column;
}

int FramePainter::EraseFrom(const Frame& frame, int row, int column, int columns,
                            int compared) {
  if (!ErasesGiveTheBlanksWanted(traits_)) return 0;
  const Cell& first = frame.At(row, column);
  if (!glyphs_.IsBlank(first.glyph)) return 0;
  int span_end = column;
  int last_changed = column;
  const auto continues_run = [&](const Cell& cell) {
    return glyphs_.IsBlank(cell.glyph) &&
           BackgroundOf(cell.attribute) == BackgroundOf(first.attribute);
  };
  for (int c = column; c <= compared && continues_run(frame.At(row, c)); ++c) {
    span_end = c;
    if (!Shows(frame, row, c)) last_changed = c;
  }
  // The cells past `compared` are one blank, as shown: the run takes all of them or none.
  if (span_end == compared && compared < columns && continues_run(frame.At(row, compared + 1))) {
    span_end = columns;
  }
  // Counts only to the last cell that differs, so blanks already shown at the end of the run do
  // not make an erase look worthwhile.
  const int length = last_changed - column + 1;
  if (traits_.erase_line && span_end == columns && length >= kShortestErasedTail) {
    MoveToCell(frame, row, column);
    // The erase fills with the current background where the terminal has colours, so the pen must
    // be set before it is sent.
    ChangePen(PenFor(first));
    out_ += sequences::kEraseToLineEnd;
    for (int c = column; c <= compared; ++c) state_.picture.Set(row, c, frame.At(row, c));
    // Passes `compared`, which ends the caller's loop: from column 15 of 80 it returns 66.
    return columns - column + 1;
  }
  if (traits_.erase_characters &&
      length > sequences::CsiCountSize(length) + kExtraMoveAfterErase) {
    MoveToCell(frame, row, column);
    ChangePen(PenFor(first));
    sequences::AppendCsiCount(out_, length, sequences::kEraseCharacters);
    for (int c = column; c <= last_changed; ++c) state_.picture.Set(row, c, frame.At(row, c));
    return length;
  }
  return 0;
}

void FramePainter::Write(const Cell& cell, int row, int column) {
  ChangePen(PenFor(cell));
  out_ += glyphs_.BytesOf(cell.glyph);
  state_.picture.Set(row, column, cell);
  // After the last column terminals disagree on where the cursor is; find it again by a
  // move that does not depend on it.
  state_.cursor.column = column < terminal_columns_ ? column + 1 : 0;
}

Pen FramePainter::PenFor(const Cell& cell) const {
  const auto background = static_cast<std::uint8_t>(BackgroundOf(cell.attribute));
  // With a pen of 7 on 0, a blank cell of 14 on 0 gets 7 on 0, and no colour change is sent.
  if (glyphs_.IsBlank(cell.glyph) && state_.pen) return {state_.pen->foreground, background};
  return {static_cast<std::uint8_t>(ForegroundOf(cell.attribute)), background};
}

}  // namespace grixzarn
