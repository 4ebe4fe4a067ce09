/*
 * Turns frames into the bytes that bring a terminal from its last known picture to the new one.
 * state_ records what the terminal shows and where its cursor, colours and scroll region stand,
 * and the drawing steps update it together with the bytes they append, so the output has to reach
 * the terminal in order. Present restores the modes, paints the changed cells and places the
 * cursor last. EnterSession and Invalidate drop that knowledge, which makes the next Present send
 * more.
 */
#include "console/presenter.h"

#include <algorithm>
#include <array>

#include "console/presenter_sequences.h"

namespace grixzarn {

namespace {

// The background most blank cells of the frame show: the one worth erasing the screen to.
std::uint8_t CommonBlankBackground(const Frame& frame, Extent visible, const GlyphTable& glyphs) {
  std::array<int, 16> counts{};
  for (int row = 1; row <= visible.rows; ++row) {
    for (int column = 1; column <= visible.columns; ++column) {
      const Cell& cell = frame.At(row, column);
      if (glyphs.IsBlank(cell.glyph)) ++counts[static_cast<std::size_t>(BackgroundOf(cell.attribute))];
    }
  }
  // With equal counts the lowest background wins, and a frame without blanks gives 0.
  return static_cast<std::uint8_t>(std::max_element(counts.begin(), counts.end()) - counts.begin());
}

}  // namespace

Presenter::Presenter(TerminalTraits traits) : traits_(traits), glyphs_(traits.charset) {}

std::string Presenter::EnterSession(int columns, int rows) {
  std::string out;
  state_ = TerminalState{};
  state_.picture.Reset(columns, rows);
  // A 25-row frame gets the region 1..24, so its last row stays put when the region scrolls.
  if (const int bottom = RegionBottomFor(rows); bottom != 0) {
    sequences::AppendScrollRegion(out, 1, bottom);
    state_.region_bottom = bottom;
  }
  out += sequences::kAutowrapOff;
  out += sequences::kCursorHidden;
  modes_known_ = true;
  cursor_visible_ = false;
  cursor_shape_.reset();
  return out;
}

void Presenter::Present(const Frame& frame, std::string& out) {
  // A new frame size makes the old picture useless: its cells become unknown and are painted
  // again.
  if (!state_.picture.HasSize(frame.columns, frame.rows)) {
    state_.picture.Reset(frame.columns, frame.rows);
  }
  const Extent visible = VisibleExtent(frame);
  // Goes before any drawing, because setting the region moves the cursor.
  RestoreModes(frame, out);
  // Hidden before drawing, so it does not flicker along; shown only once it is in place.
  if (!frame.cursor_visible) SetCursorVisible(false, out);
  PaintCells(frame, visible, out);
  ShowCursor(frame, visible, out);
}

void Presenter::Invalidate(int terminal_columns, int terminal_rows) {
  // At least 1 each way, so that the clamps to the visible part have a valid upper bound.
  terminal_ = Extent{std::max(1, terminal_columns), std::max(1, terminal_rows)};
  state_ = TerminalState{};
  modes_known_ = false;
  cursor_visible_.reset();
  cursor_shape_.reset();
}

std::string Presenter::LeaveSession(const Frame& last) {
  std::string out = sequences::kResetAttributes;
  // Sent before the cursor position below, since giving the region back homes the cursor.
  out += sequences::kWholeScreenRegion;
  out += sequences::kAutowrapOn;
  switch (traits_.cursor_style) {
    case CursorStyleControl::kNone: break;
    case CursorStyleControl::kDecscusr: sequences::AppendDecCursorStyle(out, 0); break;
    case CursorStyleControl::kLinuxConsole: sequences::AppendLinuxCursorSize(out, 0); break;
  }
  const Extent visible = VisibleExtent(last);
  // A cursor outside the visible part goes to its nearest edge: row 25 becomes row 20 where 20
  // rows are visible.
  sequences::AppendCursorPosition(out, std::clamp(last.cursor_row, 1, visible.rows),
                                  std::clamp(last.cursor_column, 1, visible.columns));
  out += sequences::kCursorShown;
  state_ = TerminalState{};
  modes_known_ = false;
  cursor_visible_ = true;
  cursor_shape_.reset();
  return out;
}

// Until Invalidate has given a terminal size, the whole frame counts as visible. An 80x25 frame on
// a 100x20 terminal shows 80x20.
Extent Presenter::VisibleExtent(const Frame& frame) const {
  if (!terminal_) return {frame.columns, frame.rows};
  return {std::min(frame.columns, terminal_->columns), std::min(frame.rows, terminal_->rows)};
}

// Returns 0 for no region: with fewer than 3 rows, or when the terminal is known to be shorter
// than the frame.
int Presenter::RegionBottomFor(int rows) const {
  const bool fits = !terminal_ || terminal_->rows >= rows;
  return rows >= 3 && fits ? rows - 1 : 0;
}

void Presenter::RestoreModes(const Frame& frame, std::string& out) {
  if (!modes_known_) {
    out += sequences::kAutowrapOff;
    modes_known_ = true;
  }
  const int bottom = RegionBottomFor(frame.rows);
  if (bottom != 0 && state_.region_bottom != bottom) {
    sequences::AppendScrollRegion(out, 1, bottom);
    state_.cursor = {};  // DECSTBM homes the cursor, on some terminals to the region's origin
  }
  state_.region_bottom = bottom;
}

// Draws into separate strings and copies of state_, so the attempt that loses leaves no trace.
// Only the state belonging to the bytes sent is kept.
void Presenter::PaintCells(const Frame& frame, Extent visible, std::string& out) {
  // The terminal's own width, not the visible one: the cursor's place becomes uncertain after the
  // terminal's last column, not the frame's.
  const int terminal_columns = terminal_ ? terminal_->columns : frame.columns;
  std::string plain;
  TerminalState plain_state = state_;
  FramePainter(glyphs_, traits_.back_colour_erase, terminal_columns, plain_state, plain)
      .PaintChanges(frame, visible);

  // Where erasing fills with the background, a screen mostly of blanks may be cheaper
  // erased whole and then drawn.
  if (traits_.back_colour_erase) {
    std::string erased;
    TerminalState erased_state = state_;
    FramePainter painter(glyphs_, true, terminal_columns, erased_state, erased);
    const auto foreground = erased_state.pen ? erased_state.pen->foreground
                                             : static_cast<std::uint8_t>(ForegroundOf(frame.At(1, 1).attribute));
    // The erase fills with the pen's background, so the pen has to be set first. Keeping a known
    // foreground avoids a needless colour change.
    painter.ChangePen({foreground, CommonBlankBackground(frame, visible, glyphs_)});
    painter.EraseDisplay(visible);
    painter.PaintChanges(frame, visible);
    if (erased.size() < plain.size()) {
      out += erased;
      state_ = std::move(erased_state);
      return;
    }
  }
  out += plain;
  state_ = std::move(plain_state);
}

void Presenter::ShowCursor(const Frame& frame, Extent visible, std::string& out) {
  const CursorPlace place{std::clamp(frame.cursor_row, 1, visible.rows),
                          std::clamp(frame.cursor_column, 1, visible.columns)};
  const int terminal_columns = terminal_ ? terminal_->columns : frame.columns;
  // Works on state_ and out directly, as there is no alternative to compare. A hidden cursor is
  // moved too.
  FramePainter(glyphs_, traits_.back_colour_erase, terminal_columns, state_, out).MoveTo(place);
  if (!frame.cursor_visible) return;
  // An empty cursor_shape_ differs from both shapes, so the first visible cursor after a reset
  // sends its shape.
  if (traits_.cursor_style != CursorStyleControl::kNone && cursor_shape_ != frame.cursor_shape) {
    const bool block = frame.cursor_shape == CursorShape::kBlock;
    if (traits_.cursor_style == CursorStyleControl::kDecscusr) {
      sequences::AppendDecCursorStyle(out, block ? 1 : 3);
    } else {
      sequences::AppendLinuxCursorSize(out, block ? 4 : 2);
    }
    cursor_shape_ = frame.cursor_shape;
  }
  SetCursorVisible(true, out);
}

void Presenter::SetCursorVisible(bool visible, std::string& out) {
  // Empty means unknown and equals neither value, so after Invalidate the sequence is sent
  // whichever state is wanted.
  if (cursor_visible_ == visible) return;
  out += visible ? sequences::kCursorShown : sequences::kCursorHidden;
  cursor_visible_ = visible;
}

}  // namespace grixzarn
