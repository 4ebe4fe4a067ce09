/*
 * Turns one key event at a time into a change of the entry or an outcome for the caller. Apply
 * looks the key up through ActionOf and hands Enter, a break and the key-line switch back without
 * touching the entry. Characters, tabs and a right move at the end of the text go through Type,
 * the one place where the text grows, so the length limit is checked there alone. Every path
 * leaves the position between 0 and the text's length, which the indexing and erase calls rely on.
 */
#include "console/line_input/line_editor.h"

#include <algorithm>

namespace grixzarn {

namespace {

enum class Action : std::uint8_t {
  kCharacter, kBell, kNothing, kEnter, kBreak, kToggleInsert, kToggleKeyLine, kBackspace,
  kDelete, kLeft, kRight, kHome, kEnd, kWordLeft, kWordRight, kDeleteToEnd, kErase, kTab,
};

struct Binding {
  KeyEvent key;
  Action action;
};

// Keys with a meaning of their own. Other keys: bytes from 0x20 up are characters, other
// control bytes and other extended keys ring the bell (F1 to F12 do nothing).
constexpr Binding kBindings[] = {
    {Ordinary(0x0D), Action::kEnter},
    {Ordinary(0x03), Action::kBreak},  // Ctrl-C
    {kCtrlBreak, Action::kBreak},
    {Extended(scan::kInsert), Action::kToggleInsert},
    {Ordinary(0x12), Action::kToggleInsert},  // Ctrl-R
    {Ordinary(0x14), Action::kToggleKeyLine},  // Ctrl-T
    {Ordinary(0x08), Action::kBackspace},
    {Extended(scan::kDelete), Action::kDelete},
    {Extended(scan::kLeft), Action::kLeft},
    {Ordinary(0x1D), Action::kLeft},  // Ctrl-]
    {Extended(scan::kRight), Action::kRight},
    {Ordinary(0x1C), Action::kRight},  // Ctrl-backslash
    {Extended(scan::kHome), Action::kHome},
    {Ordinary(0x0B), Action::kHome},  // Ctrl-K
    {Extended(scan::kEnd), Action::kEnd},
    {Ordinary(0x0E), Action::kEnd},  // Ctrl-N
    {Extended(scan::kCtrlLeft), Action::kWordLeft},
    {Ordinary(0x02), Action::kWordLeft},  // Ctrl-B
    {Extended(scan::kCtrlRight), Action::kWordRight},
    {Ordinary(0x06), Action::kWordRight},  // Ctrl-F
    {Extended(scan::kCtrlEnd), Action::kDeleteToEnd},
    {Ordinary(0x05), Action::kDeleteToEnd},  // Ctrl-E
    {Ordinary(0x1B), Action::kErase},        // Esc
    {Ordinary(0x15), Action::kErase},        // Ctrl-U
    {Ordinary(0x09), Action::kTab},
    {Ordinary(0x0A), Action::kNothing},  // Ctrl-J
    // Ctrl-A, D, O, P, Q, S and V to Z are typed as characters.
    {Ordinary(0x01), Action::kCharacter},
    {Ordinary(0x04), Action::kCharacter},
    {Ordinary(0x0F), Action::kCharacter},
    {Ordinary(0x10), Action::kCharacter},
    {Ordinary(0x11), Action::kCharacter},
    {Ordinary(0x13), Action::kCharacter},
    {Ordinary(0x16), Action::kCharacter},
    {Ordinary(0x17), Action::kCharacter},
    {Ordinary(0x18), Action::kCharacter},
    {Ordinary(0x19), Action::kCharacter},
    {Ordinary(0x1A), Action::kCharacter},
};

constexpr bool IsFunctionKey(std::uint8_t scan_code) {
  return (scan_code >= scan::kF1 && scan_code <= scan::kF10) || scan_code == scan::kF11 ||
         scan_code == scan::kF12;
}

// The table is searched first, so a binding overrides the general rule below it: 0x01 is bound to
// kCharacter and gets typed, while 0x07 has no binding and rings the bell.
constexpr Action ActionOf(KeyEvent key) {
  for (const Binding& binding : kBindings) {
    if (binding.key == key) return binding.action;
  }
  if (key.extended()) return IsFunctionKey(key.scan) ? Action::kNothing : Action::kBell;
  return key.character >= 0x20 ? Action::kCharacter : Action::kBell;
}

// Words, for the word moves, are runs of letters and digits.
constexpr bool IsWordCharacter(char c) {
  return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

constexpr std::size_t kTabWidth = 8;

}  // namespace

KeyOutcome LineEditor::Apply(KeyEvent key) {
  switch (ActionOf(key)) {
    case Action::kCharacter: {
      const char character = static_cast<char>(key.character);
      return Type(std::string_view(&character, 1));
    }
    case Action::kBell:
      return KeyOutcome::kRefused;
    case Action::kNothing:
      break;
    case Action::kEnter:
      return KeyOutcome::kEnter;
    case Action::kBreak:
      return KeyOutcome::kBreak;
    case Action::kToggleInsert:
      insert_mode_ = !insert_mode_;
      break;
    case Action::kToggleKeyLine:
      return KeyOutcome::kToggleKeyLine;
    case Action::kBackspace:
      Backspace();
      break;
    case Action::kDelete:
      if (position_ < text_.size()) text_.erase(position_, 1);
      break;
    case Action::kLeft:
      if (position_ > 0) --position_;
      break;
    case Action::kRight:
      // There is nothing to step over here, so the move types a space, which Type refuses once the
      // entry holds 255 characters.
      if (position_ == text_.size()) return Type(" ");
      ++position_;
      break;
    case Action::kHome:
      position_ = 0;
      break;
    case Action::kEnd:
      position_ = text_.size();
      break;
    case Action::kWordLeft:
      MoveWordLeft();
      break;
    case Action::kWordRight:
      MoveWordRight();
      break;
    case Action::kDeleteToEnd:
      // At the end of the text this is still valid and removes nothing.
      text_.erase(position_);
      break;
    case Action::kErase:
      text_.clear();
      position_ = 0;
      break;
    // From position 10 this types 6 spaces to reach 16; from 16 it types a full 8. In overwrite
    // mode the spaces replace the text they cross.
    case Action::kTab:
      // Tab stops count from the start of the entry, not from the screen's first column.
      return Type(std::string(kTabWidth - position_ % kTabWidth, ' '));
  }
  return KeyOutcome::kHandled;
}

KeyOutcome LineEditor::Type(std::string_view characters) {
  const std::size_t end = position_ + characters.size();
  // Overwriting lengthens the text only by what runs past its end. With 255 characters and the
  // position at 254, one more character is accepted in overwrite mode but refused in insert mode,
  // where the length would be 256.
  const std::size_t new_length =
      insert_mode_ ? text_.size() + characters.size() : std::max(text_.size(), end);
  if (new_length > kMaxEntryLength) return KeyOutcome::kRefused;
  if (insert_mode_) {
    text_.insert(position_, characters);
  } else {
    // The count is cut to what is left of the text: a tab at position 8 of 10 characters replaces
    // the last 2 with 8 spaces, giving 16.
    text_.replace(position_, characters.size(), characters);
  }
  position_ = end;
  return KeyOutcome::kHandled;
}

void LineEditor::Backspace() {
  if (position_ > 0) {
    --position_;
    text_.erase(position_, 1);
  } else if (!text_.empty()) {
    text_.erase(0, 1);  // at the start, the character under the cursor goes
  }
}

// Separators go first, then the word, so the move ends on a word's first character: in "ab  cd" it
// goes from 6 to 4, and from 4 to 0.
void LineEditor::MoveWordLeft() {
  while (position_ > 0 && !IsWordCharacter(text_[position_ - 1])) --position_;
  while (position_ > 0 && IsWordCharacter(text_[position_ - 1])) --position_;
}

// The rest of the current word goes first, then the separators, to reach the next word or the end
// of the text: in "ab  cd" it goes from 0 to 4, and from 4 to 6.
void LineEditor::MoveWordRight() {
  while (position_ < text_.size() && IsWordCharacter(text_[position_])) ++position_;
  while (position_ < text_.size() && !IsWordCharacter(text_[position_])) ++position_;
}

}  // namespace grixzarn
