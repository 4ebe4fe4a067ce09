#include "console/presenter/presenter.h"

#include <algorithm>
#include <array>

#include "console/presenter/scroll.h"
#include "console/presenter/sequences.h"

namespace grixzarn {

namespace {

// Painting the cursor's row first is tried for frames that change at most this many rows.
constexpr std::size_t kRowsForCursorRowFirst = 4;
// How many shifts of the window are tried, the best matching first.
constexpr int kShiftsTried = 2;
// The fewest bytes erasing the screen costs (ED 0 from home).
constexpr int kShortestScreenErase = 3;

// The background most blank cells of rows first..last show: the one worth erasing to.
std::uint8_t CommonBlankBackground(const Frame& frame, int first_row, int last_row, int columns,
                                   const GlyphTable& glyphs) {
  std::array<int, 16> counts{};
  for (int row = first_row; row <= last_row; ++row) {
    for (int column = 1; column <= columns; ++column) {
      const Cell& cell = frame.At(row, column);
      if (glyphs.IsBlank(cell.glyph)) {
        ++counts[static_cast<std::size_t>(BackgroundOf(cell.attribute))];
      }
    }
  }
  return static_cast<std::uint8_t>(std::max_element(counts.begin(), counts.end()) - counts.begin());
}

int GlyphCount(const Frame& frame, Extent visible, const GlyphTable& glyphs) {
  int count = 0;
  for (int row = 1; row <= visible.rows; ++row) {
    for (int column = 1; column <= visible.columns; ++column) {
      if (!glyphs.IsBlank(frame.At(row, column).glyph)) ++count;
    }
  }
  return count;
}

}  // namespace

Presenter::Presenter(TerminalTraits traits) : traits_(traits), glyphs_(traits.charset) {}

std::string Presenter::EnterSession(int columns, int rows) {
  std::string out;
  state_ = TerminalState{};
  state_.picture.Reset(columns, rows);
  // The whole screen scrolls, as a session finds it; the window gets a region of its own
  // when it first shifts.
  state_.region_bottom = TerminalRows(rows);
  if (traits_.autowrap_off) out += sequences::kAutowrapOff;
  if (traits_.cursor_hiding) out += sequences::kCursorHidden;
  out += traits_.keypad_on;
  modes_known_ = true;
  cursor_visible_ = !traits_.cursor_hiding;
  cursor_shape_.reset();
  return out;
}

void Presenter::Present(const Frame& model, std::string& out) {
  const Frame& frame = Shown(model);
  if (!state_.picture.HasSize(frame.columns, frame.rows)) {
    state_.picture.Reset(frame.columns, frame.rows);
  }
  const Extent visible{frame.columns, frame.rows};  // the shown part fits the terminal
  RestoreModes(frame, out);
  // Hidden before drawing, so it does not flicker along; shown only once it is in place.
  if (!frame.cursor_visible) SetCursorVisible(false, out);
  PaintCells(frame, visible, out);
  SetCursorLook(frame, out);
}

void Presenter::Invalidate(int terminal_columns, int terminal_rows) {
  terminal_ = Extent{std::max(1, terminal_columns), std::max(1, terminal_rows)};
  // A resize keeps the colours the terminal was set to; what it shows, where its cursor is
  // and its scroll region are unknown.
  const std::optional<Pen> pen = state_.pen;
  state_ = TerminalState{};
  state_.pen = pen;
  modes_known_ = false;
  cursor_visible_.reset();
  cursor_shape_.reset();
}

std::string Presenter::LeaveSession(const Frame& last) {
  std::string out = LeaveSessionBytes(last);
  state_ = TerminalState{};
  modes_known_ = false;
  cursor_visible_ = true;
  cursor_shape_.reset();
  cursor_shape_changed_ = false;
  return out;
}

std::string Presenter::LeaveSessionBytes(const Frame& last) const {
  std::string out;
  // Without colours the only attributes ever sent are the reset itself.
  if (state_.pen && traits_.colours != ColourDepth::kNone) out += sequences::kResetAttributes;
  const bool region_given_back =
      traits_.scroll_region && state_.region_bottom != TerminalRows(last.rows);
  if (region_given_back) out += sequences::kWholeScreenRegion;
  if (traits_.autowrap_off) out += sequences::kAutowrapOn;
  if (cursor_shape_changed_) AppendCursorShapeGivenBack(out);
  const Viewport viewport = ViewportFor(last).value_or(Viewport{1, 1, last.rows, last.columns});
  const CursorPlace place{
      std::clamp(last.cursor_row - viewport.first_row + 1, 1, viewport.rows),
      std::clamp(last.cursor_column - viewport.first_column + 1, 1, viewport.columns)};
  // Giving the region back homes the cursor; otherwise it may stand there already.
  if (region_given_back || state_.cursor != place) {
    sequences::AppendCursorPosition(out, place.row, place.column);
  }
  if (traits_.cursor_hiding) out += sequences::kCursorShown;
  out += traits_.keypad_off;
  return out;
}

void Presenter::CursorStyleReported(int style) {
  if (!std::exchange(style_report_awaited_, false)) return;
  if (style >= 0 && style <= sequences::kLastDecCursorStyle) reported_cursor_style_ = style;
}

void Presenter::AppendCursorShapeGivenBack(std::string& out) const {
  switch (traits_.cursor_style) {
    case CursorStyleControl::kNone:
      return;
    case CursorStyleControl::kDecscusr:
      if (!traits_.cursor_style_end.empty()) {
        out += traits_.cursor_style_end;
      } else {
        sequences::AppendDecCursorStyle(
            out, reported_cursor_style_.value_or(traits_.cursor_style_default));
      }
      return;
    case CursorStyleControl::kLinuxConsole:
      sequences::AppendLinuxCursorSize(out, 0);
      return;
  }
}

const Frame& Presenter::Shown(const Frame& frame) {
  const std::optional<Viewport> viewport = ViewportFor(frame);
  if (!viewport && traits_.colours == ColourDepth::kSixteen) return frame;
  if (viewport) {
    CopyViewport(frame, *viewport, view_);
  } else {
    view_ = frame;
  }
  // In the colours the terminal can show, so that cells it shows alike compare alike.
  if (traits_.colours != ColourDepth::kSixteen) {
    for (Cell& cell : view_.cells) {
      cell.attribute = ReducedAttribute(cell.attribute, traits_.colours);
    }
  }
  return view_;
}

std::optional<Viewport> Presenter::ViewportFor(const Frame& frame) const {
  if (!terminal_ || (terminal_->columns >= frame.columns && terminal_->rows >= frame.rows)) {
    return std::nullopt;
  }
  return ViewportOf(frame, terminal_->columns, terminal_->rows);
}

int Presenter::RegionBottomFor(int rows) const {
  const bool fits = !terminal_ || terminal_->rows >= rows;
  // Without a region of its own the window still shifts by deleting and inserting lines at
  // its edges (ansi), which leaves the last row where it is.
  const bool shifts = traits_.scroll_region || (traits_.insert_lines && traits_.delete_lines);
  return shifts && rows >= 3 && fits ? rows - 1 : 0;
}

void Presenter::RestoreModes(const Frame& frame, std::string& out) {
  if (!modes_known_) {
    if (traits_.autowrap_off) out += sequences::kAutowrapOff;
    modes_known_ = true;
  }
  if (state_.region_bottom == 0) {
    // After a resize the region may be as it was or reset: the whole screen again, which
    // makes relative moves safe once more.
    const int rows = TerminalRows(frame.rows);
    if (traits_.scroll_region && rows >= 2) {  // a region has two rows at least
      out += sequences::kWholeScreenRegion;
      state_.cursor = {1, 1};  // DECSTBM homes the cursor
    }
    state_.region_bottom = rows;
  }
}

int Presenter::TerminalRows(int frame_rows) const {
  return terminal_ ? terminal_->rows : frame_rows;
}

Presenter::Attempt Presenter::Try(const Frame& frame, Extent visible,
                                  const Preparation& preparation) const {
  Attempt attempt{{}, state_};
  Draw(frame, visible, preparation, attempt.state, attempt.bytes, attempt.rows_painted);
  return attempt;
}

void Presenter::Draw(const Frame& frame, Extent visible, const Preparation& preparation,
                     TerminalState& state, std::string& bytes,
                     std::vector<int>& rows_painted) const {
  const int terminal_columns = terminal_ ? terminal_->columns : frame.columns;
  FramePainter painter(glyphs_, traits_, terminal_columns, state, bytes);
  if (preparation.erase_display) {
    const auto foreground = state.pen
                                ? state.pen->foreground
                                : static_cast<std::uint8_t>(ForegroundOf(frame.At(1, 1).attribute));
    painter.ChangePen(
        {foreground, CommonBlankBackground(frame, 1, visible.rows, visible.columns, glyphs_)});
    painter.EraseDisplay(visible);
  }
  if (preparation.shift != 0) {
    const int window = RegionBottomFor(frame.rows);
    if (traits_.scroll_region && state.region_bottom != window) {
      sequences::AppendScrollRegion(bytes, 1, window);
      state.region_bottom = window;
      state.cursor = {1, 1};  // DECSTBM homes it, to row 1 with or without DECOM
    }
    if (preparation.scroll_background && state.pen) {
      painter.ChangePen({state.pen->foreground, *preparation.scroll_background});
    }
    if (traits_.scroll_region) {
      painter.ScrollRegion(preparation.shift);
    } else {
      painter.ShiftByLines(window, preparation.shift);
    }
  }
  painter.PaintChanges(frame, visible, preparation.rows, rows_painted);
  // A hidden cursor stays wherever painting left it: nobody sees it, and the place is sent
  // once it shows again, or when the session ends. One that cannot be hidden stays where the
  // model has it.
  if (frame.cursor_visible || !traits_.cursor_hiding) {
    painter.MoveToCell(frame, std::clamp(frame.cursor_row, 1, visible.rows),
                       std::clamp(frame.cursor_column, 1, visible.columns));
  }
}

void Presenter::PaintCells(const Frame& frame, Extent visible, std::string& out) {
  // The cells as they stand, worked out on the state itself with the picture's changes
  // journaled: most frames need no other way, and a copy of the picture of a large screen
  // would cost far more than the few cells a key changes.
  const CursorPlace cursor_before = state_.cursor;
  const std::optional<Pen> pen_before = state_.pen;
  const int region_before = state_.region_bottom;
  Attempt best{{}, {}};
  state_.picture.Journal(true);
  Draw(frame, visible, {}, state_, best.bytes, best.rows_painted);
  const std::vector<int>& painted = best.rows_painted;
  const auto cursor_row = std::find(painted.begin(), painted.end(), cursor_before.row);
  const bool cursor_row_first = painted.size() <= kRowsForCursorRowFirst &&
                                cursor_row != painted.end() && cursor_row != painted.begin();
  const int window = RegionBottomFor(frame.rows);
  const bool shifts = window != 0 && static_cast<int>(best.bytes.size()) > visible.columns;
  const bool erases = ErasesGiveTheBlanksWanted(traits_) && traits_.erase_display &&
                      GlyphCount(frame, visible, glyphs_) + kShortestScreenErase <
                          static_cast<int>(best.bytes.size());
  if (best.bytes.empty() || (!cursor_row_first && !shifts && !erases)) {
    state_.picture.Journal(false);
    out += best.bytes;
    return;
  }
  // Other ways are worth trying: each on a copy of the state as it was.
  state_.picture.Rollback();
  state_.cursor = cursor_before;
  state_.pen = pen_before;
  state_.region_bottom = region_before;
  best = Try(frame, visible, {});
  const auto keep_cheaper = [&best](Attempt attempt) {
    if (attempt.bytes.size() < best.bytes.size()) best = std::move(attempt);
  };
  // Where the cursor already is, changes cost no move to reach: the prompt row blanked where
  // the typing ended, say, before the menu's value is written above it. Worth trying where
  // the cursor's row was painted after others, and few rows were: it saves one move at most.
  if (const auto at = std::find(painted.begin(), painted.end(), state_.cursor.row);
      painted.size() <= kRowsForCursorRowFirst && at != painted.end() && at != painted.begin()) {
    std::vector<int> rows{*at};
    for (const int row : painted) {
      if (row != *at) rows.push_back(row);
    }
    keep_cheaper(Try(frame, visible, {false, 0, std::nullopt, std::move(rows)}));
  }
  // Scrolling pays only where rows changed: more bytes than a row has cells.
  if (window != 0 && static_cast<int>(best.bytes.size()) > visible.columns) {
    for (const int shift :
         ShiftsWorthTrying(state_.picture, frame, glyphs_, window, visible.columns, kShiftsTried)) {
      keep_cheaper(Try(frame, visible, {false, shift, std::nullopt}));
      if (traits_.back_colour_erase && state_.pen) {
        // Rows scrolled in are blank in the current background: worth choosing it.
        const std::uint8_t background =
            shift > 0
                ? CommonBlankBackground(frame, window - shift + 1, window, visible.columns, glyphs_)
                : CommonBlankBackground(frame, 1, -shift, visible.columns, glyphs_);
        if (background != state_.pen->background) {
          keep_cheaper(Try(frame, visible, {false, shift, background}));
        }
      }
    }
  }
  // A screen that changes mostly to blanks may be cheaper erased whole and then drawn; not
  // when the erase and writing its glyphs alone, one byte each at least, would cost more.
  if (ErasesGiveTheBlanksWanted(traits_) && traits_.erase_display &&
      GlyphCount(frame, visible, glyphs_) + kShortestScreenErase <
          static_cast<int>(best.bytes.size())) {
    keep_cheaper(Try(frame, visible, {true, 0, std::nullopt}));
  }
  out += best.bytes;
  state_ = std::move(best.state);
}

void Presenter::SetCursorLook(const Frame& frame, std::string& out) {
  if (!frame.cursor_visible) return;
  if (traits_.cursor_style != CursorStyleControl::kNone && cursor_shape_ != frame.cursor_shape) {
    const bool block = frame.cursor_shape == CursorShape::kBlock;
    if (traits_.cursor_style == CursorStyleControl::kDecscusr) {
      // Asked only now that it is needed, and of the shape the terminal still has: the
      // terminal answers what it was asked before it takes the shape that follows.
      if (!cursor_shape_changed_ && traits_.cursor_style_asked) {
        out += sequences::kRequestCursorStyle;
        question_asked_ = true;
        style_report_awaited_ = true;
      }
      sequences::AppendDecCursorStyle(out, block ? 1 : 3);
    } else {
      sequences::AppendLinuxCursorSize(out, block ? 4 : 2);
    }
    cursor_shape_ = frame.cursor_shape;
    cursor_shape_changed_ = true;
  }
  SetCursorVisible(true, out);
}

void Presenter::SetCursorVisible(bool visible, std::string& out) {
  if (!traits_.cursor_hiding || cursor_visible_ == visible) return;
  out += visible ? sequences::kCursorShown : sequences::kCursorHidden;
  cursor_visible_ = visible;
}

}  // namespace grixzarn
