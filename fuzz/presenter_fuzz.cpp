// The presenter given arbitrary sequences of frames, on every kind of terminal and after
// resizes: its output holds only sequences our strict terminal model knows (and is valid
// UTF-8 on a UTF-8 terminal), replaying it shows exactly the frame, and an unchanged frame
// sends nothing.

#include <fuzzer/FuzzedDataProvider.h>

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

#include "console/presenter/presenter.h"
#include "console/presenter/viewport.h"
#include "console/screen_frame.h"
#include "console/terminal_traits.h"
#include "console/presenter/vt_model.h"
#include "fuzz_support.h"
#include "support/visible_bytes.h"

using grixzarn::Cell;
using grixzarn::Charset;
using grixzarn::ColourDepth;
using grixzarn::CursorShape;
using grixzarn::CursorStyleControl;
using grixzarn::Frame;
using grixzarn::Presenter;
using grixzarn::TerminalTraits;
using grixzarn::fuzzing::IsValidUtf8;
using grixzarn::fuzzing::PropertyFailed;
using grixzarn::fuzzing::Require;
using grixzarn::test_support::Visible;
namespace vt = grixzarn::test_support;

namespace {

// ConsumeEnum draws from 0 up to kMaxValue, so the values must run on without gaps, and a new one
// after kResize is never drawn unless kMaxValue moves to it.
enum class Change : std::uint8_t {
  kFill, kText, kShift, kCursor, kResize, kMaxValue = kResize,
};

// The model keeps its state from one Feed to the next, so everything the presenter produces has to
// pass through here, once and in order. A skipped piece would leave the model behind what the
// presenter takes to be on the screen.
struct Terminal {
  TerminalTraits traits;
  Presenter presenter;
  vt::VtModel model;

  // Each call's bytes are checked on their own, so a UTF-8 character may not be split between two
  // calls. The other charsets skip the check, since a CP437 byte above 0x7F need not be valid
  // UTF-8.
  void Feed(const std::string& bytes) {
    if (traits.charset == Charset::kUtf8) {
      Require(IsValidUtf8(bytes), "output to a UTF-8 terminal is valid UTF-8", Visible(bytes));
    }
    try {
      model.Feed(bytes);
    } catch (const vt::VtModelError& error) {
      PropertyFailed(std::string("output the terminal model rejects: ") + error.what(),
                     Visible(bytes));
    }
  }
};

Cell AnyCell(FuzzedDataProvider& input) {
  // Braces evaluate from left to right, so the input bytes fill the cell's members in a fixed
  // order.
  return {input.ConsumeIntegral<std::uint8_t>(), input.ConsumeIntegral<std::uint8_t>()};
}

// Needs a frame of at least one row and one column: ConsumeIntegralInRange aborts when its lower
// bound exceeds its upper one.
void ChangeFrame(FuzzedDataProvider& input, Frame& frame) {
  switch (input.ConsumeEnum<Change>()) {
    case Change::kFill: {
      const int top = input.ConsumeIntegralInRange(1, frame.rows);
      const int left = input.ConsumeIntegralInRange(1, frame.columns);
      // The lower bound is the corner already drawn, so the rectangle holds at least one cell: in
      // 40 rows, a top of 38 leaves 38 to 40 for the bottom.
      const int bottom = input.ConsumeIntegralInRange(top, frame.rows);
      const int right = input.ConsumeIntegralInRange(left, frame.columns);
      const Cell cell = AnyCell(input);
      for (int row = top; row <= bottom; ++row) {
        for (int column = left; column <= right; ++column) frame.At(row, column) = cell;
      }
      break;
    }
    case Change::kText:
      vt::PutText(frame, input.ConsumeIntegralInRange(1, frame.rows),
                  input.ConsumeIntegralInRange(1, frame.columns),
                  input.ConsumeRandomLengthString(static_cast<std::size_t>(frame.columns)),
                  input.ConsumeIntegral<std::uint8_t>());
      break;
    case Change::kShift:
      frame = vt::ShiftedFrame(frame, input.ConsumeIntegralInRange(-frame.rows, frame.rows));
      break;
    case Change::kCursor:
      frame.cursor_row = input.ConsumeIntegralInRange(1, frame.rows);
      // One past the last column is a legal cursor place: an 80-column frame allows 81.
      frame.cursor_column = input.ConsumeIntegralInRange(1, frame.columns + 1);
      frame.cursor_visible = input.ConsumeBool();
      frame.cursor_shape = input.ConsumeBool() ? CursorShape::kBlock : CursorShape::kUnderline;
      break;
    case Change::kResize:
      // Drawing this leaves the frame as it is; the main loop decides on a resize by a draw of its
      // own.
      break;  // handled by the caller, which owns the terminal
  }
}

}  // namespace

