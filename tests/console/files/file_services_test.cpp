/*
 * Runs the file services on real files in a temporary directory, with an injector between them and
 * the system that makes chosen calls fail. Each test builds a fresh bench, sets up files and
 * faults, performs an operation, and then checks the result through the directory itself rather
 * than through the services. Faults have to be in place before the call they are meant to hit.
 * Failures are caught as RunError values, and a file left open by one is ended by
 * CloseAllOpenFiles. Locks are probed through a separate opening, and two tests fork because a
 * size limit and a lock's owner are matters of a whole process.
 */
#include "console/files/file_services.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <chrono>
#include <string>
#include <string_view>
#include <vector>

#include "file_test_bench.h"
#include "support/emulation.h"

namespace grixzarn {
namespace {

using namespace test_support;

constexpr std::string_view kName = "HOLLENT.CFG";
// Fourteen bytes. A three-byte write at offset 0 replaces just "old", so the surviving " contents"
// shows that the rest was not touched.
constexpr std::string_view kOld = "old contents\r\n";

TEST(FileServices, AnOutputFileStillOpenAtTheEndIsDiscardedAndTheOldFileStaysWhole) {
  for (const bool in_place : {false, true}) {
    SCOPED_TRACE(in_place ? "written in place" : "replaced");
    FileTestBench bench;
    bench.directory.WriteFile(kName, kOld);
    // Refusing to create the .new file forces the other way of writing, straight over the existing
    // file.
    if (in_place) bench.faults.Inject({FileCall::kOpen, EACCES, Creating(".new")});
    const FileHandle file = bench.files.OpenOutput(kName);
    // Added but never closed with Close, which is the step that would put the new text under the
    // real name.
    bench.files.AddOutput(file, std::string(600, 'n'));

    int reports = 0;
    bench.files.CloseAllOpenFiles([&](const RunError&) { ++reports; });
    EXPECT_EQ(reports, 0);
    EXPECT_EQ(bench.directory.ReadFile(kName), kOld);
    // The directory holds the one name again, so the replacing way has also removed its unfinished
    // .new file.
    EXPECT_EQ(bench.directory.Names(), std::vector<std::string>{"HOLLENT.CFG"});
  }
}

TEST(FileServices, ClosingAllReportsAFailingSyncOrCloseOnceWithTheFileClosed) {
  // A random file is written under its own name, so the sync and close faults are aimed at the
  // target and not at a .new file.
  const auto target = OnFile(kName);
  const struct {
    const char* situation;
    std::vector<Fault> faults;
    std::optional<RunErrorCode> reported;
  } cases[] = {
      {"nothing fails", {}, std::nullopt},
      {"syncing what was written fails", {{FileCall::kSync, EIO, target}},
       RunErrorCode::kDeviceIoError},
      {"closing reports the quota exceeded", {{FileCall::kClose, EDQUOT, target}},
       RunErrorCode::kDiskFull},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.situation);
    FileTestBench bench;
    bench.directory.WriteFile(kName, kOld);
    // Written before the faults go in, so the failure can come from the closing alone.
    bench.files.WriteAt(bench.files.OpenRandom(kName), 0, Bytes("abc"));
    for (const Fault& fault : c.faults) bench.faults.Inject(fault);

    std::vector<RunErrorCode> reported;
    bench.files.CloseAllOpenFiles([&](const RunError& error) {
      EXPECT_EQ(bench.files.open_file_count(), 0u) << "the file is closed before the report";
      reported.push_back(error.code());
    });
    // Compares the number of reports and their code at once: no expected code means an empty list,
    // otherwise a list of exactly one.
    EXPECT_EQ(reported, c.reported ? std::vector{*c.reported} : std::vector<RunErrorCode>{});
    bench.files.CloseAllOpenFiles([&](const RunError&) { ADD_FAILURE() << "reported again"; });
    // The bytes had already reached the file, so a failing sync or close is reported without
    // undoing the write.
    EXPECT_EQ(bench.directory.ReadFile(kName), "abc contents\r\n");
  }
}

// The file is never shorter than its old content before the new one is all there: the new
// bytes go over the old ones in one write, and only then is the file cut.
TEST(FileServices, OutputInPlaceWritesOverTheOldContentBeforeCuttingIt) {
  FileTestBench bench;
  bench.directory.WriteFile(kName, kOld);
  bench.faults.Inject({FileCall::kOpen, EACCES, Creating(".new")});
  const FileHandle file = bench.files.OpenOutput(kName);
  bench.files.AddOutput(file, "new");
  // AddOutput leaves the file alone; the change comes with Close.
  EXPECT_EQ(bench.directory.ReadFile(kName), kOld);
  bench.files.Close(file);
  EXPECT_EQ(bench.directory.ReadFile(kName), "new");
  // Keeps just the calls that change content, in the order they were made, so opens, reads and
  // syncs do not disturb the comparison.
  std::vector<FileCall> changes;
  for (const FileCallSeen& call : bench.faults.calls()) {
    if (call.call == FileCall::kWriteAt || call.call == FileCall::kWrite ||
        call.call == FileCall::kTruncate) {
      changes.push_back(call.call);
    }
  }
  // Three bytes go over the first three of fourteen, and the cut then takes the length from 14 to
  // 3. Without the cut the file would read "new contents"; with the cut first, a failing write
  // would have lost the old text.
  EXPECT_EQ(changes, (std::vector{FileCall::kWriteAt, FileCall::kTruncate}));
}

TEST(FileServices, RefusesANameThatIsNotARegularFileWithoutOpeningIt) {
  FileTestBench bench;
  ASSERT_EQ(::mkdir(bench.directory.PathOf("DIR.DAT").c_str(), 0755), 0);
  ASSERT_EQ(::mkfifo(bench.directory.PathOf("FIFO.DAT").c_str(), 0644), 0);
  // The link itself is harmless to look at, but it leads to a device, so the check has to judge
  // what the name finally refers to.
  ASSERT_EQ(::symlink("/dev/null", bench.directory.PathOf("NULL.DAT").c_str()), 0);
  for (const std::string_view name : {"DIR.DAT", "FIFO.DAT", "NULL.DAT"}) {
    SCOPED_TRACE(name);
    for (const bool output : {false, true}) {
      const auto failure = test_support::FailureOf([&] {
        output ? bench.files.OpenOutput(name) : bench.files.OpenRandom(name);
      });
      ASSERT_TRUE(failure);
      EXPECT_EQ(failure->message(), "Path/File access error");
    }
    // Lock answers a refused name with an empty lock, where the two openings raise an error.
    EXPECT_FALSE(bench.files.Lock(name, NeverWaits).held());
  }
  // Looking at the kind of file must come before the open call: opening a FIFO can block until its
  // other end is opened, and opening a device can have effects of its own.
  EXPECT_EQ(bench.faults.CountOf(FileCall::kOpen), 0);
  EXPECT_EQ(bench.files.open_file_count(), 0u);
}

// The exact name sorts after an all-capital one, so the first match in sorted order is the
// wrong one: only preferring the exact name finds it, for every way of opening.
TEST(FileServices, PrefersTheExactNameOverOtherLetterCases) {
  constexpr std::string_view kExact = "Hollent.Cfg";
  for (const std::string_view way : {"random", "output", "lock"}) {
    SCOPED_TRACE(way);
    FileTestBench bench;
    for (const char* name : {"HOLLENT.CFG", "Hollent.Cfg", "hollent.cfg"}) {
      bench.directory.WriteFile(name, kOld);
    }
    if (way == "random") {
      const FileHandle file = bench.files.OpenRandom(kExact);
      bench.files.WriteAt(file, 0, Bytes("NEW"));
      bench.files.Close(file);
    } else if (way == "output") {
      const FileHandle file = bench.files.OpenOutput(kExact);
      // Output replaces the whole content while the other ways change three bytes, so the full
      // text is given here for one expectation to fit all three.
      bench.files.AddOutput(file, "NEW contents\r\n");
      bench.files.Close(file);
    } else {
      // The lock and the opening under it must settle on the same file, or the write would go to a
      // file that is not locked.
      const FileLock lock = bench.files.Lock(kExact, NeverWaits);
      const FileHandle file = bench.files.OpenRandom(kExact);
      bench.files.WriteAt(file, 0, Bytes("NEW"));
      bench.files.Close(file);
    }
    EXPECT_EQ(bench.directory.ReadFile("Hollent.Cfg"), "NEW contents\r\n");
    EXPECT_EQ(bench.directory.ReadFile("HOLLENT.CFG"), kOld);
    EXPECT_EQ(bench.directory.ReadFile("hollent.cfg"), kOld);
  }
}

// A listing that fails, even part way, may hide the user's file in another letter case: it
// fails the opening as the system's error says, and no file is made in its place.
TEST(FileServices, AFolderThatCannotBeListedFailsTheOpeningAndMakesNoFile) {
  struct Case {
    int error;
    // The same errno can read differently by way of opening: EOVERFLOW is an access error for
    // random and "Too many files" for output.
    std::string_view random, output;  // the messages of each way of opening
  };
  for (const Case& c : {Case{EIO, "Device I/O error", "Device I/O error"},
                        Case{EOVERFLOW, "Path/File access error", "Too many files"},
                        Case{ENOENT, "Path not found", "Path not found"}}) {
    for (const bool random : {true, false}) {
      SCOPED_TRACE(std::string(strerror(c.error)) + (random ? ", random" : ", output"));
      FileTestBench bench;
      // Present in lower case only, so just the listing can connect it with kName. Skipping a
      // failed listing would leave a second file, HOLLENT.CFG, beside it.
      bench.directory.WriteFile("hollent.cfg", kOld);
      bench.faults.Inject({FileCall::kListDirectory, c.error});
      const auto failure = FailureOf([&] {
        if (random) {
          (void)bench.files.OpenRandom(kName);
        } else {
          (void)bench.files.OpenOutput(kName);
        }
      });
      ASSERT_TRUE(failure) << "opened without knowing what the folder holds";
      EXPECT_EQ(failure->message(), random ? c.random : c.output);
      // The cause names the listing as the failing step, apart from the message, which is chosen
      // by error and way of opening.
      EXPECT_EQ(failure->cause(), (RunErrorCause{"list", c.error}));
      EXPECT_EQ(bench.directory.Names(), std::vector<std::string>{"hollent.cfg"});
      EXPECT_EQ(bench.directory.ReadFile("hollent.cfg"), kOld);
      EXPECT_EQ(bench.files.open_file_count(), 0u);
    }
  }
  FileTestBench bench;  // a lock then takes nothing: the save's opening says why
  bench.directory.WriteFile("hollent.cfg", kOld);
  bench.faults.Inject({FileCall::kListDirectory, EIO});
  // The lock does not raise the listing's error, and it must not create the file either, as it
  // would for a name that is truly missing.
  EXPECT_FALSE(bench.files.Lock(kName, NeverWaits).held());
  EXPECT_EQ(bench.directory.Names(), std::vector<std::string>{"hollent.cfg"});
}

TEST(FileServices, APositionedWriteThatFailsPartWayPutsTheOldBytesBack) {
  const auto data = OnFile("GRIXZARN.DAT");
  const std::string longer = "0123456789abcdefghij";  // the write covers its bytes 2 to 11
  // The lengths cover three kinds of repair. Four bytes stored in the 20-byte file need bytes 2 to
  // 5 put back. Six stored in the 5-byte file reach length 8, so bytes 2 to 4 are put back and the
  // file is cut to 5. Nine stored in the empty file reach length 11, and the cut goes back to 0.
  const struct {
    const char* situation;
    std::string old_file;
    Fault fault;
    std::string_view message;
  } cases[] = {
      {"part stored, in a longer file", longer, {FileCall::kWriteAt, 0, data, 1, false, 4},
       "Disk full"},
      {"part stored, in a file that grows", "01234", {FileCall::kWriteAt, 0, data, 1, false, 6},
       "Disk full"},
      {"part stored, in an empty file", "", {FileCall::kWriteAt, 0, data, 1, false, 9},
       "Disk full"},
      {"nothing stored", longer, {FileCall::kWriteAt, 0, data, 1, false, 0}, "Disk full"},
      {"the file-size limit", "01234", {FileCall::kWriteAt, EFBIG, data}, "Disk full"},
      {"a device error", longer, {FileCall::kWriteAt, EIO, data}, "Device I/O error"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.situation);
    FileTestBench bench;
    bench.directory.WriteFile("GRIXZARN.DAT", c.old_file);
    bench.faults.Inject(c.fault);
    const FileHandle file = bench.files.OpenRandom("GRIXZARN.DAT");
    const auto failure =
        test_support::FailureOf([&] { bench.files.WriteAt(file, 2, Bytes("NEW-RECORD")); });
    ASSERT_TRUE(failure);
    EXPECT_EQ(failure->message(), c.message);
    // A failed write leaves the file open, so it is closed before the content is compared.
    bench.files.CloseAllOpenFiles([](const RunError&) {});
    EXPECT_EQ(bench.directory.ReadFile("GRIXZARN.DAT"), c.old_file);
  }
}

TEST(FileServices, AWriteOnlyFileGetsItsOldLengthBackWhereItsBytesCannotBeRead) {
  FileTestBench bench;
  bench.directory.WriteFile("GRIXZARN.DAT", "01234");
  // Refusing to open for both reading and writing leaves a write-only opening, through which the
  // old bytes cannot be saved beforehand.
  bench.faults.Inject({FileCall::kOpen, EACCES, test_support::OpeningExisting("DAT", O_RDWR)});
  // Eight of the ten bytes are stored, making "NEW-RECO". Cutting back to the old length of 5
  // leaves "NEW-R": the length is restored, the content is not.
  bench.faults.Inject({FileCall::kWriteAt, 0, OnFile("GRIXZARN.DAT"), 1, false, 8});
  const FileHandle file = bench.files.OpenRandom("GRIXZARN.DAT");
  EXPECT_TRUE(test_support::FailureOf([&] { bench.files.WriteAt(file, 0, Bytes("NEW-RECORD")); }));
  EXPECT_EQ(bench.directory.ReadFile("GRIXZARN.DAT"), "NEW-R") << "cut back to 5 bytes";
}

// A real file-size limit, in a child process (the limit is the process's), with SIGXFSZ
// ignored so that the write fails instead of ending the process.
TEST(FileServices, AWriteBeyondTheFileSizeLimitLeavesTheOldBytes) {
  GRIXZARN_SKIP_WHERE_FORK_HANGS();
  FileTestBench bench;
  bench.directory.WriteFile("GRIXZARN.DAT", "0123456789");
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  // The child leaves by _exit, so its copy of the bench is not destroyed and the directory stays
  // for the parent to read. A test failure recorded in the child would be lost, so the result
  // travels as the exit status.
  if (child == 0) {
    ::signal(SIGXFSZ, SIG_IGN);
    // The old file has 10 bytes and the record 33, so the write starts within the limit of 20 and
    // crosses it. Part of the record may be stored before the failure, and that part has to be
    // undone.
    const rlimit limit{20, 20};
    ::setrlimit(RLIMIT_FSIZE, &limit);
    // A file system without the injector, so the error comes from the kernel.
    PosixFileSystem real;
    FileServices files(real, bench.directory.path());
    const FileHandle file = files.OpenRandom("GRIXZARN.DAT");
    const auto failure = test_support::FailureOf(
        [&] { files.WriteAt(file, 0, Bytes("a new record of 33 bytes, whole!!")); });
    ::_exit(failure && failure->message() == "Disk full" ? 0 : 1);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the write failed as Disk full";
  EXPECT_EQ(bench.directory.ReadFile("GRIXZARN.DAT"), "0123456789");
}

TEST(FileServices, AFailureNamesTheCallOfTheFailingOperation) {
  FileTestBench bench;
  bench.directory.WriteFile(kName, kOld);
  bench.faults.Inject({FileCall::kRead, EIO});
  const FileHandle file = bench.files.OpenRandom(kName);
  std::array<std::uint8_t, 4> into{};
  // The cause travels with the error: the step and the system's errno.
  const auto line = __LINE__ + 1;
  // This call must stay on the line right after the one that takes __LINE__ + 1, as that number is
  // compared with where().
  const auto failure = test_support::FailureOf([&] { bench.files.Read(file, into); });
  ASSERT_TRUE(failure);
  EXPECT_EQ(failure->message(), "Device I/O error");
  EXPECT_EQ(failure->cause(), (RunErrorCause{"read", EIO}));
  EXPECT_EQ(failure->where().line(), line);
  EXPECT_TRUE(std::string_view(failure->where().file_name()).ends_with("file_services_test.cpp"));
  EXPECT_EQ(bench.files.open_file_count(), 1u) << "left open for the report";
}

// Whether another opening of the file can take its lock now.
bool LockIsFree(const std::string& path) {
  // An flock belongs to one opening of a file, not to the process, so a fresh open conflicts even
  // with a lock this same process holds. A file that cannot be opened counts as not free.
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  const bool free = fd >= 0 && ::flock(fd, LOCK_EX | LOCK_NB) == 0;
  // Closing also gives up the lock just taken, so the probe does not get in the way of later
  // tries.
  if (fd >= 0) ::close(fd);
  return free;
}

TEST(FileServices, ALockHoldsUntilItGoesOrItsProcessEnds) {
  GRIXZARN_SKIP_WHERE_FORK_HANGS();
  FileTestBench bench;
  const std::string path = bench.directory.PathOf("GRIXZARN.DAT");
  {
    const FileLock lock = bench.files.Lock("GRIXZARN.DAT", NeverWaits);
    EXPECT_TRUE(lock.held());
    EXPECT_EQ(bench.directory.ReadFile("GRIXZARN.DAT"), "") << "a missing file is made";
    EXPECT_FALSE(LockIsFree(path));
    const FileHandle file = bench.files.OpenRandom("GRIXZARN.DAT");  // not held back by it
    bench.files.Close(file);
  }
  EXPECT_TRUE(LockIsFree(path));

  // A process killed while it holds the lock gives it up.
  int ready[2];
  // The pipe tells the parent when the child has the lock, so no sleep or guess at timing is
  // needed.
  ASSERT_EQ(::pipe(ready), 0);
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    // A lock the parent failed to give up ends the child, and so the parent's read.
    const FileLock held = bench.files.Lock("GRIXZARN.DAT", [](auto) { ::_exit(1); });
    (void)!::write(ready[1], "L", 1);
    ::pause();
    ::_exit(0);
  }
  ::close(ready[1]);
  char byte = 0;
  // Blocks until the child writes its byte. The parent has closed its own writing end, so a child
  // that exits early makes this return 0 instead of hanging.
  ASSERT_EQ(::read(ready[0], &byte, 1), 1) << "the child could not take the lock";
  EXPECT_FALSE(LockIsFree(path));
  ::kill(child, SIGKILL);
  ::waitpid(child, nullptr, 0);
  // The child has been waited for by now, so its descriptors are closed and its lock is gone. It
  // was killed in its pause, so no destructor could have released the lock.
  EXPECT_TRUE(LockIsFree(path));
  ::close(ready[0]);
}

TEST(FileServices, ALockHeldElsewhereIsWaitedForBetweenTriesAndTheWaitMayEndIt) {
  FileTestBench bench;
  bench.directory.WriteFile("GRIXZARN.DAT", "");
  const std::string path = bench.directory.PathOf("GRIXZARN.DAT");
  // A second opening in the same process is enough to stand for another program, since the two
  // openings' flocks conflict.
  int other = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  ASSERT_EQ(::flock(other, LOCK_EX | LOCK_NB), 0);
  std::vector<std::chrono::steady_clock::duration> waited;
  {
    const FileLock lock = bench.files.Lock("GRIXZARN.DAT", [&](auto so_far) {
      waited.push_back(so_far);
      // Closing the only descriptor that holds the lock frees it during the third wait. The next
      // try succeeds, so the count stays at 3.
      if (waited.size() == 3) ::close(other);  // the other copy is done
    });
    EXPECT_TRUE(lock.held());
    ASSERT_EQ(waited.size(), 3u) << "tried again after each wait, until the lock was free";
    EXPECT_LE(waited[0], waited[2]) << "told how long it has waited";
    EXPECT_FALSE(LockIsFree(path));
  }

  other = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  ASSERT_EQ(::flock(other, LOCK_EX | LOCK_NB), 0) << "the lock was given up when it went";
  struct Stopped {};
  const int before = OpenDescriptors();
  // An exception thrown by the wait passes out through Lock, which is how a caller gives up
  // waiting.
  EXPECT_THROW(bench.files.Lock("GRIXZARN.DAT", [](auto) { throw Stopped{}; }), Stopped);
  EXPECT_EQ(OpenDescriptors(), before) << "the stopped wait left no descriptor open";
  ::close(other);
}

// The pair needs no descriptor for the record beyond the lock's; a failed save keeps the
// file open past the lock's end, for the report, and closes it afterwards.
TEST(FileServices, AFileOpenedUnderItsLockGoesThroughTheLocksDescriptor) {
  FileTestBench bench;
  const std::string path = bench.directory.PathOf("GRIXZARN.DAT");
  {
    const FileLock lock = bench.files.Lock("GRIXZARN.DAT", NeverWaits);
    // Taken after the lock has done its own opening, so any increase comes from OpenRandom.
    const int opens = bench.faults.CountOf(FileCall::kOpen);
    const FileHandle file = bench.files.OpenRandom("GRIXZARN.DAT");
    bench.files.WriteAt(file, 0, Bytes("record"));
    bench.files.Close(file);
    EXPECT_EQ(bench.faults.CountOf(FileCall::kOpen), opens) << "opened nothing more";
    EXPECT_FALSE(LockIsFree(path)) << "closing the file keeps the lock";
  }
  EXPECT_EQ(bench.directory.ReadFile("GRIXZARN.DAT"), "record");
  EXPECT_TRUE(LockIsFree(path));

  // Optional so that the lock can be ended by hand while the file is still open, in the order that
  // unwinding gives.
  std::optional<FileLock> lock(bench.files.Lock("GRIXZARN.DAT", NeverWaits));
  const FileHandle file = bench.files.OpenRandom("GRIXZARN.DAT");
  bench.faults.Inject({FileCall::kWriteAt, EIO});
  EXPECT_TRUE(FailureOf([&] { bench.files.WriteAt(file, 0, Bytes("other!")); }));
  lock.reset();  // unwinding past the lock, before the failure report
  int reports = 0;
  bench.files.CloseAllOpenFiles([&](const RunError&) { ++reports; });
  // Had the lock's end closed the shared descriptor, the sync or close here would fail and be
  // reported.
  EXPECT_EQ(reports, 0) << "the file was still open to be synced and closed";
  EXPECT_EQ(bench.files.open_file_count(), 0u);
  // Closing the file dropped the last use of the descriptor, and the lock went with it.
  EXPECT_TRUE(LockIsFree(path));
}

TEST(FileServices, WhereTheFileCannotBeLockedTheLockIsEmptyAndNothingWaits) {
  FileTestBench bench;
  // An error other than "held by someone else" must not lead to waiting; NeverWaits fails the test
  // if it does.
  bench.faults.Inject({FileCall::kLock, ENOLCK});
  EXPECT_FALSE(bench.files.Lock("GRIXZARN.DAT", NeverWaits).held());
  bench.faults.Inject({FileCall::kOpen, EMFILE});
  EXPECT_FALSE(bench.files.Lock("GRIXZARN.DAT", NeverWaits).held());
}

}  // namespace
}  // namespace grixzarn
