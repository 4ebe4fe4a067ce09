#pragma once
// The one way the program ends on a failure, and the exit steps it shares with a break.

#include <functional>
#include <string>

#include "console/console.h"
#include "console/files/file_services.h"
#include "console/run_error.h"

namespace grixzarn {

// The name the failure report gives for the program's module: exactly 8 characters.
inline constexpr std::string_view kModuleName = "GRIXZARN";

// "Disk full in module GRIXZARN at address 1A2B:03C4": the message, the module and where the
// failing operation was called, in upper-case hexadecimal.
std::string FailureReportText(const RunError& error);

// Runs the program flow and finishes it the way it ended:
// - EndProgram: open files closed, exit code 0;
// - a break during a line entry: open files closed, the exit pause, exit code 0;
// - a failure: the report at the cursor (a line end first), open files closed (a failing
//   flush gives a second report), the exit pause, exit code 255;
// - an ending signal while waiting for a key: nothing more written, 128 + the signal.
// The exit pause happens only when neither standard input nor standard output is redirected.
int RunToEnd(Console& console, FileServices& files, const std::function<void()>& flow);

// "Press any key to return to system": a short fixed wait, the keys typed ahead dropped, then
// one key.
void ExitPause(Console& console);

}  // namespace grixzarn
