#include "console/failure/failure_report.h"

#include <chrono>
#include <cstdio>
#include <new>
#include <thread>

#include "console/program_end.h"

namespace grixzarn {

namespace {

// Long enough that a key still held down when the failure came is not taken as the answer.
constexpr std::chrono::milliseconds kExitPauseWait{500};

void Report(Console& console, const RunError& error) {
  console.LineEnd();
  WriteLine(console, FailureReportText(error));
}

// The exit pause, where it is wanted; an ending signal during it still ends at once.
int FinishWithPause(Console& console, int exit_code) {
  if (console.input_redirected() || console.output_redirected()) return exit_code;
  try {
    ExitPause(console);
  } catch (const SignalEnding& ending) {
    return 128 + ending.signal_number;
  }
  return exit_code;
}

}  // namespace

std::string FailureReportText(const RunError& error) {
  const ErrorAddress address = error.address();
  char location[10];
  std::snprintf(location, sizeof location, "%04X:%04X", address.segment, address.offset);
  std::string text(error.message());
  text += " in module ";
  text += kModuleName;
  text += " at address ";
  text += location;
  return text;
}

void ExitPause(Console& console) {
  console.LineEnd();
  Write(console, "Press any key to return to system");
  console.ShowNow();
  std::this_thread::sleep_for(kExitPauseWait);
  console.DiscardTypeAhead();
  console.ReadKeyEvent();  // an extended key arrives whole, so nothing of it is left
  console.LineEnd();
}

int RunToEnd(Console& console, FileServices& files, const std::function<void()>& flow) {
  auto close_files = [&] {
    files.CloseAllOpenFiles([&](const RunError& error) { Report(console, error); });
  };
  try {
    try {
      flow();
      return 0;  // the flow never returns; as good as EndProgram if it does
    } catch (const std::bad_alloc&) {
      throw RunError(RunErrorCode::kOutOfMemory);
    }
  } catch (const ProgramEnd& end) {
    close_files();
    return end.exit_code;
  } catch (const SignalEnding& ending) {
    return 128 + ending.signal_number;
  } catch (const BreakEnding&) {
    close_files();
    return FinishWithPause(console, 0);
  } catch (const RunError& error) {
    Report(console, error);
    close_files();
    return FinishWithPause(console, 255);
  }
}

}  // namespace grixzarn
