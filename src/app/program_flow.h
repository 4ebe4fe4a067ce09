#pragma once

#include "console/console.h"
#include "console/files/file_services.h"

namespace grixzarn {

// The whole run: load the record, the menu loop until "Q" or "!", then save, write the launch
// file and end. Never returns: every way out ends the program (EndProgram, a break or a
// failure), for the handler around it to finish.
[[noreturn]] void RunProgramFlow(Console& console, FileServices& files);

}  // namespace grixzarn
