#include "console/files/file_services.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <string>
#include <string_view>
#include <vector>

#include "file_test_bench.h"

namespace grixzarn {
namespace {

using test_support::Creating;
using test_support::Fault;
using test_support::FileCall;
using test_support::OnFile;
using testing::FileTestBench;

constexpr std::string_view kName = "HOLLENT.CFG";
constexpr std::string_view kOld = "old contents\r\n";

std::span<const std::uint8_t> Bytes(std::string_view text) {
  return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

TEST(FileServices, AnUnfinishedOutputFileIsDiscardedWhenAllFilesAreClosed) {
  FileTestBench bench;
  bench.directory.WriteFile(kName, kOld);
  const FileHandle file = bench.files.OpenOutput(kName);
  bench.files.WriteBuffered(file, std::string(600, 'n'));  // some of it is already out

  int reports = 0;
  bench.files.CloseAllOpenFiles([&](const RunError&) { ++reports; });
  EXPECT_EQ(reports, 0);
  EXPECT_EQ(bench.directory.ReadFile(kName), kOld);
  EXPECT_EQ(bench.directory.Names(), std::vector<std::string>{"HOLLENT.CFG"});
}

enum class Opened { kRandom, kOutputInPlace };

struct ClosingCase {
  const char* situation;
  Opened opened;
  std::vector<Fault> faults;
  std::optional<RunErrorCode> reported;
  std::string file_after;
};

TEST(FileServices, ClosingAllFlushesAndReportsAFailingFlushOnceWithTheFileClosed) {
  const auto target = OnFile(kName);
  const ClosingCase cases[] = {
      {"written in place", Opened::kOutputInPlace, {}, std::nullopt, "abc"},
      {"the disk is full", Opened::kOutputInPlace, {{FileCall::kWrite, ENOSPC, target}},
       RunErrorCode::kDiskFull, ""},
      {"the flush stores fewer bytes", Opened::kOutputInPlace,
       {{FileCall::kWrite, 0, target, 1, true, 1}}, RunErrorCode::kDiskFull, "a"},
      {"the old file cannot be cut", Opened::kOutputInPlace,
       {{FileCall::kTruncate, EROFS, target}}, RunErrorCode::kDeviceIoError,
       std::string(kOld)},
      {"syncing what was written fails", Opened::kRandom, {{FileCall::kSync, EIO, target}},
       RunErrorCode::kDeviceIoError, "abc contents\r\n"},
      {"closing reports the quota exceeded", Opened::kRandom,
       {{FileCall::kClose, EDQUOT, target}}, RunErrorCode::kDiskFull, "abc contents\r\n"},
  };
  for (const ClosingCase& c : cases) {
    SCOPED_TRACE(c.situation);
    FileTestBench bench;
    bench.directory.WriteFile(kName, kOld);
    if (c.opened == Opened::kRandom) {
      const FileHandle file = bench.files.OpenRandom(kName);
      bench.files.Write(file, Bytes("abc"));
    } else {
      bench.faults.Inject({FileCall::kOpen, EACCES, Creating(".new")});
      const FileHandle file = bench.files.OpenOutput(kName);
      bench.files.WriteBuffered(file, "abc");
    }
    for (const Fault& fault : c.faults) bench.faults.Inject(fault);

    std::vector<RunErrorCode> reported;
    bench.files.CloseAllOpenFiles([&](const RunError& error) {
      EXPECT_EQ(bench.files.open_file_count(), 0u) << "the file is closed before the report";
      reported.push_back(error.code());
    });
    EXPECT_EQ(reported, c.reported ? std::vector{*c.reported} : std::vector<RunErrorCode>{});
    bench.files.CloseAllOpenFiles([&](const RunError&) { ADD_FAILURE() << "reported again"; });
    EXPECT_EQ(bench.directory.ReadFile(kName), c.file_after);
  }
}

TEST(FileServices, OutputIntoTheOldFileCutsItOnlyWhenItsFirstBytesGoOut) {
  FileTestBench bench;
  bench.directory.WriteFile(kName, kOld);
  bench.faults.Inject({FileCall::kOpen, EACCES, Creating(".new")});
  const FileHandle file = bench.files.OpenOutput(kName);
  bench.files.WriteBuffered(file, "new");
  EXPECT_EQ(bench.directory.ReadFile(kName), kOld);
  bench.files.Close(file);
  EXPECT_EQ(bench.directory.ReadFile(kName), "new");
}

TEST(FileServices, RefusesANameThatIsNotARegularFileWithoutOpeningIt) {
  FileTestBench bench;
  ASSERT_EQ(::mkdir(bench.directory.PathOf("DIR.DAT").c_str(), 0755), 0);
  ASSERT_EQ(::mkfifo(bench.directory.PathOf("FIFO.DAT").c_str(), 0644), 0);
  ASSERT_EQ(::symlink("/dev/null", bench.directory.PathOf("NULL.DAT").c_str()), 0);
  for (const std::string_view name : {"DIR.DAT", "FIFO.DAT", "NULL.DAT"}) {
    SCOPED_TRACE(name);
    for (const bool output : {false, true}) {
      const auto failure = testing::FailureOf([&] {
        output ? bench.files.OpenOutput(name) : bench.files.OpenRandom(name);
      });
      ASSERT_TRUE(failure);
      EXPECT_EQ(failure->message(), "Path/File access error");
    }
  }
  EXPECT_EQ(bench.faults.CountOf(FileCall::kOpen), 0);
  EXPECT_EQ(bench.files.open_file_count(), 0u);
}

TEST(FileServices, PrefersTheExactNameOverOtherLetterCases) {
  FileTestBench bench;
  bench.directory.WriteFile("hollent.cfg", kOld);
  bench.directory.WriteFile("HOLLENT.CFG", kOld);
  const FileHandle file = bench.files.OpenRandom(kName);
  bench.files.Write(file, Bytes("NEW"));
  bench.files.Close(file);
  EXPECT_EQ(bench.directory.ReadFile("HOLLENT.CFG"), "NEW contents\r\n");
  EXPECT_EQ(bench.directory.ReadFile("hollent.cfg"), kOld);
}

TEST(FileServices, APartialWriteGoesOnWithTheRestAndFailsOnlyWhenNothingMoreIsStored) {
  FileTestBench bench;
  bench.faults.Inject({FileCall::kWrite, 0, OnFile("GRIXZARN.DAT"), 1, false, 5});
  const FileHandle file = bench.files.OpenRandom("GRIXZARN.DAT");
  bench.files.Write(file, Bytes("stored in two parts"));
  bench.files.Close(file);
  EXPECT_EQ(bench.directory.ReadFile("GRIXZARN.DAT"), "stored in two parts");
  EXPECT_EQ(bench.faults.CountOf(FileCall::kWrite), 2);

  bench.faults.Inject({FileCall::kWrite, 0, OnFile("GRIXZARN.DAT"), 1, true, 5});
  const FileHandle full = bench.files.OpenRandom("GRIXZARN.DAT");
  const auto failure = testing::FailureOf([&] { bench.files.Write(full, Bytes("0123456789")); });
  ASSERT_TRUE(failure);
  EXPECT_EQ(failure->message(), "Disk full");
  EXPECT_EQ(bench.files.open_file_count(), 0u) << "closed before the failure is raised";
  EXPECT_EQ(bench.directory.ReadFile("GRIXZARN.DAT"), "01234d in two parts");
}

TEST(FileServices, AFailureNamesTheCallOfTheFailingOperation) {
  FileTestBench bench;
  bench.directory.WriteFile(kName, kOld);
  bench.faults.Inject({FileCall::kRead, EIO});
  const FileHandle file = bench.files.OpenRandom(kName);
  std::array<std::uint8_t, 4> into{};
  const auto line = __LINE__ + 1;
  const auto failure = testing::FailureOf([&] { bench.files.Read(file, into); });
  ASSERT_TRUE(failure);
  EXPECT_EQ(failure->message(), "Device I/O error");
  EXPECT_EQ(failure->where().line(), line);
  EXPECT_TRUE(std::string_view(failure->where().file_name()).ends_with("file_services_test.cpp"));
  EXPECT_EQ(bench.files.open_file_count(), 1u) << "left open for the report";
}

}  // namespace
}  // namespace grixzarn
