/*
 * Brings the terminal from the picture it shows to a new frame in few bytes. Each row is walked
 * from the left: cells already shown are skipped, runs of blanks may be erased, and the rest are
 * written one by one once cursor and pen are in place. Bytes are appended to out_ while state_
 * records the cursor, pen and cells they lead to, and later choices depend on the two staying in
 * step.
 */
#include "console/presenter_painter.h"

#include "console/presenter_sequences.h"

namespace grixzarn {

namespace {

Cell BlankIn(const Pen& pen) { return {0x20, MakeAttribute(pen.foreground, pen.background)}; }

// ECH leaves the cursor where it was, so the next move starts further back; a run shorter
// than the erase and about one extra move is cheaper written as spaces.
constexpr int kExtraMoveAfterErase = 3;
// EL costs three bytes; the cells it saves writing must be at least as many.
constexpr int kShortestErasedTail = 3;

}  // namespace

void FramePainter::MoveTo(CursorPlace to) {
  AppendCursorMove(state_.cursor, to, Rules(), out_);
  state_.cursor = to;
}

void FramePainter::ChangePen(const Pen& pen) {
  AppendPenChange(state_.pen, pen, out_);
  state_.pen = pen;
}

void FramePainter::EraseDisplay(Extent visible) {
  out_ += sequences::kEraseDisplay;
  // The pen has to be known before this call, as its colours fill the recorded picture.
  const Cell blank = BlankIn(*state_.pen);
  for (int row = 1; row <= visible.rows; ++row) {
    for (int column = 1; column <= visible.columns; ++column) state_.picture.Set(row, column, blank);
  }
}

// A positive shift moves the rows up by line feeds on the region's bottom row, a negative one
// moves them down by reverse indexes on row 1. The cursor must be on that edge row first, since
// elsewhere the same bytes would only move it.
void FramePainter::ScrollRegion(int shift) {
  const int bottom = state_.region_bottom;
  const int column = state_.cursor.column != 0 ? state_.cursor.column : 1;
  if (shift > 0) {
    MoveTo({bottom, column});
    out_.append(static_cast<std::size_t>(shift), sequences::kLineFeed);
    if (column != 1) state_.cursor.column = 0;
  } else {
    MoveTo({1, column});
    for (int i = 0; i < -shift; ++i) out_ += sequences::kReverseIndex;
  }
  // Rows scrolled in take the current background only where erasing does.
  std::optional<Cell> blank;
  if (back_colour_erase_ && state_.pen) blank = BlankIn(*state_.pen);
  state_.picture.Scroll(1, bottom, shift, blank);
}

void FramePainter::PaintChanges(const Frame& frame, Extent visible) {
  for (int row = 1; row <= visible.rows; ++row) PaintRow(frame, row, visible.columns);
}

void FramePainter::PaintRow(const Frame& frame, int row, int columns) {
  for (int column = 1; column <= columns;) {
    if (Shows(frame, row, column)) {
      ++column;
      continue;
    }
    if (const int erased = EraseFrom(frame, row, column, columns); erased > 0) {
      column += erased;
      continue;
    }
    Reach(frame, row, column);
    Write(frame.At(row, column), row, column);
    ++column;
  }
}

// Sending the glyphs in between again can cost less than a move: against a 4-byte move two
// one-byte glyphs win, and a tie also goes to rewriting. This works only over cells already shown
// that fit the current pen, so the pen for the target cell is set after this call.
void FramePainter::Reach(const Frame& frame, int row, int column) {
  const CursorPlace to{row, column};
  const int move_size = CursorMoveSize(state_.cursor, to, Rules());
  if (move_size == 0) return;
  const CursorPlace at = state_.cursor;
  if (at.row == row && at.column != 0 && at.column < column && state_.pen) {
    int rewrite_size = 0;
    int next = at.column;
    for (; next < column && rewrite_size <= move_size; ++next) {
      const Cell& cell = frame.At(row, next);
      if (!Shows(frame, row, next) || PenFor(cell) != *state_.pen) break;
      rewrite_size += static_cast<int>(glyphs_.BytesOf(cell.glyph).size());
    }
    if (next == column && rewrite_size <= move_size) {
      for (int c = at.column; c < column; ++c) out_ += glyphs_.BytesOf(frame.At(row, c).glyph);
      state_.cursor.column = column;
      return;
    }
  }
  MoveTo(to);
}

// Returns how many columns were dealt with, or 0 when nothing was sent and the caller has to write
// the cell itself.
int FramePainter::EraseFrom(const Frame& frame, int row, int column, int columns) {
  if (!back_colour_erase_) return 0;
  const Cell& first = frame.At(row, column);
  if (!glyphs_.IsBlank(first.glyph)) return 0;
  int span_end = column;
  int last_changed = column;
  for (int c = column; c <= columns; ++c) {
    const Cell& cell = frame.At(row, c);
    if (!glyphs_.IsBlank(cell.glyph) || BackgroundOf(cell.attribute) != BackgroundOf(first.attribute)) {
      break;
    }
    // The span includes blanks already shown; last_changed leaves out those at its end, so they do
    // not count as a saving.
    span_end = c;
    if (!Shows(frame, row, c)) last_changed = c;
  }
  const int length = last_changed - column + 1;
  if (span_end == columns && length >= kShortestErasedTail) {
    Reach(frame, row, column);
    ChangePen(PenFor(first));
    out_ += sequences::kEraseToLineEnd;
    for (int c = column; c <= columns; ++c) state_.picture.Set(row, c, frame.At(row, c));
    return columns - column + 1;
  }
  // Eight cells pass, as 8 exceeds the 4 bytes of CSI 8 X plus 3; seven do not.
  if (length > sequences::CsiCountSize(length) + kExtraMoveAfterErase) {
    Reach(frame, row, column);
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

// A blank shows no foreground, so it keeps the current one: with a pen of 14 on 1, a blank of 7 on
// 1 needs no SGR. The answer therefore changes with state_.pen.
Pen FramePainter::PenFor(const Cell& cell) const {
  const auto background = static_cast<std::uint8_t>(BackgroundOf(cell.attribute));
  if (glyphs_.IsBlank(cell.glyph) && state_.pen) return {state_.pen->foreground, background};
  return {static_cast<std::uint8_t>(ForegroundOf(cell.attribute)), background};
}

}  // namespace grixzarn
