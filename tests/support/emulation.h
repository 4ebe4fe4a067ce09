#pragma once
// What a test cannot do under the emulator a cross build runs the tests in (qemu-user, named
// by the toolchain file in GRIXZARN_EMULATOR), to be skipped there with its reason.

#include <gtest/gtest.h>

#include <cstdlib>
#include <string_view>

namespace grixzarn::test_support {

// qemu-i386 hangs in fork: the child never runs.
inline const char* ForkHangsHere() {
  const char* emulator = std::getenv("GRIXZARN_EMULATOR");
  return emulator != nullptr && std::string_view(emulator) == "qemu-i386"
             ? "qemu-i386 hangs in fork, which this test needs"
             : nullptr;
}

}  // namespace grixzarn::test_support

// At the start of a test that forks.
#define GRIXZARN_SKIP_WHERE_FORK_HANGS()                                              \
  do {                                                                                \
    if (const char* why = ::grixzarn::test_support::ForkHangsHere()) GTEST_SKIP() << why; \
  } while (false)
