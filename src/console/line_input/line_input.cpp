#include "console/line_input/line_input.h"

#include <optional>
#include <utility>

#include "console/line_input/function_key_line.h"
#include "console/line_input/integer_parser.h"
#include "console/line_input/line_editor.h"
#include "console/program_end.h"
#include "console/line_input/text_parser.h"

namespace grixzarn {

namespace {

constexpr std::string_view kBreakText = "*Break*";
constexpr std::string_view kRedoFromStart = "Redo from start";

// The cursor shows while a line is typed, and goes on every way out of the entry.
class CursorWhileTyping {
 public:
  explicit CursorWhileTyping(Console& console) : console_(console) { Follow(false); }
  ~CursorWhileTyping() { console_.SetTypingCursor(TypingCursor::kHidden); }
  CursorWhileTyping(const CursorWhileTyping&) = delete;
  CursorWhileTyping& operator=(const CursorWhileTyping&) = delete;

  void Follow(bool insert_mode) {
    console_.SetTypingCursor(insert_mode ? TypingCursor::kInsert : TypingCursor::kOverwrite);
  }

 private:
  Console& console_;
};

// Enter: the line joins the screen text, then the line end.
void FinishEntry(Console& console, std::string_view line) {
  console.FinishEcho(line);
  console.LineEnd();
}

// "*Break*" is one item after the text: it starts a fresh row only when it does not fit.
[[noreturn]] void BreakEntry(Console& console, std::string_view line) {
  console.DiscardTypeAhead();
  console.FinishEcho(line);
  Write(console, kBreakText);
  throw BreakEnding{};
}

std::string ReadTypedLine(Console& console, FunctionKeyLine& key_line,
                          const CallSite& where) {
  CursorWhileTyping cursor(console);
  LineEditor editor;
  console.BeginEcho();
  for (;;) {
    console.EchoEntry(editor.text(), editor.position());
    cursor.Follow(editor.insert_mode());
    switch (editor.Apply(console.ReadKeyEvent(where))) {
      case KeyOutcome::kHandled:
        break;
      case KeyOutcome::kRefused:
        console.Bell();
        break;
      case KeyOutcome::kToggleKeyLine:
        key_line.Toggle();
        break;
      case KeyOutcome::kEnter:
        FinishEntry(console, editor.text());
        return editor.text();
      case KeyOutcome::kBreak:
        BreakEntry(console, editor.text());
    }
  }
}

// Every byte up to CR or LF is a character of the line, control bytes included: the input
// is data, not keystrokes. An entry holds 255 characters; the rest of a longer line is
// dropped.
std::string ReadRedirectedLine(Console& console, const CallSite& where) {
  std::string line;
  for (;;) {
    const std::uint8_t byte = console.ReadKeyEvent(where).character;
    if (byte == '\r' || byte == '\n') break;
    if (line.size() < kMaxEntryLength) line += static_cast<char>(byte);
  }
  console.BeginEcho();
  console.EchoEntry(line, line.size());
  FinishEntry(console, line);
  return line;
}

// What a line gave: the value, or the value error to show before "Redo from start".
template <typename Value>
struct Reading {
  std::optional<Value> value;
  std::string_view value_error;
};

template <typename Value, typename Parse>
Value AskUntilItFits(Console& console, std::string_view prompt, const CallSite& where,
                     Parse parse) {
  FunctionKeyLine key_line(console);
  for (;;) {
    Write(console, prompt);
    const std::string line = console.input_redirected()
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

std::int16_t AskInteger(Console& console, std::string_view prompt, CallSite where) {
  return AskUntilItFits<std::int16_t>(console, prompt, where, [](std::string_view line) {
    const IntegerParse parse = ParseInteger(line);
    return Reading<std::int16_t>{parse.value, ValueErrorMessage(parse.error)};
  });
}

std::string AskText(Console& console, std::string_view prompt, CallSite where) {
  return AskUntilItFits<std::string>(console, prompt, where, [](std::string_view line) {
    return Reading<std::string>{ParseText(line), {}};
  });
}

}  // namespace grixzarn
