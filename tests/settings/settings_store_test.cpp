/*
 * Checks how SettingsStore keeps one 33-byte record at the start of the data file, and what a
 * failing file call does to the record and the file. The fixture tests save and load through a
 * bench and compare raw bytes as well as records, so an error made alike in both directions still
 * shows. DataFileFailures lists faults with the message, the remaining content and the number of
 * files still open, and the last test runs that table. Faults must be injected before the
 * operation they are meant for, and leftover files are closed before the content is compared.
 */
#include "settings/settings_store.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <string>
#include <string_view>
#include <vector>

#include "console/files/file_test_bench.h"
#include "support/sample_records.h"

namespace grixzarn {
namespace {

using namespace std::string_view_literals;
using test_support::Creating;
using test_support::Fault;
using test_support::FileCall;
using test_support::FileCallSeen;
using test_support::OnFile;
using test_support::OpeningExisting;
using test_support::FileTestBench;

SettingsRecord SampleRecord() { return test_support::SampleRecord("store"); }

// SampleRecord as stored: SkillLevel 3 is 03 00 at offset 23, Episode 2 is 02 00 at 25.
constexpr std::string_view kSampleBytes =
    "ON " "OFF" "9600 " "ATDT" "5551234" "2" "\x03\x00"sv "\x02\x00"sv "4  " "OFF";
// It has the length of a record, so a full save replaces it entirely. The letter x does not occur
// in kSampleBytes, so a save that was cut off would show as a mix of the two.
constexpr std::string_view kOldBytes = "xxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxx";  // 33 bytes

// The bench has to be declared before the store, because members are initialised in that order and
// the store is built from bench.files. GoogleTest makes a new fixture for each test, so no test
// sees another's files or faults.
class SettingsStoreTest : public testing::Test {
 protected:
  FileTestBench bench;
  SettingsStore store{bench.files};

