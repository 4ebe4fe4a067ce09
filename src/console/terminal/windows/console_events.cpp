#include "console/terminal/windows/console_events.h"

#include <windows.h>

#include "console/program_end.h"

namespace grixzarn {

namespace {

constexpr int kHangUpSignal = 1;     // SIGHUP's number: exit code 129
constexpr int kInterruptSignal = 2;  // SIGINT's: 130
// Windows ends the process when the handler returns from a close, logoff or shutdown (or
// after 5 s). The handler waits this long for the program to give the console back and exit.
constexpr DWORD kHangUpGrace = 4500;

std::atomic<ConsoleEvents*> installed{nullptr};

BOOL WINAPI OnConsoleEvent(DWORD event) {
  ConsoleEvents* events = installed.load();
  if (events == nullptr) return FALSE;
  switch (event) {
    case CTRL_C_EVENT:
    case CTRL_BREAK_EVENT:
      events->Break();
      return TRUE;
    case CTRL_CLOSE_EVENT:
    case CTRL_LOGOFF_EVENT:
    case CTRL_SHUTDOWN_EVENT:
      events->HangUp();
      Sleep(kHangUpGrace);  // the program exits meanwhile, ending this thread with it
      return TRUE;
    default:
      return FALSE;
  }
}

}  // namespace

ConsoleEvents::ConsoleEvents() : wake_(CreateEventW(nullptr, FALSE, FALSE, nullptr)) {
  installed.store(this);
  SetConsoleCtrlHandler(OnConsoleEvent, TRUE);
}

ConsoleEvents::~ConsoleEvents() {
  SetConsoleCtrlHandler(OnConsoleEvent, FALSE);
  installed.store(nullptr);
  if (wake_ != nullptr) CloseHandle(wake_);
}

void ConsoleEvents::Attend() {
  if (hung_up_.load()) throw SignalEnding{kHangUpSignal};
  if (breaks_end_ && TakeBreak()) throw SignalEnding{kInterruptSignal};
}

void ConsoleEvents::Break() {
  breaks_.fetch_add(1);
  if (wake_ != nullptr) SetEvent(wake_);
}

void ConsoleEvents::HangUp() {
  hung_up_.store(true);
  if (wake_ != nullptr) SetEvent(wake_);
}

}  // namespace grixzarn
