#pragma once
// The editing of one typed line as pure logic: an entry buffer, an edit position and the
// insert/overwrite mode, driven by PC key events. Showing the entry is the entry view's job.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "console/key_event.h"

namespace grixzarn {

inline constexpr std::size_t kMaxEntryLength = 255;

// What a key did, for the caller to act on.
enum class KeyOutcome : std::uint8_t {
  kHandled,        // edited, moved, switched the mode, or had nothing to do
  kRefused,        // changed nothing and sounds the bell
  kToggleKeyLine,  // Ctrl-T: show or hide the function-key line
  kEnter,          // the entry is finished
  kBreak,          // Ctrl-C or Ctrl-Break: the entry is abandoned
};

class LineEditor {
 public:
  KeyOutcome Apply(KeyEvent key);

  const std::string& text() const { return text_; }
  // 0 to text().size(): where the next character goes.
  std::size_t position() const { return position_; }
  bool insert_mode() const { return insert_mode_; }

 private:
  // Writes the characters at the edit position, over the text in overwrite mode; refused as
  // a whole when the entry would grow past kMaxEntryLength.
  KeyOutcome Type(std::string_view characters);
  void Backspace();
  void MoveWordLeft();
  void MoveWordRight();

  std::string text_;
  std::size_t position_ = 0;
  bool insert_mode_ = false;  // every entry starts in overwrite mode
};

}  // namespace grixzarn
