#include "console/terminal/posix/console_session.h"

#include <fcntl.h>
#include <langinfo.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <clocale>
#include <cstdlib>
#include <string>
#include <string_view>

#include "console/presenter/plain_lines.h"
#include "console/terminal/posix/line_speed.h"
#include "console/terminal/posix/stdin_key_input.h"
#include "console/terminal/posix/terminal_keyboard.h"
#include "console/terminal/posix/terminfo_files.h"
#include "console/terminal/terminal_profile.h"

namespace grixzarn {

namespace {

// Character-set names compare without case and without '-' or '_': "UTF-8", "utf8", "IBM437",
// "cp-437" and "437" are all spellings met in the wild.
Charset CharsetNamed(std::string_view name) {
  std::string folded;
  for (const char c : name) {
    if (c == '-' || c == '_') continue;
    folded += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  }
  if (folded == "utf8") return Charset::kUtf8;
  if (folded == "cp437" || folded == "ibm437" || folded == "437") return Charset::kCp437;
  return Charset::kAscii;
}

// The locale whose character set the terminal uses: LC_ALL, then LC_CTYPE, then LANG.
std::string_view LocaleNameFromEnvironment() {
  for (const char* variable : {"LC_ALL", "LC_CTYPE", "LANG"}) {
    const char* value = std::getenv(variable);
    if (value != nullptr && *value != '\0') return value;
  }
  return {};
}

// The character set of "language_TERRITORY.codeset@modifier", empty when the name has none.
std::string_view CodesetOfLocaleName(std::string_view name) {
  const std::size_t dot = name.find('.');
  if (dot == std::string_view::npos) return {};
  const std::string_view rest = name.substr(dot + 1);
  return rest.substr(0, rest.find('@'));
}

// The terminal's character set is the one the locale names. When the C library has no data
// for that locale (a container with only C.UTF-8, a code page 437 locale never generated),
// the name still tells how the terminal encodes its characters, so it is read from the name.
Charset LocaleCharset() {
  if (std::setlocale(LC_CTYPE, "") != nullptr) return CharsetNamed(nl_langinfo(CODESET));
  return CharsetNamed(CodesetOfLocaleName(LocaleNameFromEnvironment()));
}

// The screen model's largest side. It keeps the size the terminal had at start, within
// reason: a larger terminal shows the model in its top left corner.
constexpr int kLargestScreenSide = 1000;

// Whether the keys are read from the terminal the screen is shown on.
bool OneDevice(const Terminal& screen, const Terminal* keyboard) {
  struct stat screen_device {}, keyboard_device {};
  return keyboard != nullptr && fstat(screen.fd(), &screen_device) == 0 &&
         fstat(keyboard->fd(), &keyboard_device) == 0 && S_ISCHR(screen_device.st_mode) &&
         screen_device.st_rdev == keyboard_device.st_rdev;
}

// Whether a line feed sent to the screen keeps the column while the session holds the
// terminal: the keyboard's raw mode turns output post-processing off where both are one
// device; elsewhere the screen's own settings tell (no OPOST, or no ONLCR).
bool LineFeedKeepsColumn(const Terminal& screen, const Terminal* keyboard) {
  if (OneDevice(screen, keyboard)) return true;
  termios mode{};
  if (tcgetattr(screen.fd(), &mode) != 0) return false;
  return (mode.c_oflag & OPOST) == 0 || (mode.c_oflag & ONLCR) == 0;
}

}  // namespace

ConsoleSession::OwnedDescriptor::~OwnedDescriptor() {
  if (fd >= 0) close(fd);
}

ConsoleSession::ConsoleSession() {
  const Charset charset = LocaleCharset();
  const bool keys_from_terminal = isatty(STDIN_FILENO) == 1;
  const bool output_redirected = isatty(STDOUT_FILENO) != 1;

  if (keys_from_terminal) keyboard_tty_.emplace(STDIN_FILENO);
  if (!output_redirected) {
    screen_tty_.emplace(STDOUT_FILENO);
  } else {
    // The real screen, which the screen text no longer reaches (it shows clearing and the
    // echo of typed lines), is the controlling terminal, if there is one.
    owned_tty_.fd = open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (owned_tty_.fd >= 0) screen_tty_.emplace(owned_tty_.fd);
  }

  const TerminalSize size =
      screen_tty_ ? screen_tty_->Size().value_or(TerminalSize{}) : TerminalSize{};
  screen_ = std::make_unique<TextScreen>(std::clamp(size.columns, 1, kLargestScreenSide),
                                         std::clamp(size.rows, 1, kLargestScreenSide));

  TerminalProfile profile = DetectTerminalProfile(std::getenv("TERM"), charset);
  // A terminal without cursor addressing gets the plain lines redirected output gets.
  const bool plain_terminal = screen_tty_ && !profile.cursor_addressing;
  if (screen_tty_ && !plain_terminal) {
    const Terminal* keyboard = keyboard_tty_ ? &*keyboard_tty_ : nullptr;
    profile.traits.line_feed_keeps_column = LineFeedKeepsColumn(*screen_tty_, keyboard);
    // An answer the keyboard does not read would reach whoever reads the screen's terminal.
    profile.traits.cursor_style_asked =
        profile.traits.cursor_style_asked && OneDevice(*screen_tty_, keyboard);
    // The answers to position requests come back as input: only where it is read here. A
    // frame held back for the line's speed is sent when the wait for a key ends in time,
    // which only the terminal's keyboard does.
    const FlowSettings flow{profile.answers_position && OneDevice(*screen_tty_, keyboard),
                            keyboard != nullptr ? LineBytesPerSecond(screen_tty_->fd()) : 0};
    display_.emplace(*screen_tty_, *screen_, profile.traits, flow);
  } else if (plain_terminal) {
    plain_screen_.emplace(*screen_, [fd = screen_tty_->fd()](std::string_view bytes) {
      WriteAll(fd, bytes);
    });
  }
  ScreenOutput* shown = nullptr;  // the screen, whichever kind it is
  if (display_) shown = &*display_;
  if (plain_screen_) shown = &*plain_screen_;
  hold_.emplace(signals_, keyboard_tty_ ? &*keyboard_tty_ : nullptr, shown,
                screen_tty_ ? &*screen_tty_ : nullptr);

  auto show = [this] { hold_->Show(); };
  KeyInput* keys = nullptr;
  if (keyboard_tty_) {
    keyboard_.emplace(*keyboard_tty_, charset, std::move(profile.keys));
    session_keys_.emplace(*keyboard_, *hold_, signals_, *screen_,
                          display_ ? &*display_ : nullptr);
    keys = &*session_keys_;
  } else {
    piped_keys_ = std::make_unique<StdinKeyInput>(STDIN_FILENO, signals_, show,
                                                  [this] { hold_->AttendSignals(); });
    keys = piped_keys_.get();
  }

  ByteSink redirected;
  if (output_redirected) {
    redirected = [](std::string_view bytes) { WriteAll(STDOUT_FILENO, bytes); };
  } else if (plain_terminal) {
    redirected = [fd = screen_tty_->fd(), lines = PlainLines(charset)](std::string_view bytes) {
      WriteAll(fd, lines.Of(bytes));
    };
  }
  console_.emplace(*screen_, *keys, std::move(redirected), show,
                   plain_terminal ? PlainReader::kPlainTerminal : PlainReader::kRedirectedOutput);

  // Last, once everything the session holds is in place.
  try {
    hold_->Take();
  } catch (...) {
    GiveBack();
    throw;
  }
}

ConsoleSession::~ConsoleSession() { GiveBack(); }

void ConsoleSession::GiveBack() noexcept {
  if (session_keys_ && hold_->ShowsAtGiveBack()) session_keys_->AwaitAnswer();
  hold_->GiveBack();
}

int ConsoleSession::End(int exit_code) noexcept {
  GiveBack();
  const int ending = signals_.ending_signal();
  return ending != 0 ? 128 + ending : exit_code;
}

}  // namespace grixzarn
