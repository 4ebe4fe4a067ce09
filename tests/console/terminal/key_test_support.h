#pragma once
// Readable test failures for keys: gtest prints them by name ("Ctrl-Left", "'a'").

#include "support/printers.h"
