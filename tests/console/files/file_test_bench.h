#pragma once
// File services over the real file system in a fresh directory, with a fault injector in
// between, and a way to catch the failure an operation raises: what every test of the file
// services sets up (with `using namespace test_support`).

#include <dirent.h>
#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string_view>

#include "console/files/file_services.h"
#include "console/files/posix/file_system.h"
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

// The lock wait of a test where nothing else holds the lock: any wait is a fault, and ends
// the wait (with an exception the test reports), so that a lock left held fails the test
// rather than hanging it.
struct WaitedForALock {};
inline void NeverWaits(std::chrono::steady_clock::duration) {
  ADD_FAILURE() << "waited for a lock that nothing else holds";
  throw WaitedForALock{};
}

// The process's open descriptors, the one that reads the list left out; -1 where the system
// has no /proc/self/fd.
inline int OpenDescriptors() {
  DIR* directory = opendir("/proc/self/fd");
  if (directory == nullptr) return -1;
  int count = 0;
  while (const dirent* entry = readdir(directory)) {
    if (entry->d_name[0] != '.') ++count;
  }
  closedir(directory);
  return count - 1;
}

inline std::span<const std::uint8_t> Bytes(std::string_view text) {
  return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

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
