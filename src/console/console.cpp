#include "console/console.h"

#include <utility>

#include "console/number_text.h"
#include "console/program_end.h"

namespace grixzarn {

void Write(TextTarget& target, std::string_view text) { target.WriteItem(text); }

void WriteLine(TextTarget& target, std::string_view text) {
  target.WriteItem(text);
  target.LineEnd();
}

void WriteNumber(TextTarget& target, std::int16_t number) {
  target.WriteItem(NumberText(number));
}

void WriteNumberLine(TextTarget& target, std::int16_t number) {
  WriteNumber(target, number);
  target.LineEnd();
}

Console::Console(TextScreen& screen, KeyInput& keys, RedirectedOutput redirected_output,
                 ShowScreen show_screen)
    : screen_(screen),
      keys_(keys),
      redirected_output_(std::move(redirected_output)),
      show_screen_(std::move(show_screen)) {}

void Console::ClearScreen() { screen_.Clear(); }

void Console::SetColour(int foreground) { screen_.SetForeground(foreground); }

void Console::WriteItem(std::string_view bytes) {
  screen_.WriteItem(bytes);
  WriteRedirected(bytes);
}

void Console::LineEnd() {
  screen_.LineEnd();
  if (redirected_output_) redirected_output_("\r\n");
}

void Console::WriteRedirected(std::string_view bytes) {
  if (!redirected_output_) return;
  std::string out;
  out.reserve(bytes.size() + 8);
  for (const char c : bytes) {
    if (c == '\n' || c == '\r') {
      out += "\r\n";
    } else {
      out += c;
    }
  }
  redirected_output_(out);
}

std::string Console::ReadKey(std::source_location where) {
  return std::string(1, static_cast<char>(keys_.NextKey(where).character));
}

KeyEvent Console::ReadKeyEvent(std::source_location where) { return keys_.NextKey(where); }

void Console::ShowNow() {
  if (show_screen_) show_screen_();
}

void Console::EndProgram() { throw ProgramEnd{0}; }

}  // namespace grixzarn
