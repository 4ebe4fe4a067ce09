#include "console/line_input/line_input.h"

#include <optional>
#include <utility>

#include "console/line_input/entry_view.h"
#include "console/line_input/function_key_line.h"
#include "console/line_input/integer_parser.h"
#include "console/line_input/line_editor.h"
#include "console/program_end.h"
#include "console/line_input/text_parser.h"

namespace grixzarn {

namespace {

constexpr std::uint8_t kBell = 0x07;
constexpr std::string_view kBreakText = "*Break*";
constexpr std::string_view kRedoFromStart = "Redo from start";

// The cursor shows only while a line is typed; its shape tells the editing mode.
class TypingCursor {
 public:
  explicit TypingCursor(TextScreen& screen) : screen_(screen) {
    screen_.SetCursorVisible(true);
    Follow(false);
  }
  ~TypingCursor() {
    screen_.SetCursorVisible(false);
    screen_.SetCursorShape(CursorShape::kUnderline);
  }
  TypingCursor(const TypingCursor&) = delete;
  TypingCursor& operator=(const TypingCursor&) = delete;

  void Follow(bool insert_mode) {
    screen_.SetCursorShape(insert_mode ? CursorShape::kBlock : CursorShape::kUnderline);
  }

 private:
  TextScreen& screen_;
};

// Enter: the line end after the text. Redirected output got no echo, so it gets the line.
void FinishEntry(Console& console, EntryView& view, std::string_view line) {
  view.PlaceCursorAfterText();
  console.WriteRedirected(line);
  console.LineEnd();
}

[[noreturn]] void BreakEntry(Console& console, EntryView& view, std::string_view line) {
  view.PlaceCursorAfterText();
  console.keys().DiscardTypeAhead();
  // Glyph by glyph right at the end of the text, not as an item that could move to a fresh
  // row. Redirected output gets the abandoned line with it, as the screen shows it.
  for (const char c : kBreakText) console.screen().WriteByte(static_cast<std::uint8_t>(c));
  console.WriteRedirected(std::string(line).append(kBreakText));
  throw BreakEnding{};
}

std::string ReadTypedLine(Console& console, FunctionKeyLine& key_line,
                          const std::source_location& where) {
  TextScreen& screen = console.screen();
  TypingCursor cursor(screen);
  LineEditor editor;
  EntryView view(screen);
  for (;;) {
    view.Show(editor.text(), editor.position());
    cursor.Follow(editor.insert_mode());
    switch (editor.Apply(console.ReadKeyEvent(where))) {
      case KeyOutcome::kHandled:
        break;
      case KeyOutcome::kRefused:
        screen.WriteByte(kBell);
        break;
      case KeyOutcome::kToggleKeyLine:
        key_line.Toggle();
        break;
      case KeyOutcome::kEnter:
        FinishEntry(console, view, editor.text());
        return editor.text();
      case KeyOutcome::kBreak:
        BreakEntry(console, view, editor.text());
    }
  }
}

// Every byte up to CR or LF is a character of the line, control bytes included: the input
// is data, not keystrokes. An entry holds 255 characters; the rest of a longer line is
// dropped.
std::string ReadRedirectedLine(Console& console, const std::source_location& where) {
  std::string line;
  for (;;) {
    const std::uint8_t byte = console.ReadKeyEvent(where).character;
    if (byte == '\r' || byte == '\n') break;
    if (line.size() < kMaxEntryLength) line += static_cast<char>(byte);
  }
  EntryView view(console.screen());
  view.Show(line, line.size());
  FinishEntry(console, view, line);
  return line;
}

// What a line gave: the value, or the value error to show before "Redo from start".
template <typename Value>
struct Reading {
  std::optional<Value> value;
  std::string_view value_error;
};

template <typename Value, typename Parse>
Value AskUntilItFits(Console& console, std::string_view prompt, const std::source_location& where,
                     Parse parse) {
  FunctionKeyLine key_line(console.screen());
  for (;;) {
    Write(console, prompt);
    const std::string line = console.keys().redirected()
                                 ? ReadRedirectedLine(console, where)
                                 : ReadTypedLine(console, key_line, where);
    Reading<Value> reading = parse(line);
    if (reading.value) return std::move(*reading.value);
    // Enter already ended the row, so this leaves a blank row before the messages.
    console.LineEnd();
    if (!reading.value_error.empty()) WriteLine(console, reading.value_error);
    WriteLine(console, kRedoFromStart);
  }
}

}  // namespace

std::int16_t AskInteger(Console& console, std::string_view prompt, std::source_location where) {
  return AskUntilItFits<std::int16_t>(console, prompt, where, [](std::string_view line) {
    const IntegerParse parse = ParseInteger(line);
    return Reading<std::int16_t>{parse.value, ValueErrorMessage(parse.error)};
  });
}

std::string AskText(Console& console, std::string_view prompt, std::source_location where) {
  return AskUntilItFits<std::string>(console, prompt, where, [](std::string_view line) {
    return Reading<std::string>{ParseText(line), {}};
  });
}

}  // namespace grixzarn