// The session has a fixed order: EnterSession, then up to eight rounds of changing, presenting and
// comparing, then LeaveSession. An empty input skips the rounds and still checks entering and
// leaving.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  FuzzedDataProvider input(data, size);
  TerminalTraits traits;
  traits.charset = input.PickValueInArray({Charset::kUtf8, Charset::kCp437, Charset::kAscii});
  traits.back_colour_erase = input.ConsumeBool();
  traits.cursor_style = input.PickValueInArray(
      {CursorStyleControl::kNone, CursorStyleControl::kDecscusr, CursorStyleControl::kLinuxConsole});
  traits.colours =
      input.PickValueInArray({ColourDepth::kSixteen, ColourDepth::kEight, ColourDepth::kNone});
  traits.scroll_region = input.ConsumeBool();
  traits.line_feed_keeps_column = input.ConsumeBool();
  // What the entry lists beyond cursor addressing, in any combination.
  for (bool* capability :
       {&traits.erase_line, &traits.erase_display, &traits.erase_characters,
        &traits.column_address, &traits.cursor_hiding, &traits.autowrap_off, &traits.scroll_up,
        &traits.scroll_down, &traits.insert_lines, &traits.delete_lines}) {
    *capability = input.ConsumeBool();
  }
  // The frame is built at this starting size, while a resize changes only shown_columns and
  // shown_rows, so the terminal can become smaller or larger than the frame.
  const int columns = input.ConsumeIntegralInRange(1, 120);
  const int rows = input.ConsumeIntegralInRange(2, 40);
  Frame frame = vt::BlankFrame(columns, rows, input.ConsumeIntegral<std::uint8_t>());

  // Presenter and model are built from the same traits, which must be complete by now because
  // Terminal holds its own copy.
  Terminal terminal{traits, Presenter(traits), vt::VtModel(vt::OptionsFor(traits, columns, rows))};
  terminal.Feed(terminal.presenter.EnterSession(columns, rows));
  int shown_columns = columns;
  int shown_rows = rows;

  for (int shown = 0; shown < 8 && input.remaining_bytes() > 0; ++shown) {
    // Zero changes is a useful case: after a resize, the same frame must still be shown correctly.
    const int changes = input.ConsumeIntegralInRange(0, 6);
    for (int i = 0; i < changes; ++i) ChangeFrame(input, frame);
    // About one round in sixteen resizes. When the input runs out within a round, draws return
    // their minimum, so this gives 0 and the terminal becomes 1 by 2.
    if (input.ConsumeIntegralInRange(0, 15) == 0) {
      // The terminal was resized and shows something else now; its attributes and modes
      // stay as they were.
      shown_columns = input.ConsumeIntegralInRange(1, 120);
      shown_rows = input.ConsumeIntegralInRange(2, 40);
      // Presenter and model must hear of the same new size before the next Present, or its output
      // would be made for a different screen than the one it is replayed on.
      terminal.presenter.Invalidate(shown_columns, shown_rows);
      terminal.model.Resize(shown_columns, shown_rows);
    }

    std::string out;
    terminal.presenter.Present(frame, out);
    terminal.Feed(out);
    // A terminal smaller than the frame shows the part of it that holds the cursor.
    Frame view;
    grixzarn::CopyViewport(frame, grixzarn::ViewportOf(frame, shown_columns, shown_rows), view);
    // The comparison takes the view's own size, as the frame's rows and columns may not all fit
    // the terminal.
    const auto result = vt::ShowsFrame(terminal.model, view, traits, view.columns, view.rows);
    Require(static_cast<bool>(result), "the terminal shows the frame",
            result.message() + std::string("\n  output: ") + Visible(out));

    std::string again;
    // This output is not fed to the model; the check below demands that it is empty, so the model
    // misses nothing.
    terminal.presenter.Present(frame, again);
    Require(again.empty(), "an unchanged frame sends nothing", Visible(again));
  }

  // The last frame may have hidden the cursor, so the state checked below has to come from these
  // closing bytes.
  terminal.Feed(terminal.presenter.LeaveSession(frame));
  Require(terminal.model.autowrap() && terminal.model.cursor_visible(),
          "leaving gives the terminal back with autowrap on and the cursor shown");
  return 0;
}
