#include "console/files/posix/file_system.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include "console/files/file_test_directory.h"

namespace grixzarn {
namespace {

// Whichever source the build takes them from (getrandom, arc4random, /dev/urandom): numbers
// that differ each time, with every bit both ways.
TEST(PosixFileSystem, UnpredictableNumbersDifferAndUseEveryBit) {
  PosixFileSystem system;
  std::set<std::uint64_t> seen;
  std::uint64_t any = 0, all = ~std::uint64_t{0};
  for (int i = 0; i < 64; ++i) {
    const std::uint64_t number = system.UnpredictableNumber();
    seen.insert(number);
    any |= number;
    all &= number;
  }
  EXPECT_EQ(seen.size(), 64u);
  EXPECT_EQ(any, ~std::uint64_t{0});
  EXPECT_EQ(all, 0u);
}

// Through the system's own calls, whatever their form; a name the file lacks is told apart
// from a file system that keeps none (ENODATA on Linux, ENOATTR elsewhere).
TEST(PosixFileSystem, AttributesGoAndComeThroughTheSystemsOwnCalls) {
  test_support::TestDirectory directory;
  directory.WriteFile("FILE", "bytes");
  PosixFileSystem system;
  const int fd = system.Open(directory.PathOf("FILE"), kOpenReadWrite, 0);
  ASSERT_GE(fd, 0);
  std::vector<std::string> names;
  const int set = system.SetAttribute(fd, "user.grixzarn-test", "kept");
  if (set == -ENOTSUP || set == -EOPNOTSUPP) {
    EXPECT_EQ(system.ListAttributes(fd, names), set) << "none set, none listed either";
    system.Close(fd);
    GTEST_SKIP() << "no user attributes in " << directory.path() << " or in this build";
  }
  ASSERT_EQ(set, 0);
  std::string value;
  EXPECT_EQ(system.GetAttribute(fd, "user.grixzarn-test", value), 0);
  EXPECT_EQ(value, "kept");
  EXPECT_EQ(system.ListAttributes(fd, names), 0);
  EXPECT_EQ(names, std::vector<std::string>{"user.grixzarn-test"});
  EXPECT_EQ(system.RemoveAttribute(fd, "user.grixzarn-test"), 0);
  EXPECT_EQ(system.GetAttribute(fd, "user.grixzarn-test", value), -kNoSuchAttribute);
  EXPECT_EQ(system.RemoveAttribute(fd, "user.grixzarn-test"), -kNoSuchAttribute);
  system.Close(fd);
}

}  // namespace
}  // namespace grixzarn
