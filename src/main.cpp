// grixzarn: the settings editor. Takes no arguments and ignores any it is given, except
// --help and --version, which answer and touch no file.

#include <cstdio>
#include <cstring>
#include <new>
#include <string>
#include <string_view>

#include "app/program_flow.h"
#include "console/failure/failure_report.h"
#include "console/files/file_services.h"

// The platform's own rooms: its file system, its console session, and how the standard
// streams are made ready and written to without a console.
#ifdef _WIN32
#include "console/files/windows/file_system.h"
#include "console/terminal/windows/console_session.h"

namespace {
using PlatformFileSystem = grixzarn::WindowsFileSystem;
void PrepareStandardStreams() {}  // a missing standard handle reads and writes as nothing
void WriteOutput(std::string_view bytes) { grixzarn::WriteStandardOutput(bytes); }
}  // namespace
#else
#include <unistd.h>

#include "console/files/posix/file_system.h"
#include "console/terminal/posix/console_session.h"
#include "console/terminal/posix/standard_descriptors.h"
#include "console/terminal/posix/terminal.h"

namespace {
using PlatformFileSystem = grixzarn::PosixFileSystem;
// Before anything is opened, so that nothing takes the number of a closed one.
void PrepareStandardStreams() { grixzarn::OpenClosedStandardDescriptors(); }
void WriteOutput(std::string_view bytes) { grixzarn::WriteAll(STDOUT_FILENO, bytes); }
}  // namespace
#endif

namespace {

constexpr const char* kUsage =
    "Usage: grixzarn\n"
    "Edits the game settings kept in GRIXZARN.DAT in the current directory through a\n"
    "one-key menu, and writes HOLLENT.CFG on quitting with Q (! leaves without saving).\n"
    "\n"
    "  --help     show this text and exit\n"
    "  --version  show the version and exit\n";

constexpr int kFailureExitCode = 255;

// The program in its console session. The session is set up inside the failure handling,
// so that running out of memory anywhere, even before the first frame, is the report
// "Out of memory" and not an abort.
int RunInConsoleSession(grixzarn::FileServices& files) {
  const grixzarn::RunError out_of_memory(grixzarn::RunErrorCode::kOutOfMemory);
  try {
    grixzarn::ConsoleSession session;  // gives the terminal back when it goes out of scope
    grixzarn::Console& console = session.console();
    return session.End(grixzarn::RunToEnd(console, files,
                                          [&] { grixzarn::RunProgramFlow(console, files); }));
  } catch (const std::bad_alloc&) {
    // No console was left to report through (the session has given the terminal back).
    std::string report = "\r\n";
    report += grixzarn::FailureReportText(out_of_memory);
    report += "\r\n";
    WriteOutput(report);
    return kFailureExitCode;
#ifdef _WIN32
  } catch (const grixzarn::ConsoleRefused& refused) {
    std::fprintf(stderr, "%s\n", refused.what());
    return kFailureExitCode;
#endif
  }
}

}  // namespace

int main(int argc, char** argv) {
  PrepareStandardStreams();

  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--help") == 0) {
      std::fputs(kUsage, stdout);
      return 0;
    }
    if (std::strcmp(argv[i], "--version") == 0) {
      std::printf("grixzarn %s\n", GRIXZARN_VERSION);
      return 0;
    }
  }

  PlatformFileSystem file_system;
  grixzarn::FileServices files(file_system);
  return RunInConsoleSession(files);
}
