#pragma once
// File services over the real file system in a fresh directory, with a fault injector in
// between, and a way to catch the failure an operation raises.

#include <functional>
#include <optional>

#include "console/files/file_services.h"
#include "console/files/file_system.h"
#include "console/run_error.h"
#include "support/fault_injector.h"
#include "support/printers.h"
#include "file_test_directory.h"

namespace grixzarn::test_support {

struct FileTestBench {
  TestDirectory directory;
  PosixFileSystem real;
  test_support::FaultInjector faults{real};
  FileServices files{faults, directory.path()};
};

// The RunError that `operation` raised; empty when it did not raise one.
inline std::optional<RunError> FailureOf(const std::function<void()>& operation) {
  try {
    operation();
  } catch (const RunError& error) {
    return error;
  }
  return std::nullopt;
}

}  // namespace grixzarn::test_support
