/*
 * Puts the console together from what standard input and output turn out to be, and takes it apart
 * again. Keys come from the terminal in raw mode or from redirected input; the screen model is
 * shown on standard output, or on the controlling terminal when output is redirected. Each part is
 * built after those it refers to: terminals, model, display, keys, console.
 */
#include "console/console_session.h"

#include <fcntl.h>
#include <langinfo.h>
#include <unistd.h>

#include <cerrno>
#include <clocale>
#include <cstdlib>
#include <string_view>

#include "console/stdin_key_input.h"
#include "console/terminal_keyboard.h"
#include "console/terminfo.h"

namespace grixzarn {

namespace {

Charset LocaleCharset() {
  // Without this the program stays in the "C" locale and nl_langinfo does not report the user's
  // character set.
  std::setlocale(LC_CTYPE, "");
  const std::string_view codeset = nl_langinfo(CODESET);
  if (codeset == "UTF-8" || codeset == "utf8" || codeset == "UTF8") return Charset::kUtf8;
  if (codeset == "CP437" || codeset == "IBM437" || codeset == "437" || codeset == "cp437") {
    return Charset::kCp437;
  }
  return Charset::kAscii;
}

// A write may take only part: of 10 bytes with 4 taken, the remaining 6 go in the next round. An
// interrupted write is tried again.
void WriteAll(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t n = write(fd, bytes.data(), bytes.size());
    if (n > 0) {
      bytes.remove_prefix(static_cast<std::size_t>(n));
    } else if (!(n < 0 && errno == EINTR)) {
      return;  // console output does not fail; a closed pipe just takes nothing more
    }
  }
}

}  // namespace

ConsoleSession::ConsoleSession() {
  const Charset charset = LocaleCharset();
  const bool keys_from_terminal = isatty(STDIN_FILENO) == 1;
  const bool output_redirected = isatty(STDOUT_FILENO) != 1;

  if (keys_from_terminal) keyboard_tty_.emplace(STDIN_FILENO);
  if (!output_redirected) {
    screen_tty_.emplace(STDOUT_FILENO);
  } else {
    // The screen model is still shown on the controlling terminal, if there is one.
    owned_tty_fd_ = open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC);
    // With no controlling terminal open fails and screen_tty_ stays empty: the model then has the
    // default size and is shown nowhere.
    if (owned_tty_fd_ >= 0) screen_tty_.emplace(owned_tty_fd_);
  }

  const TerminalSize size =
      screen_tty_ ? screen_tty_->Size().value_or(TerminalSize{}) : TerminalSize{};
  screen_ = std::make_unique<TextScreen>(size.columns, size.rows);

  if (screen_tty_) {
    const char* term = std::getenv("TERM");
    display_.emplace(*screen_tty_, *screen_, DetectTerminalTraits(term, charset));
  }

  // Holds this, so the session must stay at its address while the keys and the console live.
  auto show = [this] { ShowScreen(); };
  if (keyboard_tty_) {
    keyboard_tty_->EnterRawMode();
    keys_ = std::make_unique<TerminalKeyboard>(*keyboard_tty_, charset, signals_, show, [this] {
      if (display_) display_->Resized();
    });
  } else {
    keys_ = std::make_unique<StdinKeyInput>(STDIN_FILENO, signals_, show);
  }

  // Left empty when standard output is a terminal, which makes the console write to the model.
  RedirectedOutput redirected;
  if (output_redirected) {
    redirected = [](std::string_view bytes) { WriteAll(STDOUT_FILENO, bytes); };
  }
  console_.emplace(*screen_, *keys_, std::move(redirected), show);

  if (display_) {
    display_->Begin();
    // Raw mode was set on the keyboard's terminal, so its original mode is the one to bring back.
    const Terminal& crash_tty = keyboard_tty_ ? *keyboard_tty_ : *screen_tty_;
    SignalWatch::SetCrashRestore(screen_tty_->fd(), display_->CrashRestoreBytes(),
                                 crash_tty.original_mode());
  }
}

ConsoleSession::~ConsoleSession() {
  // The display ends while its descriptor is still open; the crash restore, which was given that
  // descriptor, is cleared before the close.
  if (display_) display_->End();
  SignalWatch::SetCrashRestore(-1, {}, nullptr);
  if (keyboard_tty_) keyboard_tty_->RestoreMode();
  if (owned_tty_fd_ >= 0) close(owned_tty_fd_);
}

void ConsoleSession::ShowScreen() {
  if (display_) display_->Show();
}

}  // namespace grixzarn
