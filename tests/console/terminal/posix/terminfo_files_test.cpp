#include "console/terminal/posix/terminfo_files.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "console/keys/terminfo.h"
#include "console/keys/terminfo_tools.h"

namespace grixzarn {
namespace {

namespace fs = std::filesystem;

void WriteFile(const std::string& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary) << bytes;
}

TEST(TerminfoFiles, ReadARegularFileWholeAndNothingElse) {
  test_support::TemporaryDirectory root;
  const std::string entry(1000, 'x');
  WriteFile(root.path() + "/entry", entry);
  EXPECT_EQ(ReadTerminfoFile(root.path() + "/entry"), entry);
  EXPECT_EQ(ReadTerminfoFile(root.path() + "/missing"), std::nullopt);

  // A FIFO, a directory and an oversized file in an entry's place are no entry, and the FIFO
  // must not make the search wait for a writer.
  ASSERT_EQ(::mkfifo((root.path() + "/fifo").c_str(), 0600), 0);
  fs::create_directories(root.path() + "/dir");
  WriteFile(root.path() + "/big", std::string(TerminfoEntry::kMaxFileSize + 1, '\0'));
  for (const char* name : {"fifo", "dir", "big"}) {
    EXPECT_EQ(ReadTerminfoFile(root.path() + "/" + name), std::nullopt) << name;
  }
}

}  // namespace
}  // namespace grixzarn
