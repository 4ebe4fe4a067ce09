// How an output file takes the old file's place: replaced by a rename where that keeps all
// the old file had, written in place where it would not, and the leftovers of runs that were
// stopped dead cleared, but nothing else.

#include <fcntl.h>
#include <grp.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <ctime>
#include <functional>
#include <iostream>
#include <iterator>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "console/files/file_services.h"
#include "file_test_bench.h"
#include "support/emulation.h"
#include "support/memory_file_system.h"

namespace grixzarn {
namespace {

using test_support::Creating;
using test_support::Fault;
using test_support::FileCall;
using test_support::FileCallSeen;
using test_support::FileTestBench;
using test_support::RunningAsRoot;

constexpr std::string_view kName = "HOLLENT.CFG";
constexpr std::string_view kOld = "an old launch file\r\n";
constexpr std::string_view kNew = "new contents\r\n";
constexpr uid_t kNobody = 65534;

struct stat StatusOf(const std::string& path) {
  struct stat status{};
  EXPECT_EQ(::lstat(path.c_str(), &status), 0) << path;
  return status;
}

void WriteOutput(FileServices& files) {
  const FileHandle file = files.OpenOutput(kName);
  files.AddOutput(file, kNew);
  files.Close(file);
}

struct ReplaceCase {
  const char* situation;
  std::function<void(FileTestBench&)> prepare;
  std::vector<Fault> faults;
  bool replaced;  // a new file took the name; otherwise the old one was written in place
  bool needs_root = false;
  mode_t mode = 0640;
  bool needs_attributes = false;
};

constexpr std::string_view kAttribute = "user.grixzarn-test";

// The file system keeps user attributes, and this build reads them (not one built without).
bool AttributesWork(const std::string& path) {
  if (::setxattr(path.c_str(), "user.probe", "1", 1, 0) != 0) return false;
  PosixFileSystem system;
  std::vector<std::string> names;
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  const bool read = fd >= 0 && system.ListAttributes(fd, names) == 0 && !names.empty();
  if (fd >= 0) ::close(fd);
  return ::removexattr(path.c_str(), "user.probe") == 0 && read;
}

std::optional<std::string> AttributeOf(const std::string& path) {
  char value[64];
  const ssize_t size = ::getxattr(path.c_str(), std::string(kAttribute).c_str(), value,
                                  sizeof value);
  if (size < 0) return std::nullopt;
  return std::string(value, static_cast<std::size_t>(size));
}

TEST(OutputReplacement, ReplacesOnlyWhereTheNewFileKeepsAllTheOldOneHad) {
  const auto chown_old = [](uid_t owner, gid_t group) {
    return [=](FileTestBench& bench) {
      ASSERT_EQ(::chown(bench.directory.PathOf(kName).c_str(), owner, group), 0);
    };
  };
  const auto keep = static_cast<uid_t>(-1);
  const ReplaceCase cases[] = {
      {"a file of our own", {}, {}, true},
      {"another owner and group, which the new file is given", chown_old(kNobody, kNobody),
       {}, true, true},
      {"an owner the new file cannot be given", chown_old(kNobody, keep),
       {{FileCall::kChangeOwner, EPERM}}, false, true},
      {"a group the new file cannot be given", chown_old(keep, kNobody),
       {{FileCall::kChangeOwner, EPERM}}, false, true},
      {"a second hard link",
       [](FileTestBench& bench) {
         ASSERT_EQ(::link(bench.directory.PathOf(kName).c_str(),
                          bench.directory.PathOf("LINK.CFG").c_str()), 0);
       },
       {}, false},
      // The new file is made with the old one's permission bits; set-id bits come after.
      {"a mode right already, where chmod is not supported", {},
       {{FileCall::kChangeMode, ENOSYS, {}, 1, true}}, true},
      {"set-id bits that cannot be set", {}, {{FileCall::kChangeMode, EPERM}}, false, false,
       02640},
      {"a mount that ignores chmod", {}, {{FileCall::kChangeMode, 0, {}, 1, true}}, false,
       false, 02640},
      {"an owner change the mount ignores", chown_old(kNobody, kNobody),
       {{FileCall::kChangeOwner, 0}}, false, true},
      {"an extended attribute, which the new file is given",
       [](FileTestBench& bench) {
         ASSERT_EQ(::setxattr(bench.directory.PathOf(kName).c_str(),
                              std::string(kAttribute).c_str(), "kept", 4, 0), 0);
       },
       {}, true, false, 0640, true},
      {"an extended attribute the new file will not take",
       [](FileTestBench& bench) {
         ASSERT_EQ(::setxattr(bench.directory.PathOf(kName).c_str(),
                              std::string(kAttribute).c_str(), "kept", 4, 0), 0);
       },
       {{FileCall::kSetAttribute, EPERM}}, false, false, 0640, true},
      {"attributes that cannot be listed", {}, {{FileCall::kListAttributes, EIO}}, false},
      {"a directory that takes no new file", {}, {{FileCall::kOpen, EACCES, Creating(".new")}},
       false},
      {"a directory with no room for an entry", {},
       {{FileCall::kOpen, ENOSPC, Creating(".new")}}, false},
      {"a directory that will not let the old name go (sticky)", {},
       {{FileCall::kRename, EPERM}}, false},
      {"an old file that is a mount point", {}, {{FileCall::kRename, EBUSY}}, false},
  };
  for (const ReplaceCase& c : cases) {
    SCOPED_TRACE(c.situation);
    if (c.needs_root && !RunningAsRoot()) {
      std::cout << "  (skipped without root: " << c.situation << ")\n";
      continue;
    }
    FileTestBench bench;
    bench.directory.WriteFile(kName, kOld);
    if (c.needs_attributes && !AttributesWork(bench.directory.PathOf(kName))) {
      std::cout << "  (skipped, no user attributes in " << bench.directory.path()
                << " or none read by this build: "
                << c.situation << ")\n";
      continue;
    }
    ASSERT_EQ(::chmod(bench.directory.PathOf(kName).c_str(), c.mode), 0);
    if (c.prepare) c.prepare(bench);
    const struct stat before = StatusOf(bench.directory.PathOf(kName));
    for (const Fault& fault : c.faults) bench.faults.Inject(fault);

    WriteOutput(bench.files);

    const struct stat after = StatusOf(bench.directory.PathOf(kName));
    EXPECT_EQ(bench.directory.ReadFile(kName), kNew);
    EXPECT_EQ(after.st_ino != before.st_ino, c.replaced) << "replaced rather than in place";
    EXPECT_EQ(after.st_uid, before.st_uid);
    EXPECT_EQ(after.st_gid, before.st_gid);
    EXPECT_EQ(after.st_mode & 07777, c.mode);
    EXPECT_EQ(after.st_nlink, before.st_nlink);
    if (c.needs_attributes) {
      EXPECT_EQ(AttributeOf(bench.directory.PathOf(kName)), "kept");
    }
    std::vector<std::string> names = bench.directory.Names();
    std::erase(names, "LINK.CFG");
    EXPECT_EQ(names, std::vector<std::string>{"HOLLENT.CFG"}) << "no new file is left behind";
  }
}

// The program run by a second user on a file of the first that both may write, in a
// directory shared and sticky, open to all, or closed to new files. Each way the file is
// written in place and keeps its owner.
TEST(OutputReplacement, AnotherUsersFileIsWrittenInPlaceAndKeepsItsOwner) {
  GRIXZARN_SKIP_WHERE_FORK_HANGS();
  if (!RunningAsRoot()) GTEST_SKIP() << "needs root to act as a second user";
  for (const mode_t directory_mode : {mode_t{01777}, mode_t{0777}, mode_t{0555}}) {
    SCOPED_TRACE(directory_mode);
    FileTestBench bench;
    ASSERT_EQ(::chmod(bench.directory.path().c_str(), directory_mode), 0);
    bench.directory.WriteFile(kName, kOld);
    ASSERT_EQ(::chmod(bench.directory.PathOf(kName).c_str(), 0666), 0);
    const struct stat before = StatusOf(bench.directory.PathOf(kName));

    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      if (::setgroups(0, nullptr) != 0 || ::setgid(kNobody) != 0 || ::setuid(kNobody) != 0) {
        ::_exit(2);
      }
      PosixFileSystem real;
      FileServices files(real, bench.directory.path());
      ::_exit(test_support::FailureOf([&] { WriteOutput(files); }) ? 1 : 0);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "1: the output failed; 2: could not become nobody";
    const struct stat after = StatusOf(bench.directory.PathOf(kName));
    EXPECT_EQ(bench.directory.ReadFile(kName), kNew);
    EXPECT_EQ(after.st_ino, before.st_ino);
    EXPECT_EQ(after.st_uid, 0u);
    EXPECT_EQ(bench.directory.Names(), std::vector<std::string>{"HOLLENT.CFG"});
  }
}

void MakeOld(const std::string& path, int minutes) {
  timespec times[2];
  ::clock_gettime(CLOCK_REALTIME, &times[0]);
  times[0].tv_sec -= minutes * 60;
  times[1] = times[0];
  ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, AT_SYMLINK_NOFOLLOW), 0) << path;
}

