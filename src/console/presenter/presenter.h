#pragma once
// Turns frames of the text screen into the bytes that make a terminal show them, sending
// only what changed since the last frame. No I/O: the caller writes the bytes.

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "console/presenter/glyphs.h"
#include "console/presenter/painter.h"
#include "console/presenter/viewport.h"
#include "console/screen_frame.h"
#include "console/terminal_traits.h"

namespace grixzarn {

class Presenter {
 public:
  explicit Presenter(TerminalTraits traits);

  // Bytes that set the terminal up for a model screen of columns x rows, each where the
  // terminal needs it and has it: autowrap off (DECAWM), cursor hidden (DECTCEM), keypad
  // transmit mode on (smkx). The scroll region (DECSTBM) that keeps the last row still is set
  // only when the window first shifts.
  std::string EnterSession(int columns, int rows);
  // Appends the bytes that turn what the terminal shows into `frame`, in the colours the
  // terminal has (see ReducedAttribute). The first call (and the first after Invalidate)
  // paints every cell (the terminal's content is unknown). Before the first cursor shape a
  // session sends, a terminal to be asked its style (cursor_style_asked) is asked it; the
  // answer is never waited for, it comes as CursorStyleReported.
  void Present(const Frame& frame, std::string& out);
  // The terminal is now terminal_columns x terminal_rows and its content unknown (a resize):
  // the next Present repaints everything. A terminal smaller than the frame shows the part
  // of it that ViewportOf gives.
  void Invalidate(int terminal_columns, int terminal_rows);
  // Bytes that give the terminal back, undoing what the session changed: attributes reset,
  // scroll region and autowrap restored, the cursor shape as the terminal had it where the
  // session changed it (by the entry's Se, else the style the terminal reported, else its
  // default), the cursor put where the frame's cursor is (a cursor one past the last column
  // sits on the last column) and shown, keypad transmit mode off (rmkx).
  std::string LeaveSession(const Frame& last);
  // The bytes LeaveSession would send, leaving the presenter as it is: composed ahead for a
  // crash, which cannot compose them.
  std::string LeaveSessionBytes(const Frame& last) const;
  // The terminal answered that its cursor style is DECSCUSR `style`; styles beyond those
  // DECSCUSR has are ignored. Only the first report after the session asked counts: one
  // that nobody asked for (pasted, forged, repeated) changes nothing.
  void CursorStyleReported(int style);
  // True once after a Present that asked the terminal a question (its cursor style), whose
  // answer is still to come: whoever gives the terminal back must not leave it for the shell.
  bool TakeQuestionAsked() { return std::exchange(question_asked_, false); }

 private:
  // The frame itself, or the part of it a smaller terminal shows in the colours it has
  // (copied into view_).
  const Frame& Shown(const Frame& frame);
  // None when the terminal shows all of the frame.
  std::optional<Viewport> ViewportFor(const Frame& frame) const;
  // The bottom row of the scroll region the frame wants, 0 when the terminal has no room
  // for one that leaves the last row out.
  int RegionBottomFor(int rows) const;
  // The terminal's rows, a frame's where it has not been told its size.
  int TerminalRows(int frame_rows) const;
  // Autowrap off and a known scroll region, when a resize may have changed them.
  void RestoreModes(const Frame& frame, std::string& out);
  // What is done before the changed cells are painted.
  struct Preparation {
    bool erase_display = false;
    int shift = 0;                                  // of the text window, up when positive
    std::optional<std::uint8_t> scroll_background;  // for the rows scrolled in, with bce
    std::vector<int> rows = {};  // the rows to paint, in this order; empty: all, from the top
  };
  // One way of drawing a frame, worked out on a copy of the state.
  struct Attempt {
    std::string bytes;
    TerminalState state;
    std::vector<int> rows_painted = {};  // in the order painted
  };
  Attempt Try(const Frame& frame, Extent visible, const Preparation& preparation) const;
  // Draws by the preparation on `state`, appending to `bytes` and `rows_painted`.
  void Draw(const Frame& frame, Extent visible, const Preparation& preparation,
            TerminalState& state, std::string& bytes, std::vector<int>& rows_painted) const;
  // Paints the frame's cells and places the cursor by the cheapest of the ways tried: as
  // they stand (top to bottom, or the cursor's row first, where it needs no move to reach),
  // after scrolling the window by a shift found in the frame, after erasing the screen.
  void PaintCells(const Frame& frame, Extent visible, std::string& out);
  void SetCursorLook(const Frame& frame, std::string& out);
  void SetCursorVisible(bool visible, std::string& out);
  // The shape the terminal started with: DECSCUSR by the entry's Se, else the style the
  // terminal reported, else its default (0); the Linux console's default size.
  void AppendCursorShapeGivenBack(std::string& out) const;

  TerminalTraits traits_;
  GlyphTable glyphs_;
  std::optional<Extent> terminal_;  // unknown: as large as the frame
  Frame view_;
  TerminalState state_;
  bool modes_known_ = false;
  std::optional<bool> cursor_visible_;
  std::optional<CursorShape> cursor_shape_;
  // A shape was sent since the terminal was last given back: only then is one given back, and
  // the terminal's own style is asked with the first.
  bool cursor_shape_changed_ = false;
  bool question_asked_ = false;
  bool style_report_awaited_ = false;  // asked, and no report read since
  std::optional<int> reported_cursor_style_;
};

}  // namespace grixzarn
