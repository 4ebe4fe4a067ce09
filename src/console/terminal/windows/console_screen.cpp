#include "console/terminal/windows/console_screen.h"

#include <windows.h>

#include "console/terminal/windows/handle_output.h"

namespace grixzarn {

namespace {

// What the presenter may send to a console with VT processing: sixteen colours, a scroll
// region, SU and SD, the cursor's shape by DECSCUSR; blanks are written rather than erased
// in colour (no bce assumed), and autowrap is turned off for the session.
TerminalTraits ConsoleTraits() {
  TerminalTraits traits;
  traits.charset = Charset::kUtf8;
  traits.back_colour_erase = false;
  traits.cursor_style = CursorStyleControl::kDecscusr;
  traits.colours = ColourDepth::kSixteen;
  traits.scroll_region = true;
  traits.scroll_up = true;
  traits.scroll_down = true;
  traits.line_feed_keeps_column = false;
  traits.cursor_style_end = "\x1b[0 q";  // the user's shape; its size is set back after it
  return traits;
}

}  // namespace

std::optional<ConsoleSize> ConsoleWindowSize(void* output) {
  CONSOLE_SCREEN_BUFFER_INFO info{};
  if (!GetConsoleScreenBufferInfo(output, &info)) return std::nullopt;
  return ConsoleSize{info.srWindow.Right - info.srWindow.Left + 1,
                     info.srWindow.Bottom - info.srWindow.Top + 1};
}

ConsoleScreen::ConsoleScreen(void* output, TextScreen& screen)
    : ScreenOutput(screen), output_(output) {}

bool ConsoleScreen::Take() {
  Saved saved;
  DWORD mode = 0;
  if (!GetConsoleMode(output_, &mode)) return false;
  saved.output_mode = mode;
  saved.output_code_page = GetConsoleOutputCP();
  CONSOLE_CURSOR_INFO cursor{};
  if (GetConsoleCursorInfo(output_, &cursor)) {
    saved.cursor_size = cursor.dwSize;
    saved.cursor_visible = cursor.bVisible != FALSE;
  }
  CONSOLE_SCREEN_BUFFER_INFO info{};
  if (GetConsoleScreenBufferInfo(output_, &info)) saved.attributes = info.wAttributes;

  // A line feed is taken to return the carriage too, as the console's default does: wine's
  // console does so even when asked not to (DISABLE_NEWLINE_AUTO_RETURN), and the presenter
  // then moves down by other means.
  const DWORD vt = ENABLE_PROCESSED_OUTPUT | ENABLE_VIRTUAL_TERMINAL_PROCESSING;
  DWORD now = 0;
  if (!SetConsoleMode(output_, vt) || !GetConsoleMode(output_, &now) ||
      (now & ENABLE_VIRTUAL_TERMINAL_PROCESSING) == 0) {
    SetConsoleMode(output_, saved.output_mode);
    return false;
  }
  SetConsoleOutputCP(CP_UTF8);
  saved_ = saved;
  Begin();
  return true;
}

void ConsoleScreen::Enter() {
  presenter_.emplace(ConsoleTraits());
  std::string modes = presenter_->EnterSession(screen().columns(), screen().rows());
  TakeSize();
  Write(modes);
}

void ConsoleScreen::TakeSize() {
  const ConsoleSize size = ConsoleWindowSize(output_).value_or(ConsoleSize{});
  presenter_->Invalidate(size.columns, size.rows);
}

void ConsoleScreen::Send(bool ring, bool /*ending*/, Clock::time_point /*now*/) {
  out_.clear();
  presenter_->Present(screen().frame(), out_);
  if (ring) out_ += '\a';
  Write(out_);
}

void ConsoleScreen::Leave() {
  Write(presenter_->LeaveSession(screen().frame()));
  const Saved saved = *saved_;
  saved_.reset();
  RestoreSettings(saved);
}

void ConsoleScreen::GiveBackAfterCrash() const {
  if (!saved_) return;
  constexpr std::string_view kReset = "\x1b[0m\x1b[r\x1b[?7h\x1b[0 q\x1b[?25h\r\n";
  DWORD put = 0;
  WriteFile(output_, kReset.data(), static_cast<DWORD>(kReset.size()), &put, nullptr);
  RestoreSettings(*saved_);
}

void ConsoleScreen::RestoreSettings(const Saved& saved) const {
  SetConsoleMode(output_, saved.output_mode);
  SetConsoleOutputCP(saved.output_code_page);
  CONSOLE_CURSOR_INFO cursor{saved.cursor_size, saved.cursor_visible ? TRUE : FALSE};
  SetConsoleCursorInfo(output_, &cursor);
  SetConsoleTextAttribute(output_, saved.attributes);
}

void ConsoleScreen::Write(std::string_view bytes) const { WriteAllTo(output_, bytes); }

}  // namespace grixzarn
