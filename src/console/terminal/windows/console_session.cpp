#include "console/terminal/windows/console_session.h"

#include <windows.h>

#include <algorithm>
#include <atomic>
#include <csignal>

#include "console/terminal/windows/handle_output.h"
#include "console/terminal/windows/piped_keys.h"

namespace grixzarn {

namespace {

// The screen model's largest side, as on every platform.
constexpr int kLargestScreenSide = 1000;

// The session of the run, for a crash: the console is given back before Windows reports
// the crash and ends the process, as a normal end gives it back.
std::atomic<ConsoleSession*> crash_session{nullptr};

LONG WINAPI OnCrash(EXCEPTION_POINTERS* /*exception*/) {
  if (ConsoleSession* session = crash_session.exchange(nullptr)) session->GiveBackAfterCrash();
  return EXCEPTION_CONTINUE_SEARCH;
}

// abort (std::terminate's end among them) raises SIGABRT rather than an exception.
void OnAbort(int signal_number) {
  if (ConsoleSession* session = crash_session.exchange(nullptr)) session->GiveBackAfterCrash();
  std::signal(signal_number, SIG_DFL);
  std::raise(signal_number);
}

bool IsConsole(HANDLE handle) {
  DWORD mode = 0;
  return handle != nullptr && handle != INVALID_HANDLE_VALUE && GetConsoleMode(handle, &mode);
}

}  // namespace

void WriteStandardOutput(std::string_view bytes) {
  WriteAllTo(GetStdHandle(STD_OUTPUT_HANDLE), bytes);
}

ConsoleSession::ConsoleSession() {
  const HANDLE input = GetStdHandle(STD_INPUT_HANDLE);
  const HANDLE output = GetStdHandle(STD_OUTPUT_HANDLE);
  const bool keys_from_console = IsConsole(input);
  const bool output_redirected = !IsConsole(output);

  // The screen: standard output where it is the console; where it is redirected and the
  // keys are typed at a console, that console's own screen, which still shows clearing and
  // the echo of typed lines. Keys and output both redirected: a script, with no screen.
  HANDLE screen_handle = nullptr;
  if (!output_redirected) {
    screen_handle = output;
  } else if (keys_from_console) {
    owned_output_ = CreateFileW(L"CONOUT$", GENERIC_READ | GENERIC_WRITE,
                                FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0,
                                nullptr);
    if (owned_output_ == INVALID_HANDLE_VALUE) owned_output_ = nullptr;
    if (IsConsole(owned_output_)) screen_handle = owned_output_;
  }

  const ConsoleSize size = screen_handle != nullptr
                               ? ConsoleWindowSize(screen_handle).value_or(ConsoleSize{})
                               : ConsoleSize{};
  screen_ = std::make_unique<TextScreen>(std::clamp(size.columns, 1, kLargestScreenSide),
                                         std::clamp(size.rows, 1, kLargestScreenSide));
  if (screen_handle != nullptr) display_.emplace(screen_handle, *screen_);

  auto show = [this] {
    if (display_) display_->Show();
  };
  KeyInput* keys = nullptr;
  if (keys_from_console) {
    keyboard_.emplace(input, events_, show, [this] {
      if (display_) display_->Resized();
    });
    keys = &*keyboard_;
  } else {
    // A Ctrl-C or Ctrl-Break typed at a console meanwhile ends the script as SIGINT would.
    events_.BreaksEnd(true);
    piped_ = std::make_unique<PipedKeys>(input, events_, show);
    keys = piped_.get();
  }

  ByteSink redirected;
  if (output_redirected) {
    redirected = [output](std::string_view bytes) { WriteAllTo(output, bytes); };
  }
  console_.emplace(*screen_, *keys, std::move(redirected), show);

  // Last, once everything the session holds is in place.
  if (display_ && !display_->Take()) {
    GiveBack();
    throw ConsoleRefused{};
  }
  if (keyboard_) keyboard_->Take();
  crash_session.store(this);
  SetUnhandledExceptionFilter(OnCrash);
  std::signal(SIGABRT, OnAbort);
}

ConsoleSession::~ConsoleSession() { GiveBack(); }

int ConsoleSession::End(int exit_code) noexcept {
  GiveBack();
  return exit_code;
}

void ConsoleSession::GiveBackAfterCrash() const {
  if (keyboard_) keyboard_->GiveBackAfterCrash();
  if (display_) display_->GiveBackAfterCrash();
}

void ConsoleSession::GiveBack() {
  crash_session.store(nullptr);
  if (keyboard_) keyboard_->GiveBack();
  if (display_) display_->GiveBack();
  if (owned_output_ != nullptr) CloseHandle(std::exchange(owned_output_, nullptr));
}

}  // namespace grixzarn