  // Looks under the exact name kDataFileName, so a test whose file is spelled in another letter
  // case reads it by that spelling.
  std::optional<std::string> DataFile() const { return bench.directory.ReadFile(kDataFileName); }
};

TEST_F(SettingsStoreTest, SavesTheRecordFieldByFieldAtOffsetZero) {
  ASSERT_EQ(kSampleBytes.size(), kRecordSize);
  store.Save(SampleRecord());
  const auto bytes = DataFile();
  ASSERT_TRUE(bytes);
  EXPECT_EQ(*bytes, kSampleBytes);
  // Numbers are stored low byte first whatever the machine: 3 is 03 00, where the other order
  // would give 00 03.
  EXPECT_EQ(bytes->substr(23, 2), "\x03\x00"sv);
  EXPECT_EQ(store.Load(), SampleRecord());
  EXPECT_EQ(bench.files.open_file_count(), 0u);
}

// Carriage return, line feed, 0x1A and zero bytes have special meaning in text files, and none
// here: the file is neither translated nor cut off at them. The numbers take their extreme
// patterns too, -32768 as 00 80 and -1 as FF FF.
TEST_F(SettingsStoreTest, KeepsAnyBytesOfARecordAsTheyAre) {
  SettingsRecord odd;
  odd.DeathMatch = "\xFF\x00\x1b"sv;
  odd.Number = "\x0d\x0a\x1a\x00\x80\xA6 "sv;
  odd.SkillLevel = -32768;
  odd.Episode = -1;
  store.Save(odd);
  EXPECT_EQ(store.Load(), odd);
}

// Loading creates the file but writes nothing to it, so it stays at length 0. Bytes that cannot be
// read count as zero, which makes an empty file load as a default SettingsRecord.
TEST_F(SettingsStoreTest, LoadCreatesAMissingFileEmptyAndReadsZeroBytes) {
  EXPECT_EQ(store.Load(), SettingsRecord{});
  EXPECT_EQ(bench.directory.Names(), std::vector<std::string>{"GRIXZARN.DAT"});
  EXPECT_EQ(DataFile(), "");
  EXPECT_EQ(bench.files.open_file_count(), 0u);
}

// Ten bytes reach into the middle of the third field: "ON " and "OFF" are whole, the baud rate has
// "9600" and a zero byte in place of its trailing space, and later fields are all zeros.
TEST_F(SettingsStoreTest, AShortFileIsZeroFilledAndGrowsTo33BytesOnSave) {
  bench.directory.WriteFile(kDataFileName, kSampleBytes.substr(0, 10));
  RecordBytes expected{};
  std::copy_n(kSampleBytes.begin(), 10, expected.begin());
  EXPECT_EQ(store.Load(), FromBytes(expected));

  store.Save(SampleRecord());
  EXPECT_EQ(DataFile(), kSampleBytes);
}

// The file is 33 + 17 = 50 bytes long. Byte 32 is the record's last and must be x, not the s that
// starts the tail. Saving must not truncate the file, or the tail would be lost.
TEST_F(SettingsStoreTest, ALongerFileKeepsItsBytesAfterTheRecord) {
  const std::string tail = "seventeen bytes!!";
  bench.directory.WriteFile(kDataFileName, std::string(kOldBytes) + tail);
  EXPECT_EQ(ToBytes(store.Load())[32], 'x');
  store.Save(SampleRecord());
  EXPECT_EQ(DataFile(), std::string(kSampleBytes) + tail);
}

TEST_F(SettingsStoreTest, UsesTheDataFileFoundInAnotherLetterCase) {
  bench.directory.WriteFile("grixzarn.dat", kSampleBytes);
  EXPECT_EQ(store.Load(), SampleRecord());
  SettingsRecord changed = SampleRecord();
  changed.Port = "4";
  store.Save(changed);
  EXPECT_EQ(bench.directory.Names(), std::vector<std::string>{"grixzarn.dat"});
  // Port is the single byte at offset 22, after fields of 3, 3, 5, 4 and 7 bytes.
  EXPECT_EQ(bench.directory.ReadFile("grixzarn.dat")->substr(22, 1), "4");
}

TEST_F(SettingsStoreTest, AReadOnlyFileLoadsButCannotBeSaved) {
  if (test_support::RunningAsRoot()) GTEST_SKIP() << "root ignores file modes; the injected cases cover this";
  bench.directory.WriteFile(kDataFileName, kSampleBytes);
  ASSERT_EQ(::chmod(bench.directory.PathOf(kDataFileName).c_str(), 0444), 0);
  EXPECT_EQ(store.Load(), SampleRecord());
  const auto failure = test_support::FailureOf([&] { store.Save(SettingsRecord{}); });
  ASSERT_TRUE(failure);
  EXPECT_EQ(failure->message(), "Path/File access error");
  EXPECT_EQ(DataFile(), kSampleBytes);
}

// The store tries read-write, then write-only, then read-only access, and a refused try is not
// reported as long as a later one opens the file in a way that suits the operation.
TEST_F(SettingsStoreTest, OpeningFallsBackToWriteOnlyThenReadOnlySilently) {
  bench.directory.WriteFile(kDataFileName, kSampleBytes);
  // Persistent, so read-write access stays refused for the Load further down as well.
  bench.faults.Inject({FileCall::kOpen, EACCES, OpeningExisting(kDataFileName, kOpenReadWrite),
                       1, true});
  store.Save(SettingsRecord{});  // write-only is enough for saving
  EXPECT_EQ(DataFile(), std::string(kRecordSize, '\0'));

  bench.faults.Inject({FileCall::kOpen, EACCES, OpeningExisting(kDataFileName, kOpenWriteOnly),
                       1, true});
  // The Save above filled the file with zero bytes, so the sample is put back to give Load
  // something it can be told apart by.
  bench.directory.WriteFile(kDataFileName, kSampleBytes);
  EXPECT_EQ(store.Load(), SampleRecord());  // read-only is enough for loading

  // Refused calls are recorded too, since the injector notes a call before it looks for a fault.
  // The expected list is the two tries of Save followed by the three of Load.
  std::vector<OpenFlags> access_modes;
  for (const FileCallSeen& call : bench.faults.calls()) {
    if (call.call == FileCall::kOpen) access_modes.push_back(call.flags & kOpenAccessMask);
  }
  EXPECT_EQ(access_modes, (std::vector<OpenFlags>{kOpenReadWrite, kOpenWriteOnly, kOpenReadWrite,
                                                  kOpenWriteOnly, kOpenReadOnly}));
}

// This uses the real file system and a directory that was never made. Creating the file there must
// report the missing path, not a missing file.
TEST_F(SettingsStoreTest, AMissingDirectoryIsPathNotFound) {
  PosixFileSystem real;
  FileServices files(real, bench.directory.PathOf("gone"));
  SettingsStore elsewhere(files);
  const auto failure = test_support::FailureOf([&] { elsewhere.Load(); });
  ASSERT_TRUE(failure);
  EXPECT_EQ(failure->message(), "Path not found");
}

enum class Operation { kLoad, kSave };

// In file_after, std::nullopt means that no file was made, while an empty string means that one
// was made and holds nothing, as after a failed first save.
struct FailureCase {
  const char* situation;
  Operation operation;
  bool file_exists;  // holding kOldBytes
  std::vector<Fault> faults;
  std::string_view message;
  std::optional<std::string> file_after;  // empty: no data file
  // It is 1 where the file was opened but could not then be read or written for lack of access, a
  // lock or a device failure. It is 0 where opening itself failed, and also after a full disk, a
  // failed sync or a failed close.
  std::size_t open_after_failure;         // files left for CloseAllOpenFiles
};

std::vector<FailureCase> DataFileFailures() {
  // These three tell the tries apart by access mode. Refusing rw alone lets the write-only try
  // succeed, which is why such a file stays open when Load then fails. Refusing rw and wo leaves a
  // read-only file that Save cannot use, and the message follows the error of the refused opening:
  // EACCES and EROFS differ there.
  const auto rw = OpeningExisting(kDataFileName, kOpenReadWrite);
  const auto wo = OpeningExisting(kDataFileName, kOpenWriteOnly);
  const auto ro = OpeningExisting(kDataFileName, kOpenReadOnly);
  const auto create = Creating(kDataFileName);
  // In {kWriteAt, 0, data, 1, false, 10} the first write stores 10 of the 33 bytes. That alone
  // counts as a full disk; the fault is not persistent, so the writes that restore the old bytes
  // get through. A failed sync or close comes after the whole record was written, so those rows
  // expect the new bytes.
  const auto data = OnFile(kDataFileName);
  const std::string old(kOldBytes);
  return {
      {"a directory of the path does not exist", Operation::kLoad, true,
       {{FileCall::kOpen, ENOTDIR, rw}}, "Path not found", old, 0},
      {"no file handle is left", Operation::kLoad, true,
       {{FileCall::kOpen, EMFILE, rw}}, "Too many files", old, 0},
      {"the directory has no room for the new file", Operation::kLoad, false,
       {{FileCall::kOpen, ENOSPC, create}}, "Too many files", std::nullopt, 0},
      {"the system reports the new name as not found", Operation::kLoad, false,
       {{FileCall::kOpen, ENOENT, create}}, "File not found", std::nullopt, 0},
      {"creating is refused", Operation::kLoad, false,
       {{FileCall::kOpen, EACCES, create}}, "Path/File access error", std::nullopt, 0},
      {"creating fails for another reason", Operation::kLoad, false,
       {{FileCall::kOpen, EINVAL, create}}, "Path/File access error", std::nullopt, 0},
      {"a sharing violation", Operation::kSave, true,
       {{FileCall::kOpen, EBUSY, rw}}, "Permission denied", old, 0},
      {"a lock violation while writing", Operation::kSave, true,
       {{FileCall::kWriteAt, EAGAIN, data}}, "Permission denied", old, 1},
      {"every way of opening is refused", Operation::kLoad, true,
       {{FileCall::kOpen, EACCES, rw}, {FileCall::kOpen, EACCES, wo},
        {FileCall::kOpen, EACCES, ro}},
       "Path/File access error", old, 0},
      {"opening fails for another reason", Operation::kLoad, true,
       {{FileCall::kOpen, ELOOP, rw}}, "Path/File access error", old, 0},
      {"saving a file that opens only read-only", Operation::kSave, true,
       {{FileCall::kOpen, EACCES, rw}, {FileCall::kOpen, EACCES, wo}},
       "Path/File access error", old, 1},
      {"saving a file that opens only read-only, for sharing", Operation::kSave, true,
       {{FileCall::kOpen, ETXTBSY, rw}, {FileCall::kOpen, ETXTBSY, wo}},
       "Permission denied", old, 1},
      {"saving to a write-protected disk", Operation::kSave, true,
       {{FileCall::kOpen, EROFS, rw}, {FileCall::kOpen, EROFS, wo}},
       "Permission denied", old, 1},
      {"loading a file that opens only write-only", Operation::kLoad, true,
       {{FileCall::kOpen, EACCES, rw}}, "Path/File access error", old, 1},
      // The record is never left torn: what a failing write stored is put back.
      {"the write stores fewer than 33 bytes", Operation::kSave, true,
       {{FileCall::kWriteAt, 0, data, 1, false, 10}}, "Disk full", old, 0},
      {"the write stores fewer than 33 bytes in a new file", Operation::kSave, false,
       {{FileCall::kWriteAt, 0, data, 1, false, 10}}, "Disk full", "", 0},
      {"the disk is full", Operation::kSave, true,
       {{FileCall::kWriteAt, ENOSPC, data}}, "Disk full", old, 0},
      {"the current drive is not valid", Operation::kLoad, true,
       {{FileCall::kOpen, ENODEV, rw}}, "Device unavailable", old, 0},
      {"the disk is not ready", Operation::kLoad, true,
       {{FileCall::kOpen, ENOMEDIUM, rw}}, "Disk not ready", old, 0},
      {"the medium cannot be read", Operation::kLoad, true,
       {{FileCall::kRead, EBADMSG, data}}, "Disk-media error", old, 1},
      {"another device failure", Operation::kLoad, true,
       {{FileCall::kRead, EIO, data}}, "Device I/O error", old, 1},
      {"syncing the saved record fails", Operation::kSave, true,
       {{FileCall::kSync, EIO, data}}, "Device I/O error", std::string(kSampleBytes), 0},
      {"closing reports the quota exceeded", Operation::kSave, true,
       {{FileCall::kClose, EDQUOT, data}}, "Disk full", std::string(kSampleBytes), 0},
  };
}

TEST(SettingsStoreFailures, EachEndsWithItsMessageAndLeavesTheFileAsExpected) {
  for (const FailureCase& c : DataFileFailures()) {
    SCOPED_TRACE(c.situation);
    FileTestBench bench;
    if (c.file_exists) bench.directory.WriteFile(kDataFileName, kOldBytes);
    for (const Fault& fault : c.faults) bench.faults.Inject(fault);
    SettingsStore store(bench.files);

    const auto failure = test_support::FailureOf([&] {
      if (c.operation == Operation::kLoad) {
        store.Load();
      } else {
        store.Save(SampleRecord());
      }
    });
    ASSERT_TRUE(failure);
    EXPECT_EQ(failure->message(), c.message);
    // Only the end is compared, because the directories in front of the name depend on how the
    // build passes source paths to the compiler.
    EXPECT_TRUE(std::string_view(failure->where().file_name()).ends_with("settings_store.cpp"))
        << "the report names the store's call: " << failure->where().file_name();
    // Counted before CloseAllOpenFiles, which brings the number to 0 in every row and would hide
    // the difference.
    EXPECT_EQ(bench.files.open_file_count(), c.open_after_failure);

    int reports = 0;
    bench.files.CloseAllOpenFiles([&](const RunError&) { ++reports; });
    EXPECT_EQ(reports, 0);
    EXPECT_EQ(bench.files.open_file_count(), 0u);
    EXPECT_EQ(bench.directory.ReadFile(kDataFileName), c.file_after);
  }
}

}  // namespace
}  // namespace grixzarn
