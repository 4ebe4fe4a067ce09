// grixzarn: the settings editor. Takes no arguments and ignores any it is given, except
// --help and --version, which answer and touch no file.

#include <cstdio>
#include <cstring>

#include "app/program_flow.h"
#include "console/terminal/console_session.h"
#include "console/failure/failure_report.h"
#include "console/files/file_services.h"
#include "console/files/file_system.h"

namespace {

constexpr const char* kUsage =
    "Usage: grixzarn\n"
    "Edits the game settings kept in GRIXZARN.DAT in the current directory through a\n"
    "one-key menu, and writes HOLLENT.CFG on quitting with Q (! leaves without saving).\n"
    "\n"
    "  --help     show this text and exit\n"
    "  --version  show the version and exit\n";

}  // namespace

int main(int argc, char** argv) {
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

  grixzarn::PosixFileSystem file_system;
  grixzarn::FileServices files(file_system);
  int exit_code = 0;
  {
    grixzarn::ConsoleSession session;  // gives the terminal back when it goes out of scope
    grixzarn::Console& console = session.console();
    exit_code = grixzarn::RunToEnd(console, files,
                                   [&] { grixzarn::RunProgramFlow(console, files); });
  }
  return exit_code;
}
