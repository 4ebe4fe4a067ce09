/*
 * Routes program output to one of two places and passes key reads on to the key input. Screen text
 * goes to the plain sink if one was given, otherwise into the screen model; clearing, colours,
 * bells and the last row go to the model either way. A typed line is echoed through one of two
 * helpers, which exists from BeginEcho, or the first echo call, until FinishEcho.
 */
#include "console/console.h"

#include <utility>

#include "console/program_end.h"

namespace grixzarn {

namespace {
constexpr char kBell = 0x07;
}  // namespace

Console::Console(TextScreen& screen, KeyInput& keys, ByteSink plain_output,
                 ShowScreen show_screen, PlainReader reader)
    : screen_(screen),
      keys_(keys),
      plain_output_(std::move(plain_output)),
      show_screen_(std::move(show_screen)),
      reader_(reader) {}

void Console::ClearScreen() { screen_.Clear(); }

void Console::SetColour(int foreground) { screen_.SetForeground(foreground); }

void Console::WriteItem(std::string_view bytes) {
  // An empty function tests false, so a console built without a sink draws on the model.
  if (plain_output_) {
    SendPlain(bytes);
  } else {
    screen_.WriteItem(bytes);
  }
}

void Console::LineEnd() {
  if (plain_output_) {
    plain_output_("\r\n");
    plain_row_.clear();
  } else {
    screen_.LineEnd();
  }
}

// Turns "a\nb" into "a\r\nb" and keeps "b" in plain_row_, the text since the last line feed, from
// which a plain terminal's echo starts. Redirected output keeps its bell bytes; for a plain
// terminal they are taken out and rung in the model.
void Console::SendPlain(std::string_view bytes) {
  std::string out;
  out.reserve(bytes.size() + 8);
  for (const char c : bytes) {
    if (c == '\n' || c == '\r') {
      out += "\r\n";
    } else if (c == kBell && plain_terminal()) {
      Bell();  // with the frame, as every bell of a terminal
    } else {
      out += c;
    }
  }
  plain_output_(out);
  const std::size_t row_start = out.rfind('\n');
  if (row_start == std::string::npos) {
    plain_row_ += out;
  } else {
    plain_row_.assign(out, row_start + 1);
  }
}

std::string Console::ReadKey(CallSite where) {
  // One character even for an extended key, whose byte is 0x00, so a caller may index [0].
  return std::string(1, static_cast<char>(keys_.NextKey(where).character));
}

KeyEvent Console::ReadKeyEvent(CallSite where) { return keys_.NextKey(where); }

std::optional<KeyEvent> Console::ReadKeyWithin(std::chrono::milliseconds most) {
  return keys_.KeyWithin(most);
}

void Console::DiscardTypeAhead() { keys_.DiscardTypeAhead(); }

void Console::BeginEcho() {
  if (plain_terminal()) {
    plain_echo_.emplace(plain_output_, plain_row_, screen_.columns());
  } else {
    // Takes the cursor's place as the start of the entry, so the prompt must be written before.
    echo_.emplace(screen_);
  }
}

void Console::EchoEntry(std::string_view text, std::size_t position) {
  if (!echo_ && !plain_echo_) BeginEcho();
  if (plain_echo_) return plain_echo_->Show(text);
  echo_->Show(text, position);
}

void Console::FinishEcho(std::string_view line) {
  if (!echo_ && !plain_echo_) BeginEcho();
  if (plain_echo_) {
    plain_echo_->Show(line);
    // Read before the reset, which destroys the echo holding the row.
    plain_row_ = plain_echo_->row();
    plain_echo_.reset();
    return;
  }
  echo_->PlaceCursorAfterText();
  echo_.reset();
  if (plain_output_) {
    SendPlain(line);
    screen_.LineEnd();
  }
}

void Console::SetTypingCursor(TypingCursor cursor) {
  screen_.SetCursorVisible(cursor != TypingCursor::kHidden);
  screen_.SetCursorShape(cursor == TypingCursor::kInsert ? CursorShape::kBlock
                                                         : CursorShape::kUnderline);
}

void Console::Bell() { screen_.WriteByte(static_cast<std::uint8_t>(kBell)); }

void Console::PaintLastRow(std::string_view glyphs) {
  screen_.PaintLastRow(glyphs, screen_.attribute());
}

void Console::ShowNow() {
  // Calling an empty std::function would throw.
  if (show_screen_) show_screen_();
}

// Unwinds to RunToEnd, which closes the files and returns the code; destructors on the way still
// run.
void Console::EndProgram() { throw ProgramEnd{0}; }

}  // namespace grixzarn
