/*
 * Checks the exact bytes a TextFile produces and the moment at which they reach the disk.
 */
#include "console/files/text_file.h"

#include <gtest/gtest.h>

#include <string>

#include "file_test_bench.h"

namespace grixzarn {
namespace {

using test_support::FileCall;
using test_support::FileTestBench;

TEST(TextFile, LinesEndInCrLfAndEveryByteIsStoredUnchangedWithoutWrapping) {
  FileTestBench bench;
  std::string every_byte;
  // The counter is an int because a one-byte type could never reach 256 and end the loop.
  for (int byte = 0; byte < 256; ++byte) every_byte += static_cast<char>(byte);

  TextFile file(bench.files, "OUT.TXT");
  Write(file, every_byte);
  WriteLine(file, "end");
  WriteNumber(file, 0);
  WriteNumberLine(file, -32768);
  file.Close();

  // A number gets a trailing space, and a leading one unless a minus sign takes that place.
  EXPECT_EQ(bench.directory.ReadFile("OUT.TXT"), every_byte + "end\r\n" " 0 " "-32768 \r\n");
}

TEST(TextFile, TheWholeContentIsWrittenAtClosingAndOnlyThenAppearsUnderItsName) {
  FileTestBench bench;
  TextFile file(bench.files, "OUT.TXT");
  Write(file, std::string(1100, 'a'));
  WriteLine(file, "b");
  EXPECT_EQ(bench.faults.CountOf(FileCall::kWrite), 0);
  EXPECT_FALSE(bench.directory.ReadFile("OUT.TXT"));
  file.Close();
  // All 1103 bytes, 1100 letters plus "b\r\n", go out in a single write.
  EXPECT_EQ(bench.faults.CountOf(FileCall::kWrite), 1);
  EXPECT_EQ(bench.directory.ReadFile("OUT.TXT"), std::string(1100, 'a') + "b\r\n");
  EXPECT_EQ(bench.directory.Names(), std::vector<std::string>{"OUT.TXT"});
}

}  // namespace
}  // namespace grixzarn
