#pragma once
// The drawing steps of the presenter: cursor moves, colour changes, erasing and cell writes,
// each keeping the presenter's knowledge of the terminal (what it shows, where its cursor is,
// its colours) in step with the bytes it sends.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "console/presenter/glyphs.h"
#include "console/presenter/sequences.h"
#include "console/screen_frame.h"
#include "console/terminal_traits.h"

namespace grixzarn {

// What the terminal shows, as far as the presenter knows it.
class TerminalPicture {
 public:
  // A picture of columns x rows cells, none of them known.
  void Reset(int columns, int rows);
  bool HasSize(int columns, int rows) const { return columns == columns_ && rows == rows_; }

  bool Known(int row, int column) const { return known_[Index(row, column)] != 0; }
  const Cell& At(int row, int column) const { return cells_[Index(row, column)]; }
  void Set(int row, int column, const Cell& cell) {
    const std::size_t at = Index(row, column);
    if (journaling_) journal_.push_back({at, cells_[at], known_[at]});
    cells_[at] = cell;
    known_[at] = 1;
    Mark(row, {});
  }
  // While on, every cell and row stamp changed keeps what it held, for Rollback: a way of
  // drawing is worked out on the picture itself rather than a copy of it (a whole screen's
  // worth). Scroll and Reset are not journaled.
  void Journal(bool on) {
    journaling_ = on;
    journal_.clear();
    mark_journal_.clear();
  }
  // Puts back every cell changed since the journal began, and ends it.
  void Rollback();

  // Whether `row` shows exactly the `count` cells from `cells` on, every one of them known:
  // a row nothing changed on, told by comparing memory rather than cell by cell.
  bool RowShows(int row, const Cell* cells, int count) const;
  // What the presenter knows of a row as a whole: the frame's row it shows (by its stamp),
  // and where it is blank to its end. Both hold until a cell of the row is set or it scrolls.
  struct RowMark {
    RowStamp stamp;
    std::optional<BlankTail> tail;
    friend bool operator==(const RowMark&, const RowMark&) = default;
  };
  // The row shows those cells, some only as look-alikes (a blank in another foreground):
  // they are taken as they are in the frame, so that RowShows knows the row next time. A
  // row with a cell not known is left as it is; otherwise it is marked as well, the cells
  // past `count` being as shown already.
  void Settle(int row, const Cell* cells, int count, const RowMark& mark);
  // Whether the row shows the frame's row of `stamp` (one of a screen that keeps them): then
  // the row's cells need no look at all.
  bool ShowsStamped(int row, RowStamp stamp) const {
    return stamp.screen != 0 && marks_[static_cast<std::size_t>(row - 1)].stamp == stamp;
  }
  std::optional<BlankTail> TailOf(int row) const {
    return marks_[static_cast<std::size_t>(row - 1)].tail;
  }
  // The row was found to show the frame's row the mark tells of.
  void Mark(int row, const RowMark& mark) {
    RowMark& held = marks_[static_cast<std::size_t>(row - 1)];
    if (held == mark) return;
    if (journaling_) mark_journal_.push_back({row, held});
    held = mark;
  }

  // Rows top..bottom move up by `shift` rows (down when negative), as the terminal scrolls its
  // region; the rows that come in hold `blank`, or are unknown without one.
  void Scroll(int top, int bottom, int shift, const std::optional<Cell>& blank);

 private:
  std::size_t Index(int row, int column) const {
    return static_cast<std::size_t>(row - 1) * static_cast<std::size_t>(columns_) +
           static_cast<std::size_t>(column - 1);
  }

  struct Change {
    std::size_t at;
    Cell cell;
    std::uint8_t known;
  };
  struct MarkChange {
    int row;
    RowMark mark;
  };

  int columns_ = 0;
  int rows_ = 0;
  std::vector<Cell> cells_;
  std::vector<std::uint8_t> known_;
  std::vector<RowMark> marks_;
  bool journaling_ = false;
  std::vector<Change> journal_;
  std::vector<MarkChange> mark_journal_;
};

// What the presenter knows of the terminal besides the cursor's visibility and shape.
struct TerminalState {
  TerminalPicture picture;
  CursorPlace cursor;
  std::optional<Pen> pen;
  // The bottom row of the scroll region, which starts at row 1: the terminal's last row
  // while none is set, as at the start of a session; 0 when unknown.
  int region_bottom = 0;
};

// Whether an erase (EL, ECH, ED) or a shift of the window leaves the blank the frame wants:
// with bce in the current background, and without colours the terminal's own blank, which
// is the only one there is.
bool ErasesGiveTheBlanksWanted(const TerminalTraits& traits);

// The part of the frame the terminal has room for.
struct Extent {
  int columns = 0;
  int rows = 0;
};

class FramePainter {
 public:
  FramePainter(const GlyphTable& glyphs, const TerminalTraits& traits, int terminal_columns,
               TerminalState& state, std::string& out)
      : glyphs_(glyphs),
        traits_(traits),
        terminal_columns_(terminal_columns),
        state_(state),
        out_(out) {}

  void MoveTo(CursorPlace to);
  // Brings the cursor to a cell by the cheapest of a move and a move to a cell a little
  // before it followed by writing again the cells in between, where they show in the
  // current colours.
  void MoveToCell(const Frame& frame, int row, int column);
  void ChangePen(const Pen& pen);
  // Blanks the whole screen in the pen's background (ED, where ErasesGiveTheBlanksWanted).
  void EraseDisplay(Extent visible);
  // Scrolls rows 1..region_bottom up by `shift` rows (down when negative) the cheapest way
  // the terminal has, the move to where it must start included: line feeds on the region's
  // bottom row or reverse indexes on its top row; SU or SD from anywhere; DL or IL on its
  // top row.
  void ScrollRegion(int shift);
  // Shifts rows 1..bottom up by `shift` rows (down when negative) on a terminal without a
  // scroll region, leaving the rows below in place: DL at the top and IL where the blank
  // rows come in (up), or DL where the rows go out and IL at the top (down).
  void ShiftByLines(int bottom, int shift);
  // Writes every visible cell whose picture differs from the frame, row by row from the top,
  // or only on `rows` in their order where given. Appends the rows that needed painting to
  // `painted`.
  void PaintChanges(const Frame& frame, Extent visible, const std::vector<int>& rows,
                    std::vector<int>& painted);

 private:
  // False when the row needed nothing.
  bool PaintRow(const Frame& frame, int row, int columns);
  // Erases from a changed blank cell to the end of the row (EL), or along a run of blank
  // cells (ECH), when that beats writing spaces. Returns the columns dealt with, 0 for none.
  // Past `compared` the row is as shown, blank in one attribute to its end.
  int EraseFrom(const Frame& frame, int row, int column, int columns, int compared);
  void Write(const Cell& cell, int row, int column);
  bool Shows(const Frame& frame, int row, int column) const {
    return state_.picture.Known(row, column) &&
           glyphs_.LookAlike(state_.picture.At(row, column), frame.At(row, column));
  }
  // The pen that shows a cell with the fewest changes: a blank keeps the foreground.
  Pen PenFor(const Cell& cell) const;
  MoveRules Rules() const {
    return {state_.region_bottom, traits_.line_feed_keeps_column, traits_.column_address};
  }
  // The blank that rows scrolled in hold, where the terminal tells it.
  std::optional<Cell> ScrolledInBlank() const;

  const GlyphTable& glyphs_;
  const TerminalTraits& traits_;
  int terminal_columns_;
  TerminalState& state_;
  std::string& out_;
};

}  // namespace grixzarn
