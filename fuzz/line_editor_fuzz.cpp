// The line editor driven by arbitrary key events: the entry never grows past its limit, the
// edit position never leaves it, and a refused key changes nothing.

#include <cstddef>
#include <cstdint>
#include <string>

#include "console/key_event.h"
#include "console/line_input/line_editor.h"
#include "fuzz_support.h"

using grixzarn::KeyEvent;
using grixzarn::KeyOutcome;
using grixzarn::LineEditor;
using grixzarn::kMaxEntryLength;
using grixzarn::fuzzing::Require;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // Two bytes per key: the character, and the scan code of an extended key. A character of
  // 0xFF stands for a run of the next byte, so that long entries are reached quickly.
  LineEditor editor;
  for (std::size_t i = 0; i + 1 < size; i += 2) {
    const int repeat = data[i] == 0xFF ? 64 : 1;
    const KeyEvent key = data[i] == 0xFF ? KeyEvent{data[i + 1], 0} : KeyEvent{data[i], data[i + 1]};
    for (int r = 0; r < repeat; ++r) {
      const std::string text_before = editor.text();
      const std::size_t position_before = editor.position();
      const bool insert_before = editor.insert_mode();
      const KeyOutcome outcome = editor.Apply(key);

      Require(editor.text().size() <= kMaxEntryLength, "the entry holds at most 255 characters");
      Require(editor.position() <= editor.text().size(), "the edit position stays in the entry");
      if (outcome == KeyOutcome::kRefused || outcome == KeyOutcome::kEnter ||
          outcome == KeyOutcome::kBreak || outcome == KeyOutcome::kToggleKeyLine) {
        Require(editor.text() == text_before && editor.position() == position_before &&
                    editor.insert_mode() == insert_before,
                "a refused, ending or line-toggling key edits nothing");
      }
      if (outcome == KeyOutcome::kBreak || outcome == KeyOutcome::kEnter) return 0;
    }
  }
  return 0;
}
