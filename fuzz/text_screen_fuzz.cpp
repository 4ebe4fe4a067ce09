// The screen model fed arbitrary bytes and colours on screens of any size: the cursor stays
// inside the window (or one past its last column) and text output never touches the last row.

#include <fuzzer/FuzzedDataProvider.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "console/screen_frame.h"
#include "console/text_screen.h"
#include "fuzz_support.h"

using grixzarn::Cell;
using grixzarn::TextScreen;
using grixzarn::fuzzing::Require;

namespace {

// Cells lie row by row, so on an 80 by 25 screen the last row starts at index 24 * 80 = 1920.
// Running to the end is right only while the frame holds exactly columns times rows cells. The
// result is a copy, so it outlives later writes.
std::vector<Cell> LastRow(const TextScreen& screen) {
  const auto& cells = screen.frame().cells;
  const auto start = static_cast<std::ptrdiff_t>((screen.rows() - 1) * screen.columns());
  return {cells.begin() + start, cells.end()};
}

enum class Step : std::uint8_t {
  kColour, kClear, kItem, kByte, kGlyph, kLineEnd, kMoveCursor, kPaintLastRow,
  kMaxValue = kPaintLastRow,
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  FuzzedDataProvider input(data, size);
  // Both ranges include 0, so the check below holds only if the constructor raises too small a
  // size.
  TextScreen screen(input.ConsumeIntegralInRange(0, 100), input.ConsumeIntegralInRange(0, 40));
  Require(screen.columns() >= 1 && screen.rows() >= 2, "a screen has a window and a last row");
  Require(screen.frame().cells.size() ==
              static_cast<std::size_t>(screen.columns() * screen.rows()),
          "the frame holds every cell");

  // Choosing a step uses up input, so the loop ends even if the steps themselves draw nothing.
  while (input.remaining_bytes() > 0) {
    const auto step = input.ConsumeEnum<Step>();
    const std::vector<Cell> last_row = LastRow(screen);
    // Steps are held to the strict rule unless they opt out, so a newly added one is checked by
    // default.
    bool may_touch_last_row = false;
    switch (step) {
      case Step::kColour:
        screen.SetForeground(input.ConsumeIntegralInRange(0, 15));
        break;
      case Step::kClear:
        screen.Clear();
        may_touch_last_row = true;
        break;
      case Step::kItem: {
        // Up to 300 characters exceeds the widest row of 100, so one item can run over several
        // rows.
        const std::string item = input.ConsumeRandomLengthString(300);
        // One 0x0C anywhere in the item is enough to lift the check.
        may_touch_last_row = item.find('\x0C') != std::string::npos;
        screen.WriteItem(item);
        break;
      }
      case Step::kByte:
        // 0x0C clears the screen like Clear, the last row included.
        {
          const auto byte = input.ConsumeIntegral<std::uint8_t>();
          may_touch_last_row = byte == 0x0C;
          screen.WriteByte(byte);
        }
        break;
      case Step::kGlyph:
        // No exemption here: unlike in kByte, even glyph 0x0C must leave the last row alone.
        screen.PutGlyph(input.ConsumeIntegral<std::uint8_t>());
        break;
      case Step::kLineEnd:
        screen.LineEnd();
        break;
      case Step::kMoveCursor:
        // Any int may arrive, zero and negatives included, and the cursor must still pass the
        // range checks below.
        screen.MoveCursor(input.ConsumeIntegral<int>(), input.ConsumeIntegral<int>());
        break;
      case Step::kPaintLastRow:
        // The text can be longer than the widest row, 120 against 100.
        screen.PaintLastRow(input.ConsumeRandomLengthString(120),
                            input.ConsumeIntegral<std::uint8_t>());
        may_touch_last_row = true;
        break;
    }
    (void)screen.TakeBells();
    Require(screen.cursor_row() >= 1 && screen.cursor_row() <= screen.window_rows(),
            "the cursor row stays inside the window");
    // On 80 columns the cursor may stand at 81, the state after a row's last cell is filled.
    Require(screen.cursor_column() >= 1 && screen.cursor_column() <= screen.columns() + 1,
            "the cursor column stays inside the row, or one past its last column");
    if (!may_touch_last_row) {
      Require(LastRow(screen) == last_row, "text output never writes the last row");
    }
  }
  return 0;
}