// A new file is a leftover when no save holds its lock, whatever process its name names (one
// in another namespace is invisible here, and its id may be taken by another): held, it
// stays, however old. Where the lock cannot tell (names of earlier versions, which took
// none), only an hour's age makes a leftover. Nothing of another pattern is touched.
TEST(OutputReplacement, ClearsOnlyItsOwnLeftoversThatNoLiveSaveHolds) {
  GRIXZARN_SKIP_WHERE_FORK_HANGS();
  FileTestBench bench;
  bench.directory.WriteFile(kName, kOld);
  const std::string ended = std::to_string(test_support::EndedProcessId());
  const std::string running = std::to_string(::getpid());
  const std::string stem = ".HOLLENT.CFG.";
  enum Kind { kFile, kHeld, kDirectory, kLink };
  constexpr int kTwoHours = 2 * 60;
  const struct {
    std::string name;
    Kind kind;
    int minutes_old;
    bool stays;
  } entries[] = {
      {stem + ended + "-0123456789abcdef.new", kFile, 0, false},
      {stem + running + "-0123456789abcdef.new", kFile, 0, false},  // a pid is no proof
      {stem + "999999999-0123456789abcdef.new", kHeld, 0, true},  // a live save elsewhere
      {stem + ended + "-fedcba9876543210.new", kHeld, kTwoHours, true},      // stopped, not dead
      {stem + "0" + ended + "-0123456789abcdef.new", kFile, kTwoHours, true},  // not our form
      {stem + "7.new", kFile, 0, true},
      {stem + "8.new", kFile, kTwoHours, false},
      {stem + "9.new", kFile, 50, true},   // younger than an hour: a save may own it yet
      {stem + "10.new", kFile, 70, false},
      {stem + "new", kFile, kTwoHours, true},
      {stem + "bak", kFile, kTwoHours, true},
      {stem + ended + "-XYZ.new", kFile, kTwoHours, true},
      {".GRIXZARN.DAT." + ended + "-0123456789abcdef.new", kFile, kTwoHours, true},
      {"HOLLENT.CFG." + ended + "-0123456789abcdef.new", kFile, kTwoHours, true},
      {stem + ended + "-1111111111111111.new", kDirectory, kTwoHours, true},
      {stem + ended + "-2222222222222222.new", kLink, kTwoHours, true},
  };
  std::vector<std::string> staying = {"HOLLENT.CFG"};
  std::vector<int> holders;  // the live saves' own openings, holding the locks
  for (const auto& entry : entries) {
    const std::string path = bench.directory.PathOf(entry.name);
    if (entry.kind == kFile || entry.kind == kHeld) {
      bench.directory.WriteFile(entry.name, "left behind");
    } else if (entry.kind == kDirectory) {
      ASSERT_EQ(::mkdir(path.c_str(), 0755), 0);
    } else {
      ASSERT_EQ(::symlink("HOLLENT.CFG", path.c_str()), 0);
    }
    if (entry.kind == kHeld) {
      holders.push_back(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
      ASSERT_EQ(::flock(holders.back(), LOCK_EX | LOCK_NB), 0);
    }
    if (entry.minutes_old > 0) MakeOld(path, entry.minutes_old);
    if (entry.stays) staying.push_back(entry.name);
  }
  std::sort(staying.begin(), staying.end());

  WriteOutput(bench.files);
  const std::vector<std::string> names = bench.directory.Names();
  std::vector<std::string> removed, kept;
  std::set_difference(staying.begin(), staying.end(), names.begin(), names.end(),
                      std::back_inserter(removed));
  std::set_difference(names.begin(), names.end(), staying.begin(), staying.end(),
                      std::back_inserter(kept));
  EXPECT_EQ(removed, std::vector<std::string>{}) << "removed though they are no leftovers";
  EXPECT_EQ(kept, std::vector<std::string>{}) << "leftovers that stayed";
  EXPECT_EQ(bench.directory.ReadFile(kName), kNew);
  for (const int fd : holders) ::close(fd);
}

TEST(OutputReplacement, NamesNeverRunOutAndAClashOnlyCostsAnotherName) {
  FileTestBench bench;
  bench.directory.WriteFile(kName, kOld);
  // What earlier versions left: every name they could use, still young.
  std::vector<std::string> names = {"HOLLENT.CFG"};
  for (int n = 1; n <= 100; ++n) {
    names.push_back(".HOLLENT.CFG." + std::to_string(n) + ".new");
    bench.directory.WriteFile(names.back(), "left behind");
  }
  std::sort(names.begin(), names.end());
  const ino_t before = StatusOf(bench.directory.PathOf(kName)).st_ino;
  bench.faults.Inject({FileCall::kOpen, EEXIST, Creating(".new")});

  WriteOutput(bench.files);
  EXPECT_NE(StatusOf(bench.directory.PathOf(kName)).st_ino, before) << "replaced, not in place";
  EXPECT_EQ(bench.directory.ReadFile(kName), kNew);
  EXPECT_EQ(bench.directory.Names(), names);
  int creates = 0;
  for (const FileCallSeen& call : bench.faults.calls()) {
    if (call.call == FileCall::kOpen && (call.flags & kOpenCreate) != 0) {
      ++creates;
      EXPECT_NE(call.flags & kOpenExclusive, 0) << "a new file never opens one already there";
    }
  }
  EXPECT_EQ(creates, 2);
}

TEST(OutputReplacement, TheDirectoryIsSyncedAfterTheRenameSoTheNewNameSurvivesAPowerCut) {
  // Opened for its sync alone: the new file and the folder never need a descriptor each.
  FileTestBench bench;
  bench.directory.WriteFile(kName, kOld);
  WriteOutput(bench.files);
  const auto& calls = bench.faults.calls();
  const auto opened = std::find_if(calls.begin(), calls.end(), [&](const FileCallSeen& call) {
    return call.call == FileCall::kOpen && call.path == bench.directory.path() &&
           (call.flags & kOpenDirectory) != 0;
  });
  const auto rename = std::find_if(calls.begin(), calls.end(), [](const FileCallSeen& call) {
    return call.call == FileCall::kRename;
  });
  ASSERT_NE(rename, calls.end());
  const auto closed = std::find_if(rename, calls.end(), [](const FileCallSeen& call) {
    return call.call == FileCall::kClose && call.path.ends_with(".new");
  });
  EXPECT_LT(closed, opened) << "opened only once the new file, renamed, is closed";
  EXPECT_TRUE(std::any_of(opened, calls.end(), [&](const FileCallSeen& call) {
    return call.call == FileCall::kSync && call.path == bench.directory.path();
  })) << "and synced";
}

// A save holds its new file's lock from making it until it has the name, so that another
// save, clearing leftovers at that moment, leaves it alone.
TEST(OutputReplacement, ASavesOwnNewFileIsLockedSoAnotherSaveLeavesItAlone) {
  FileTestBench bench;
  bench.directory.WriteFile(kName, kOld);
  const FileHandle first = bench.files.OpenOutput(kName);
  bench.files.AddOutput(first, "the first save's\r\n");
  {
    PosixFileSystem real;
    FileServices another_save(real, bench.directory.path());
    WriteOutput(another_save);
  }
  const auto failure = test_support::FailureOf([&] { bench.files.Close(first); });
  EXPECT_FALSE(failure) << "another save took this save's new file, unlocked, for a leftover: "
                        << failure->message();
  EXPECT_EQ(bench.directory.ReadFile(kName), "the first save's\r\n");
  EXPECT_EQ(bench.directory.Names(), std::vector<std::string>{"HOLLENT.CFG"});
}

// ... and still holds it the moment the rename gives it the name: a lock let go before
// leaves a gap in which another save takes the finished file for a leftover.
TEST(OutputReplacement, TheNewFileIsStillLockedWhenItIsRenamed) {
  FileTestBench bench;
  bench.directory.WriteFile(kName, kOld);
  std::optional<bool> locked_at_rename;
  const auto look = [&](const FileCallSeen&) {
    std::string made;
    for (const FileCallSeen& call : bench.faults.calls()) {
      if (call.call == FileCall::kOpen && (call.flags & O_CREAT) != 0) made = call.path;
    }
    const int fd = ::open(made.c_str(), O_RDONLY | O_CLOEXEC);
    locked_at_rename = fd >= 0 && ::flock(fd, LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK;
    if (fd >= 0) ::close(fd);
    return false;  // only looks; the rename goes ahead
  };
  bench.faults.Inject({FileCall::kRename, 0, look});

  WriteOutput(bench.files);
  EXPECT_EQ(bench.directory.ReadFile(kName), kNew);
  ASSERT_TRUE(locked_at_rename.has_value()) << "the launch file was not replaced by a rename";
  EXPECT_TRUE(*locked_at_rename)
      << "the new file's lock was let go before the rename: another save may remove it";
}

// A default ACL of the folder, as it stands in its extended attribute: the owner and the
// user nobody may read and write, the group read.
std::string DefaultAcl() {
  const auto little_endian = [](std::string& to, std::uint32_t value, int bytes) {
    for (int i = 0; i < bytes; ++i) to += static_cast<char>((value >> (8 * i)) & 0xFF);
  };
  constexpr std::uint32_t kNoId = 0xFFFFFFFF;
  std::string acl;
  little_endian(acl, 2, 4);  // the format's version
  const struct { std::uint32_t tag, permissions, id; } entries[] = {
      {0x01, 6, kNoId}, {0x02, 6, kNobody}, {0x04, 4, kNoId}, {0x10, 6, kNoId}, {0x20, 0, kNoId}};
  for (const auto& entry : entries) {
    little_endian(acl, entry.tag, 2);
    little_endian(acl, entry.permissions, 2);
    little_endian(acl, entry.id, 4);
  }
  return acl;
}

// A folder's default ACL gives each new file an ACL of its own. The old launch file, made
// before, has none: the new one must lose it, or the rename would open the file to others.
// Where it cannot lose it, the old file is written in place.
TEST(OutputReplacement, AnAttributeTheOldFileLacksIsTakenFromTheNewOne) {
  for (const bool removable : {true, false}) {
    SCOPED_TRACE(removable ? "the new file's ACL removed" : "the ACL cannot be removed");
    FileTestBench bench;
    bench.directory.WriteFile(kName, kOld);
    const std::string path = bench.directory.PathOf(kName);
    ASSERT_EQ(::chmod(path.c_str(), 0640), 0);
    const ino_t before = StatusOf(path).st_ino;
    const std::string acl = DefaultAcl();
    if (::setxattr(bench.directory.path().c_str(), "system.posix_acl_default", acl.data(),
                   acl.size(), 0) != 0) {
      GTEST_SKIP() << "no POSIX ACLs in " << bench.directory.path() << ": "
                   << std::strerror(errno);
    }
    bench.directory.WriteFile("PROBE", "");
    char value[256];
    ASSERT_GT(::getxattr(bench.directory.PathOf("PROBE").c_str(), "system.posix_acl_access",
                         value, sizeof value), 0) << "a new file in the folder gets an ACL";
    ASSERT_EQ(::unlink(bench.directory.PathOf("PROBE").c_str()), 0);
    // A build without the attribute calls cannot see the ACL the folder gives the new file.
    const int old = bench.real.Open(path, kOpenReadOnly, 0);
    std::vector<std::string> names;
    const int listed = bench.real.ListAttributes(old, names);
    (void)bench.real.Close(old);
    if (listed == -ENOTSUP) {
      GTEST_SKIP() << "built without extended attribute calls (GRIXZARN_XATTR=none)";
    }
    if (!removable) bench.faults.Inject({FileCall::kRemoveAttribute, EPERM});

    WriteOutput(bench.files);
    EXPECT_EQ(bench.directory.ReadFile(kName), kNew);
    EXPECT_LT(::getxattr(path.c_str(), "system.posix_acl_access", value, sizeof value), 0)
        << "the launch file has the ACL the folder gave the new file, which the old one lacked";
    EXPECT_EQ(StatusOf(path).st_mode & 07777, 0640u);
    EXPECT_EQ(StatusOf(path).st_ino != before, removable) << "replaced rather than in place";
  }
}

// The files are in place for every reader once renamed: a folder that cannot be synced (not
// supported, or failing) costs only what a power cut could undo, and fails nothing.
TEST(OutputReplacement, AFolderThatCannotBeSyncedIsNoFailureOfTheSave) {
  for (const int error : {EINVAL, EIO}) {
    FileTestBench bench;
    bench.directory.WriteFile(kName, kOld);
    const std::string folder = bench.directory.path();
    bench.faults.Inject({FileCall::kSync, error,
                         [&](const FileCallSeen& call) { return call.path == folder; }});
    WriteOutput(bench.files);
    EXPECT_EQ(bench.directory.ReadFile(kName), kNew);
  }
}



using test_support::FaultInjector;
using test_support::FileSystemKind;
using test_support::MemoryFileSystem;

constexpr std::string_view kLonger = "an old launch file, longer than the new one\r\n";

struct Outcome {
  std::string content;
  bool failed = false;
  bool replaced = false;
};

// One output of kNew over `old` in a fresh in-memory directory, through `prepare`'s faults.
Outcome OneOutput(FileSystemKind kind, std::string_view old, bool refuse_new_files,
                  const std::function<void(FaultInjector&)>& prepare,
                  std::vector<FileCallSeen>* calls = nullptr) {
  MemoryFileSystem memory("mem", kind);
  memory.Put("HOLLENT.CFG", std::string(old));
  FaultInjector faults(memory);
  if (refuse_new_files) faults.Inject({FileCall::kOpen, EACCES, Creating(".new"), 1, true});
  prepare(faults);
  Outcome outcome;
  {
    FileServices files(faults, "mem");
    outcome.failed = test_support::FailureOf([&] { WriteOutput(files); }).has_value();
    files.CloseAllOpenFiles([](const RunError&) {});
  }
  outcome.content = *memory.Contents("HOLLENT.CFG");
  outcome.replaced = faults.CountOf(FileCall::kRename) > 0;
  if (calls != nullptr) *calls = faults.calls();
  return outcome;
}

// Each call of a clean run, failed in turn with each error, and the run killed before each.
void SweepEveryFailureAndKill(
    FileSystemKind kind, std::string_view old, bool refuse_new_files,
    const std::function<void(const Outcome&, const std::string& what)>& check) {
  std::vector<FileCallSeen> calls;
  const Outcome clean = OneOutput(kind, old, refuse_new_files, [](FaultInjector&) {}, &calls);
  ASSERT_FALSE(clean.failed);
  ASSERT_EQ(clean.content, kNew);
  std::map<FileCall, int> occurrence;
  for (std::size_t k = 0; k < calls.size(); ++k) {
    const FileCall call = calls[k].call;
    const int nth = ++occurrence[call];
    for (const int error : {EIO, ENOSPC}) {
      const std::string what = "call " + std::to_string(k + 1) + " (" + calls[k].path +
                               ") fails with " + std::to_string(error);
      check(OneOutput(kind, old, refuse_new_files,
                      [&](FaultInjector& f) { f.Inject({call, error, {}, nth}); }),
            what);
    }
    const std::string what = "killed before call " + std::to_string(k + 1);
    check(OneOutput(kind, old, refuse_new_files,
                    [&](FaultInjector& f) { f.KillAt(static_cast<int>(k) + 1); }),
          what);
  }
}

// FAT keeps no mode, owner or attribute: the new file has the mode every file has, so nothing
// stands in the way of the rename, and whatever fails or stops, the file is one whole.
TEST(OutputReplacement, OnAFatLikeFileSystemEveryFailureAndKillLeavesTheOldOrTheNewFileWhole) {
  const Outcome clean =
      OneOutput(FileSystemKind::kFatLike, kLonger, false, [](FaultInjector&) {});
  EXPECT_TRUE(clean.replaced) << "a mode that is right already is not a reason for in place";
  SweepEveryFailureAndKill(FileSystemKind::kFatLike, kLonger, false,
                           [](const Outcome& outcome, const std::string& what) {
                             EXPECT_TRUE(outcome.content == kLonger || outcome.content == kNew)
                                 << what << ": " << outcome.content;
                           });
}

// Written in place, a failure puts the old content back; a kill between the write over the
// old bytes and the cut leaves the new content with the old one's tail, never less.
TEST(OutputReplacement, WrittenInPlaceNothingLeavesLessThanTheOldContent) {
  for (const std::string_view old : {kLonger, std::string_view("old\r\n")}) {
    SCOPED_TRACE(old);
    SweepEveryFailureAndKill(
        FileSystemKind::kPosix, old, true, [&](const Outcome& outcome, const std::string& what) {
          const std::string& content = outcome.content;
          const bool with_old_tail = old.size() > kNew.size() && content.size() == old.size() &&
                                     content.starts_with(kNew) &&
                                     content.substr(kNew.size()) == old.substr(kNew.size());
          if (what.starts_with("killed")) {
            EXPECT_TRUE(content == old || content == kNew || with_old_tail) << what << ": " << content;
          } else {
            EXPECT_TRUE(content == old || (content == kNew && !outcome.failed))
                << what << ": " << content;
          }
        });
  }
}

}  // namespace
}  // namespace grixzarn
