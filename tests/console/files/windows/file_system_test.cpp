/*
 * Runs the Windows file system against real files in scratch folders, first call by call, then
 * beneath the file services. The direct tests check the results and negative error numbers it
 * returns, and look at the folder itself to see that the disk agrees. A table then takes Windows
 * error codes through both mapping stages to the message a user reads. Last come the sweeps: a
 * clean run through a fault injector records its calls, and that list drives repeated runs in
 * fresh folders, with one call failed or the run killed at a chosen point.
 */
#include "console/files/windows/file_system.h"

#include <windows.h>
#include <gtest/gtest.h>

#include <cerrno>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "console/files/error_mapping.h"
#include "console/files/file_services.h"
#include "console/files/windows/scratch_folder.h"
#include "console/files/windows/system_errors.h"
#include "support/fault_injector.h"

namespace grixzarn {
namespace {

using test_support::FaultInjector;
using test_support::FileCall;
using test_support::FileCallSeen;
using test_support::ScratchFolder;

// Exclusive creation succeeds only while the name is free, so the same flags used again on the
// same path must give -EEXIST.
constexpr OpenFlags kNewFile = kOpenReadWrite | kOpenCreate | kOpenExclusive;

// Reads from the current offset, not from the start, so callers that have written must seek back
// first. A negative result ends the loop just as end of file does, and a failed read therefore
// shows up as missing text in the caller's comparison.
std::string ReadAll(FileSystem& fs, int fd) {
  std::string bytes;
  char buffer[64];
  for (ByteCount got; (got = fs.Read(fd, buffer, sizeof buffer)) > 0;) {
    bytes.append(buffer, static_cast<std::size_t>(got));
  }
  return bytes;
}

// One file is carried through the whole test, and each step relies on what the one before left:
// the offset, the length and the mode.
TEST(WindowsFileSystem, OpensWritesReadsAndCutsAsTheSeamPromises) {
  ScratchFolder folder;
  WindowsFileSystem fs;
  const std::string path = folder.PathOf("GRIXZARN.DAT");
  EXPECT_EQ(fs.Open(path, kOpenReadWrite, 0), -ENOENT) << "a missing file is created next";
  // A missing folder must be told apart from a missing file: the first gives ENOTDIR, the second
  // ENOENT, and the two lead to different messages.
  EXPECT_EQ(fs.Open(folder.PathOf("no folder\\GRIXZARN.DAT"), kOpenReadWrite | kOpenCreate,
                    0666),
            -ENOTDIR)
      << "a missing folder is \"Path not found\"";

  const int fd = fs.Open(path, kNewFile, 0666);
  ASSERT_GE(fd, 3) << "no file is taken for a standard stream";
  EXPECT_EQ(fs.Open(path, kNewFile, 0666), -EEXIST);
  EXPECT_EQ(fs.Write(fd, "hello world", 11), 11);
  EXPECT_EQ(fs.WriteAt(fd, "HE", 2, 0), 2);
  EXPECT_EQ(fs.Seek(fd, 0, SEEK_CUR), 11) << "a positioned write leaves the offset alone";
  EXPECT_EQ(fs.Seek(fd, 0, SEEK_SET), 0);
  EXPECT_EQ(ReadAll(fs, fd), "HEllo world");
  // Five of the eleven bytes remain, "HEllo", which is the size the status below has to report.
  EXPECT_EQ(fs.Truncate(fd, 5), 0);
  EXPECT_EQ(fs.Sync(fd), 0);

  FileStatus status{};
  ASSERT_EQ(fs.StatOpen(fd, status), 0);
  EXPECT_TRUE(IsRegularFile(status.mode));
  EXPECT_EQ(status.size, 5);
  EXPECT_EQ(status.links, 1u);
  EXPECT_EQ(status.mode & 0777, 0666u);
  EXPECT_EQ(fs.ChangeMode(fd, 0444), 0);
  ASSERT_EQ(fs.StatOpen(fd, status), 0);
  EXPECT_EQ(status.mode & 0777, 0444u) << "read-only";
  // Asked of Windows itself, so a mode that was only remembered beside the descriptor would not
  // pass.
  EXPECT_NE(folder.AttributesOf("GRIXZARN.DAT") & FILE_ATTRIBUTE_READONLY, 0u);
  EXPECT_EQ(fs.Close(fd), 0);
  EXPECT_EQ(fs.Close(fd), -EBADF);

  FileStatus named{};
  ASSERT_EQ(fs.Stat(path, named), 0);
  // The status taken through the descriptor before it was closed and the one taken by path must
  // name the same file.
  EXPECT_EQ(named.file_number, status.file_number);
  ASSERT_EQ(fs.Stat(folder.path(), named), 0);
  EXPECT_TRUE(IsDirectory(named.mode));
  std::vector<std::string> names;
  ASSERT_EQ(fs.ListDirectory(folder.path(), names), 0);
  EXPECT_EQ(names, std::vector<std::string>{"GRIXZARN.DAT"});
  const int directory = fs.Open(folder.path(), kOpenReadOnly | kOpenDirectory, 0);
  EXPECT_GE(directory, 3) << "a folder opens for its sync";
  (void)fs.Close(directory);
  EXPECT_EQ(fs.Open(path, kOpenReadOnly | kOpenDirectory, 0), -ENOTDIR);
}

TEST(WindowsFileSystem, TheLockKeepsOtherCopiesOutButNoReaderOrWriter) {
  ScratchFolder folder;
  WindowsFileSystem fs;
  folder.Put("GRIXZARN.DAT", "record");
  const std::string path = folder.PathOf("GRIXZARN.DAT");
  // Two openings in one process stand in for two copies of the program, which works only if the
  // lock belongs to the opening and not to the process.
  const int saving = fs.Open(path, kOpenReadWrite, 0);
  const int other = fs.Open(path, kOpenReadWrite, 0);
  ASSERT_GE(saving, 0);
  ASSERT_GE(other, 0);
  EXPECT_EQ(fs.TryLock(saving), 0);
  EXPECT_EQ(fs.TryLock(other), -EWOULDBLOCK) << "another opening is kept out";
  EXPECT_EQ(ReadAll(fs, other), "record") << "the lock is no byte range readers meet";
  EXPECT_EQ(fs.WriteAt(other, "R", 1, 0), 1);
  EXPECT_EQ(fs.Close(saving), 0);
  EXPECT_EQ(fs.TryLock(other), 0) << "the lock goes with its handle";
  (void)fs.Close(other);
}

TEST(WindowsFileSystem, RenamePutsTheNewFileInPlaceWithTheOldOnesAttributes) {
  ScratchFolder folder;
  WindowsFileSystem fs;
  folder.Put("HOLLENT.CFG", "old\r\n");
  // Only the old file is hidden, so a hidden file after the rename can have got that from nowhere
  // else.
  SetFileAttributesW(WideName(folder.PathOf("HOLLENT.CFG")).c_str(), FILE_ATTRIBUTE_HIDDEN);
  folder.Put("HOLLENT.NEW", "new\r\n");
  // The new file is still open, as a save holds it until it has the name.
  const int held = fs.Open(folder.PathOf("HOLLENT.NEW"), kOpenWriteOnly, 0);
  ASSERT_GE(held, 0);
  // Windows refuses to rename an open file unless its opening shared delete access, so success
  // here depends on how Open shares its files too.
  EXPECT_EQ(fs.Rename(folder.PathOf("HOLLENT.NEW"), folder.PathOf("HOLLENT.CFG")), 0);
  (void)fs.Close(held);
  EXPECT_EQ(folder.Contents("HOLLENT.CFG"), "new\r\n");
  EXPECT_EQ(folder.Contents("HOLLENT.NEW"), "<none>");
  EXPECT_NE(folder.AttributesOf("HOLLENT.CFG") & FILE_ATTRIBUTE_HIDDEN, 0u)
      << "the old file's attributes are kept";

  folder.Put("B.new", "b");
  EXPECT_EQ(fs.Rename(folder.PathOf("B.new"), folder.PathOf("B")), 0) << "no old file";
  EXPECT_EQ(folder.Contents("B"), "b");
}

TEST(WindowsSystemErrors, ReachTheFailureMessagesOfTheirSituations) {
  const struct {
    DWORD windows_error;
    FileStep step;
    OpenMode mode;
    const char* message;
  } cases[] = {
      {ERROR_PATH_NOT_FOUND, FileStep::kOpen, OpenMode::kRandom, "Path not found"},
      {ERROR_PATH_NOT_FOUND, FileStep::kCreate, OpenMode::kRandom, "Path not found"},
      {ERROR_FILE_NOT_FOUND, FileStep::kCreate, OpenMode::kRandom, "File not found"},
      {ERROR_TOO_MANY_OPEN_FILES, FileStep::kOpen, OpenMode::kRandom, "Too many files"},
      {ERROR_ACCESS_DENIED, FileStep::kOpen, OpenMode::kRandom, "Path/File access error"},
      {ERROR_ACCESS_DENIED, FileStep::kCreate, OpenMode::kRandom, "Path/File access error"},
      {ERROR_SHARING_VIOLATION, FileStep::kOpen, OpenMode::kRandom, "Permission denied"},
      {ERROR_LOCK_VIOLATION, FileStep::kWrite, OpenMode::kRandom, "Permission denied"},
      {ERROR_WRITE_PROTECT, FileStep::kWrite, OpenMode::kRandom, "Permission denied"},
      {ERROR_DISK_FULL, FileStep::kWrite, OpenMode::kRandom, "Disk full"},
      {ERROR_HANDLE_DISK_FULL, FileStep::kFlush, OpenMode::kOutput, "Disk full"},
      {ERROR_DISK_FULL, FileStep::kCreate, OpenMode::kOutput, "Too many files"},
      {ERROR_INVALID_DRIVE, FileStep::kOpen, OpenMode::kRandom, "Device unavailable"},
      {ERROR_NOT_READY, FileStep::kOpen, OpenMode::kRandom, "Disk not ready"},
      {ERROR_CRC, FileStep::kRead, OpenMode::kRandom, "Disk-media error"},
      {ERROR_GEN_FAILURE, FileStep::kRead, OpenMode::kRandom, "Device I/O error"},
      {ERROR_NOT_ENOUGH_MEMORY, FileStep::kOpen, OpenMode::kRandom, "Out of memory"},
      {0x7FFF, FileStep::kWrite, OpenMode::kRandom, "Device I/O error"},  // unknown
  };
  for (const auto& c : cases) {
    // The Windows code becomes an error number first, and the step and mode then choose the
    // message. Access denied and a sharing violation differ in message at the same step and mode,
    // so the first stage must not merge them. A full disk reads "Disk full" on a write, but "Too
    // many files" when an output file is created.
    const RunError error = ErrorFor({c.step, ErrorNumberFor(c.windows_error)}, c.mode,
                                    CallSite::current());
    EXPECT_EQ(error.message(), c.message)
        << "Windows error " << c.windows_error << " at " << StepName(c.step);
  }
}

// Each call of a clean run through the real file system failed in turn, and the run killed
// before each: what is on disk is the old file or the new one, whole.
void SweepEveryCall(const std::function<void(FileServices&)>& run, std::string_view name,
                    std::string_view old, std::string_view now,
                    const std::function<bool(const std::string&)>& whole) {
  // One run in a folder of its own, so nothing a failed or killed run leaves can reach the next.
  // Returns what the named file holds afterwards.
  const auto once = [&](const std::function<void(FaultInjector&)>& prepare,
                        std::vector<FileCallSeen>* calls) {
    ScratchFolder folder;
    folder.Put(name, old);
    WindowsFileSystem real;
    FaultInjector faults(real);
    prepare(faults);
    {
      // The services are gone by the end of this block, before the folder is listed and the file
      // read back.
      FileServices files(faults, folder.path());
      try {
        // An injected fault may well surface as a RunError; it is dropped because the sweep judges
        // only what is on disk.
        run(files);
      } catch (const RunError&) {
      }
      files.CloseAllOpenFiles([](const RunError&) {});
    }
    // Only the clean run asks for its calls, so only there must the folder hold nothing else; a
    // killed run has no chance to clear up its new file.
    if (calls != nullptr) {
      *calls = faults.calls();
      std::vector<std::string> names;
      (void)real.ListDirectory(folder.path(), names);
      EXPECT_EQ(names, std::vector<std::string>{std::string(name)}) << "nothing left beside it";
    }
    return folder.Contents(name);
  };
  std::vector<FileCallSeen> calls;
  // The sweep takes its positions from this run, so it stops here if the clean run does not give
  // the expected content.
  ASSERT_EQ(once([](FaultInjector&) {}, &calls), now);
  std::map<FileCall, int> occurrence;
  for (std::size_t k = 0; k < calls.size(); ++k) {
    const FileCall call = calls[k].call;
    // Faults are counted per kind of call, kills over all calls. If the run goes open, write,
    // open, the third call is failed as the second open but killed as call 3. Both rely on the
    // rerun making the same calls up to that point.
    const int nth = ++occurrence[call];
    for (const int error : {EIO, ENOSPC}) {
      const std::string content =
          once([&](FaultInjector& f) { f.Inject({call, error, {}, nth}); }, nullptr);
      EXPECT_TRUE(whole(content)) << "call " << k + 1 << " (" << calls[k].path
                                  << ") fails with " << error << ": " << content;
    }
    const std::string content =
        once([&](FaultInjector& f) { f.KillAt(static_cast<int>(k) + 1); }, nullptr);
    EXPECT_TRUE(whole(content)) << "killed before call " << k + 1 << ": " << content;
  }
}

TEST(WindowsFileSystem, EveryFailureAndKillLeavesTheOldOrTheNewLaunchFileWhole) {
  // The old text has 45 bytes and the new one 14, so new bytes written over the old without a cut
  // would leave a tail of 31 and match neither.
  constexpr std::string_view kOld = "an old launch file, longer than the new one\r\n";
  constexpr std::string_view kNew = "BAUD:   9600\r\n";
  SweepEveryCall(
      [&](FileServices& files) {
        const FileHandle file = files.OpenOutput("HOLLENT.CFG");
        files.AddOutput(file, kNew);
        files.Close(file);
      },
      "HOLLENT.CFG", kOld, kNew,
      [&](const std::string& content) { return content == kOld || content == kNew; });
}

TEST(WindowsFileSystem, EveryFailureAndKillLeavesTheRecordOldOrNewNeverTorn) {
  const std::string old(40, 'o');  // a record and a tail that stays
  const std::string record(33, 'n');
  // The first 33 of the 40 bytes are replaced and the last 7 stay. A write stopped after 10 bytes
  // would leave 10 of n and 30 of o, which the check below rejects.
  const std::string saved = record + old.substr(33);
  SweepEveryCall(
      [&](FileServices& files) {
        const FileHandle file = files.OpenRandom("GRIXZARN.DAT");
        files.WriteAt(file, 0,
                      {reinterpret_cast<const std::uint8_t*>(record.data()), record.size()});
        files.Close(file);
      },
      "GRIXZARN.DAT", old, saved,
      [&](const std::string& content) { return content == old || content == saved; });
}

}  // namespace
}  // namespace grixzarn
