/*
 * Checks what LaunchFileWriter leaves on disk for a settings record, both when it succeeds and
 * when a file call fails. A test builds a FileTestBench, puts an old launch file in its directory
 * where one is wanted, injects any faults, calls Write and then reads the directory back. Two
 * tables feed the loops: LaunchCases pairs a change to BaseRecord with the expected content, and
 * LaunchFailures pairs faults with the message and the file that remains. Faults go in before
 * Write, since they are matched against calls as these happen. The loops build a new bench for
 * each row, so no file or fault count carries over.
 */
#include "launch/launch_file_writer.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "console/files/file_test_bench.h"
#include "support/sample_records.h"
#include "settings/author_contact.h"

namespace grixzarn {
namespace {

using namespace std::string_literals;
using namespace std::string_view_literals;
using test_support::Creating;
using test_support::Fault;
using test_support::FileCall;
using test_support::OnFile;
using test_support::OpeningExisting;
using test_support::FileCallSeen;
using test_support::FileTestBench;

// A rename puts another inode under the name, so a number that stays the same across a Write shows
// that the file itself was rewritten. EXPECT_EQ is used because ASSERT_EQ returns without a value
// and would not compile here; if stat fails, the zeroed status makes the result 0.
ino_t Inode(const std::string& path) {
  struct stat status{};
  EXPECT_EQ(::stat(path.c_str(), &status), 0) << path;
  return status.st_ino;
}

// The banner of the standard form, written out byte by byte.
constexpr std::string_view kBannerLine1 =
    ";" "\x1b[255D" "\x1b[0m" ";" "\x1b[12C" "\x1b[0;1;30m" "\xFA\xF9\xC4" "\x1b[0m" "\xCD"
    "\x1b[0;1m" "GRIX ZARN" "\x1b[0m" "\xCD" "\x1b[0;1;30m" "\xC4\xF9\xFA" "           ";
// The seven lines that open the standard form. It is a std::string and not a constexpr view
// because kAuthorTelephone is joined in at run time. Tests that care about the form but not the
// arguments compare just this many bytes at the start of the file.
const std::string kBanner =
    std::string(kBannerLine1) + "\r\n"
    ";               By: YuRl \r\n"
    ";      Thanks for using GRIX ZARN!           \r\n"
    ";     And hey! When you get a chance       \r\n"
    ";      Come Visit me on Quillhaven \r\n"
    ";           " + std::string(kAuthorTelephone) + "\r\n"
    ";           'Home of Yurl' \r\n";
// The modem lines of BaseRecord; "BAUD:   2400 " keeps the field's trailing space.
constexpr std::string_view kModemLines =
    "BAUD:   2400 \r\n"
    "DIAL:   ATDT\r\n"
    "NUMBER: 5551234\r\n"
    "PORT:   2\r\n";
// At 49 bytes this is longer than the empty content some records give, so old bytes that were not
// cut off would show. It is also shorter than the banner's first line, so a banner form has to
// grow the file.
constexpr std::string_view kOldLaunchFile = "an older and longer launch file\r\nwith two lines\r\n";

// The expected contents rest on these values: death match and host on, episode 1, skill 3, saved
// game "OFF" and a load game that is not kOn. Changing that sample means changing the tables too.
SettingsRecord BaseRecord() { return test_support::SampleRecord("editing"); }

// Stands for a three-byte field that was never saved and equals neither kOn nor kOff. The sv
// suffix carries the length: a view made from the plain literal would stop at the first zero byte
// and be empty.
constexpr std::string_view kZeroField = "\0\0\0"sv;

// The change is applied to a fresh BaseRecord, so a row names just the fields in which it differs.
// The expected string is the whole file, not a part of it, and an empty string means a file that
// exists with no bytes.
struct LaunchCase {
  const char* record_is;
  std::function<void(SettingsRecord&)> change;
  std::string expected;
};

// Numbers are written with a column for the sign in front and a space behind: 3 becomes " 3 " and
// -3 becomes "-3 ". Episode 3 with skill -3 is therefore "-EPISODE " + " 3 " + " -SKILL " + "-3 ",
// which explains the uneven spacing in the rows. The spaces are part of the format and must not be
// tidied.
std::vector<LaunchCase> LaunchCases() {
  const std::string modem(kModemLines);
  // DeathMatch decides the whole ARGS line: kOn writes it with -DEATHMATCH, kOff writes it
  // without, and a value that is neither drops the line, episode and skill included. The
  // comparison is exact, so "on " counts as neither. LoadGame equal to kOn leaves out the banner.
  return {
      {"death match and host on", [](SettingsRecord&) {},
       kBanner + "HOST\r\n" "ARGS:  -DEATHMATCH -EPISODE  1  -SKILL  3 \r\n" + modem},
      {"death match and host off",
       [](SettingsRecord& r) { r.DeathMatch = kOff; r.Host = kOff; },
       kBanner + "\r\n" "ARGS:  -EPISODE  1  -SKILL  3 \r\n" + modem},
      {"death match and host never saved",
       [](SettingsRecord& r) { r.DeathMatch = kZeroField; r.Host = kZeroField; },
       kBanner + modem},
      {"death match in lower case, which is neither value",
       [](SettingsRecord& r) { r.DeathMatch = "on "; }, kBanner + "HOST\r\n" + modem},
      {"episode 3, skill -3", [](SettingsRecord& r) { r.Episode = 3; r.SkillLevel = -3; },
       kBanner + "HOST\r\n" "ARGS:  -DEATHMATCH -EPISODE  3  -SKILL -3 \r\n" + modem},
      {"episode and skill at their limits",
       [](SettingsRecord& r) { r.DeathMatch = kOff; r.Episode = 0; r.SkillLevel = -32768; },
       kBanner + "HOST\r\n" "ARGS:  -EPISODE  0  -SKILL -32768 \r\n" + modem},
      {"load game never saved: the standard form",
       [](SettingsRecord& r) { r.LoadGame = kZeroField; r.SavedGame = "2"; },
       kBanner + "HOST\r\n" "ARGS:  -DEATHMATCH -EPISODE  1  -SKILL  3 \r\n" + modem},
      {"load game of slot 4 with death match on",
       [](SettingsRecord& r) { r.LoadGame = kOn; r.SavedGame = "4"; },
       "HOST\r\n" "ARGS:  -DEATHMATCH -EPISODE  1  -SKILL  3  -LOADGAME 4\r\n" + modem},
      {"load game of slot 0 with death match and host off",
       [](SettingsRecord& r) {
         // A host that is off still takes up a line, an empty one, whereas a host never saved has
         // no line. The gap before -LOADGAME is one space here and two in the row with death match
         // on.
         r.LoadGame = kOn; r.SavedGame = "0"; r.DeathMatch = kOff; r.Host = kOff;
       },
       "\r\n" "ARGS:  -EPISODE  1  -SKILL  3 -LOADGAME 0\r\n" + modem},
      {"load game of slot 5 with death match and host never saved",
       [](SettingsRecord& r) {
         // Slot 5 is accepted, where 6 is not, yet its number appears nowhere in the file:
         // -LOADGAME belongs to the ARGS line, and a DeathMatch of zero bytes drops that line. The
         // modem lines are what remains.
         r.LoadGame = kOn; r.SavedGame = "5"; r.DeathMatch = kZeroField; r.Host = kZeroField;
       },
       modem},
      {"load game with saved game off", [](SettingsRecord& r) { r.LoadGame = kOn; }, ""},
      {"load game of slot 6", [](SettingsRecord& r) { r.LoadGame = kOn; r.SavedGame = "6"; },
       ""},
      {"load game of a slot with zero bytes after it",
       [](SettingsRecord& r) { r.LoadGame = kOn; r.SavedGame = "4\0\0"sv; }, ""},
      {"odd bytes in the modem fields",
       [](SettingsRecord& r) {
         // Field bytes go out untranslated, control and zero bytes included. Number holds seven
         // bytes and gets six here, so one space of padding shows before its line end, while Baud
         // gets its full five. Baud needs the sv suffix because its first byte is zero.
         r.Baud = "\x00\xFF\x0d\x0a\x1a"sv; r.Number = "\x1b[2J\x7f\x08"; r.Port = "\t";
       },
       kBanner + "HOST\r\n" "ARGS:  -DEATHMATCH -EPISODE  1  -SKILL  3 \r\n"
           "BAUD:   " "\x00\xFF\x0d\x0a\x1a"s "\r\n" "DIAL:   ATDT\r\n"
           "NUMBER: \x1b[2J\x7f\x08 \r\n" "PORT:   \t\r\n"},
  };
}

TEST(LaunchFileWriter, WritesExactlyTheBytesOfEachForm) {
  // Checks the literal before it serves as an expected value, so that a byte lost or doubled while
  // editing it is reported once, here, and not as a mismatch in the rows with a banner.
  ASSERT_EQ(kBannerLine1.size(), 77u);
  for (const LaunchCase& c : LaunchCases()) {
    SCOPED_TRACE(c.record_is);
    FileTestBench bench;
    bench.directory.WriteFile(kLaunchFileName, kOldLaunchFile);
    SettingsRecord record = BaseRecord();
    c.change(record);

    LaunchFileWriter(bench.files).Write(record);

    EXPECT_EQ(bench.directory.ReadFile(kLaunchFileName), c.expected);
    // A temporary file left beside the launch file would appear as a second name.
    EXPECT_EQ(bench.directory.Names(), std::vector<std::string>{"HOLLENT.CFG"});
    EXPECT_EQ(bench.files.open_file_count(), 0u);
  }
}

TEST(LaunchFileWriter, CreatesAMissingFileWithNormalPermissions) {
  FileTestBench bench;
  LaunchFileWriter(bench.files).Write(BaseRecord());
  EXPECT_EQ(bench.directory.ReadFile(kLaunchFileName)->substr(0, kBanner.size()), kBanner);

  // umask can be read only by setting it, so it is set and put back at once. A mask of 022 makes
  // the expected mode 0666 & ~022 = 0644.
  const mode_t mask = ::umask(022);
  ::umask(mask);
  struct stat status{};
  ASSERT_EQ(::stat(bench.directory.PathOf(kLaunchFileName).c_str(), &status), 0);
  EXPECT_EQ(status.st_mode & 07777, 0666 & ~mask);
}

// The name found on disk wins over the spelling in kLaunchFileName, so no second file appears.
// Mode 0640 differs from the 0644 that a new file gets under a mask of 022, which shows that the
// old file's mode was carried over.
TEST(LaunchFileWriter, ReplacesTheFileFoundInAnotherLetterCaseKeepingItsPermissions) {
  FileTestBench bench;
  bench.directory.WriteFile("Hollent.Cfg", kOldLaunchFile);
  ASSERT_EQ(::chmod(bench.directory.PathOf("Hollent.Cfg").c_str(), 0640), 0);

  SettingsRecord record = BaseRecord();
  record.LoadGame = kOn;
  record.SavedGame = "1";
  LaunchFileWriter(bench.files).Write(record);

  EXPECT_EQ(bench.directory.Names(), std::vector<std::string>{"Hollent.Cfg"});
  EXPECT_EQ(bench.directory.ReadFile("Hollent.Cfg"),
            "HOST\r\n" "ARGS:  -DEATHMATCH -EPISODE  1  -SKILL  3  -LOADGAME 1\r\n"s +
                std::string(kModemLines));
  struct stat status{};
  ASSERT_EQ(::stat(bench.directory.PathOf("Hollent.Cfg").c_str(), &status), 0);
  EXPECT_EQ(status.st_mode & 07777, 0640u);
}

// Renaming a new file over the link itself would turn the link into a plain file and leave
// games/launch.cfg with its old content. The writer has to resolve the link first and do the
// replacing in the target's directory, where nothing extra may stay behind either.
TEST(LaunchFileWriter, KeepsASymbolicLinkAndReplacesTheFileItNames) {
  FileTestBench bench;
  ASSERT_EQ(::mkdir(bench.directory.PathOf("games").c_str(), 0755), 0);
  bench.directory.WriteFile("games/launch.cfg", kOldLaunchFile);
  ASSERT_EQ(::symlink("games/launch.cfg", bench.directory.PathOf(kLaunchFileName).c_str()), 0);

  SettingsRecord record = BaseRecord();
  record.LoadGame = kOn;  // with SavedGame "OFF": the file is left empty
  LaunchFileWriter(bench.files).Write(record);

  struct stat status{};
  // lstat looks at the link itself; stat would follow it and report a regular file even if the
  // link were intact.
  ASSERT_EQ(::lstat(bench.directory.PathOf(kLaunchFileName).c_str(), &status), 0);
  EXPECT_TRUE(S_ISLNK(status.st_mode));
  EXPECT_EQ(bench.directory.ReadFile("games/launch.cfg"), "");
  EXPECT_EQ(bench.directory.Names(), (std::vector<std::string>{"HOLLENT.CFG", "games"}));
  EXPECT_EQ(bench.directory.Names("games"),
            std::vector<std::string>{"launch.cfg"});
}

// The directory still takes new files, so a rename over the launch file would succeed despite its
// mode. The refusal has to come from opening the old file for writing first.
TEST(LaunchFileWriter, AReadOnlyLaunchFileFailsAndStaysAsItWas) {
  if (test_support::RunningAsRoot()) GTEST_SKIP() << "root ignores file modes; the injected cases cover this";
  FileTestBench bench;
  bench.directory.WriteFile(kLaunchFileName, kOldLaunchFile);
  ASSERT_EQ(::chmod(bench.directory.PathOf(kLaunchFileName).c_str(), 0444), 0);
  const auto failure = test_support::FailureOf([&] { LaunchFileWriter(bench.files).Write(BaseRecord()); });
  ASSERT_TRUE(failure);
  EXPECT_EQ(failure->message(), "Path/File access error");
  EXPECT_EQ(bench.directory.ReadFile(kLaunchFileName), kOldLaunchFile);
}

TEST(LaunchFileWriter, WritesTheOldFileInPlaceWhenNoFileCanBeAddedBesideIt) {
  FileTestBench bench;
  bench.directory.WriteFile(kLaunchFileName, kOldLaunchFile);
  // The fault is persistent from its first match, so both calls of Write below are refused their
  // new file and have to work in place.
  bench.faults.Inject({FileCall::kOpen, EACCES, Creating(".new"), 1, true});
  // Load game on with saved game "OFF" gives empty content, so writing in place has to cut the 49
  // old bytes to none. The second Write then starts from an empty file and has to grow it.
  SettingsRecord record = BaseRecord();
  record.LoadGame = kOn;
  LaunchFileWriter(bench.files).Write(record);
  EXPECT_EQ(bench.directory.ReadFile(kLaunchFileName), "");

  LaunchFileWriter(bench.files).Write(BaseRecord());
  EXPECT_EQ(bench.directory.ReadFile(kLaunchFileName)->substr(0, kBanner.size()), kBanner);
  EXPECT_EQ(bench.directory.Names(), std::vector<std::string>{"HOLLENT.CFG"});
}

TEST(LaunchFileWriter, WritesInPlaceInADirectoryThatTakesNoNewFiles) {
  if (test_support::RunningAsRoot()) GTEST_SKIP() << "root ignores file modes; the injected cases cover this";
  FileTestBench bench;
  bench.directory.WriteFile(kLaunchFileName, kOldLaunchFile);
  // Mode 0555 forbids adding or renaming entries but leaves the existing file writable by its own
  // mode. This is the real counterpart of the injected EACCES in the test above.
  ASSERT_EQ(::chmod(bench.directory.path().c_str(), 0555), 0);
  LaunchFileWriter(bench.files).Write(BaseRecord());
  EXPECT_EQ(bench.directory.ReadFile(kLaunchFileName)->substr(0, kBanner.size()), kBanner);
  EXPECT_EQ(bench.directory.Names(), std::vector<std::string>{"HOLLENT.CFG"});
}

// With file_exists false the directory starts out empty, and file_after is then std::nullopt: a
// failed Write must not leave a partly written launch file where none was before.
struct LaunchFailure {
  const char* situation;
  bool file_exists;  // holding kOldLaunchFile
  std::vector<Fault> faults;
  std::string_view message;
  std::optional<std::string> file_after;  // empty: no launch file
};

std::vector<LaunchFailure> LaunchFailures() {
  // Opening the old file for writing (and reading, where it allows that) is refused.
  const auto read_write = OpeningExisting(kLaunchFileName, kOpenReadWrite);
  const auto write_only = OpeningExisting(kLaunchFileName, kOpenWriteOnly);
  // This copies the two matchers because the Fault that holds it outlives the function. The lambda
  // for refused below may capture by reference, as it is called only while the table is being
  // built.
  const auto existing = [=](const FileCallSeen& call) {
    return read_write(call) || write_only(call);
  };
  // It is persistent and matches both access modes, so a second try with write-only access after
  // read-write is refused with the same error.
  const auto refused = [&](int error) { return Fault{FileCall::kOpen, error, existing, 1, true}; };
  const auto create = Creating(".new");
  // Calls are matched by the end of the path, so a fault on ".new" leaves the launch file alone
  // and the reverse. In {kWrite, 0, output, 1, true, 100} the first write stores 100 bytes and
  // later ones store none, as on a disk that has just filled up.
  const auto output = OnFile(".new");
  // The last row relies on the order of its two kWriteAt faults. The first WriteAt is match 1 for
  // both, so the EIO fault lets it pass and the other stores 100 bytes. The second is match 2 for
  // the EIO fault and fails. Later ones pass, neither fault being persistent, so the 49 old bytes
  // can be put back.
  const auto in_place = OnFile(kLaunchFileName);
  const std::string old(kOldLaunchFile);
  return {
      {"a directory of the path does not exist", true, {refused(ENOTDIR)}, "Path not found",
       old},
      {"a sharing violation", true, {refused(ETXTBSY)}, "Permission denied", old},
      {"a lock violation", true, {refused(EAGAIN)}, "Permission denied", old},
      {"a read-only file", true, {refused(EACCES)}, "Path/File access error", old},
      {"a write-protected disk", true, {refused(EROFS)}, "Permission denied", old},
      {"no file handle is left", true, {refused(EMFILE)}, "Too many files", old},
      {"opening fails for another reason", true, {refused(ELOOP)}, "Too many files", old},
      {"creating is refused", false, {{FileCall::kOpen, EACCES, create}},
       "Path/File access error", std::nullopt},
      {"the system reports the new name as not found", false,
       {{FileCall::kOpen, ENOENT, create}}, "File not found", std::nullopt},
      {"the directory is full", false, {{FileCall::kOpen, ENOSPC, create}}, "Too many files",
       std::nullopt},
      {"no file handle is left for creating", false, {{FileCall::kOpen, EMFILE, create}},
       "Too many files", std::nullopt},
      {"creating fails for another reason", false, {{FileCall::kOpen, EINVAL, create}},
       "Too many files", std::nullopt},
      // Only a directory that refuses the new file has the old one written in place.
      {"no file handle is left for the new file", true, {{FileCall::kOpen, EMFILE, create}},
       "Too many files", old},
      {"a device error while making the new file", true, {{FileCall::kOpen, EIO, create}},
       "Device I/O error", old},
      {"a new file on a full disk, and the old one's room too small",
       true, {{FileCall::kWrite, 0, output, 1, true, 100}, {FileCall::kWriteAt, ENOSPC, in_place}},
       "Disk full", old},
      {"a new file without room, and no old one", false, {{FileCall::kWrite, ENOSPC, output}},
       "Disk full", std::nullopt},
      {"a device failure while writing", true, {{FileCall::kWrite, EIO, output}},
       "Device I/O error", old},
      {"syncing the new file fails", true, {{FileCall::kSync, EIO, output}},
       "Device I/O error", old},
      {"putting the new file in place fails", true, {{FileCall::kRename, EIO}},
       "Device I/O error", old},
      {"a new file cannot be put in place", false, {{FileCall::kRename, EIO}},
       "Device I/O error", std::nullopt},
      // Written in place, a failure after part of the content went out puts the old bytes
      // and length back.
      {"in place, the device fails after part of the content", true,
       {{FileCall::kOpen, EACCES, create}, {FileCall::kWriteAt, EIO, in_place, 2},
        {FileCall::kWriteAt, 0, in_place, 1, false, 100}},
       "Device I/O error", old},
  };
}

// Without room for the new file's blocks the old file's do: it is written in place.
TEST(LaunchFileWriter, OnAFullDiskTheOldFilesRoomTakesTheNewContent) {
  // Three ways for a disk to run out of room: a write that comes up short and then stores nothing,
  // a write that fails outright, and a quota that is reported as late as the sync.
  for (const Fault& full : {Fault{FileCall::kWrite, 0, OnFile(".new"), 1, true, 100},
                            Fault{FileCall::kWrite, ENOSPC, OnFile(".new")},
                            Fault{FileCall::kSync, EDQUOT, OnFile(".new")}}) {
    FileTestBench bench;
    // Unlike the 49 bytes of kOldLaunchFile, this file is large enough to hold the whole banner in
    // the blocks it already has.
    bench.directory.WriteFile(kLaunchFileName, std::string(1000, 'o'));
    const ino_t before = Inode(bench.directory.PathOf(kLaunchFileName));
    bench.faults.Inject(full);
    LaunchFileWriter(bench.files).Write(BaseRecord());
    EXPECT_EQ(bench.directory.ReadFile(kLaunchFileName)->substr(0, kBanner.size()), kBanner);
    EXPECT_EQ(Inode(bench.directory.PathOf(kLaunchFileName)), before) << "in place";
    EXPECT_EQ(bench.directory.Names(), std::vector<std::string>{"HOLLENT.CFG"});
  }
}

TEST(LaunchFileWriterFailures, EachEndsWithItsMessageAndLeavesTheOldFileWhole) {
  for (const LaunchFailure& c : LaunchFailures()) {
    SCOPED_TRACE(c.situation);
    FileTestBench bench;
    if (c.file_exists) bench.directory.WriteFile(kLaunchFileName, kOldLaunchFile);
    // Faults are tried in the order they are injected, so the order within a row matters when two
    // of them match the same call.
    for (const Fault& fault : c.faults) bench.faults.Inject(fault);

    const auto failure =
        test_support::FailureOf([&] { LaunchFileWriter(bench.files).Write(BaseRecord()); });
    ASSERT_TRUE(failure);
    EXPECT_EQ(failure->message(), c.message);

    int reports = 0;
    // Closing whatever the failed Write left open must raise no second error, and the file is read
    // back after that, in its final state.
    bench.files.CloseAllOpenFiles([&](const RunError&) { ++reports; });
    EXPECT_EQ(reports, 0);
    EXPECT_EQ(bench.directory.ReadFile(kLaunchFileName), c.file_after);
    EXPECT_EQ(bench.directory.Names(), c.file_after ? std::vector<std::string>{"HOLLENT.CFG"}
                                                    : std::vector<std::string>{})
        << "no new file is left behind";
  }
}

}  // namespace
}  // namespace grixzarn
