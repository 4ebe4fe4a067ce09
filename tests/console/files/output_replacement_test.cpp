// How an output file takes the old file's place: replaced by a rename where that keeps all
// the old file had, written in place where it would not, and the leftovers of runs that were
// stopped dead cleared, but nothing else.

#include <fcntl.h>
#include <grp.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <ctime>
#include <functional>
#include <iostream>
#include <string>
#include <string_view>
#include <vector>

#include "console/files/file_services.h"
#include "file_test_bench.h"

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
};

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
      {"permission bits that cannot be set", {}, {{FileCall::kChangeMode, EPERM}}, false},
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
    ASSERT_EQ(::chmod(bench.directory.PathOf(kName).c_str(), 0640), 0);
    if (c.prepare) c.prepare(bench);
    const struct stat before = StatusOf(bench.directory.PathOf(kName));
    for (const Fault& fault : c.faults) bench.faults.Inject(fault);

    WriteOutput(bench.files);

    const struct stat after = StatusOf(bench.directory.PathOf(kName));
    EXPECT_EQ(bench.directory.ReadFile(kName), kNew);
    EXPECT_EQ(after.st_ino != before.st_ino, c.replaced) << "replaced rather than in place";
    EXPECT_EQ(after.st_uid, before.st_uid);
    EXPECT_EQ(after.st_gid, before.st_gid);
    EXPECT_EQ(after.st_mode & 07777, 0640u);
    EXPECT_EQ(after.st_nlink, before.st_nlink);
    std::vector<std::string> names = bench.directory.Names();
    std::erase(names, "LINK.CFG");
    EXPECT_EQ(names, std::vector<std::string>{"HOLLENT.CFG"}) << "no new file is left behind";
  }
}

// The program run by a second user on a file of the first that both may write, in a
// directory shared and sticky, open to all, or closed to new files. Each way the file is
// written in place and keeps its owner.
TEST(OutputReplacement, AnotherUsersFileIsWrittenInPlaceAndKeepsItsOwner) {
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

void MakeOld(const std::string& path) {
  timespec times[2];
  ::clock_gettime(CLOCK_REALTIME, &times[0]);
  times[0].tv_sec -= 120;
  times[1] = times[0];
  ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, AT_SYMLINK_NOFOLLOW), 0) << path;
}

TEST(OutputReplacement, ClearsOnlyItsOwnLeftoversWhoseCreatorIsGoneOrThatAreOld) {
  FileTestBench bench;
  bench.directory.WriteFile(kName, kOld);
  const std::string ended = std::to_string(test_support::EndedProcessId());
  const std::string running = std::to_string(::getpid());
  const std::string stem = ".HOLLENT.CFG.";
  enum Kind { kFile, kDirectory, kLink };
  const struct {
    std::string name;
    Kind kind;
    bool old;
    bool stays;
  } entries[] = {
      {stem + ended + "-0123456789abcdef.new", kFile, false, false},
      {stem + running + "-0123456789abcdef.new", kFile, false, true},  // may be mid-save
      {stem + running + "-fedcba9876543210.new", kFile, true, false},
      {stem + "7.new", kFile, false, true},
      {stem + "8.new", kFile, true, false},
      {stem + "new", kFile, true, true},
      {stem + "bak", kFile, true, true},
      {stem + ended + "-XYZ.new", kFile, true, true},
      {".GRIXZARN.DAT." + ended + "-0123456789abcdef.new", kFile, true, true},
      {"HOLLENT.CFG." + ended + "-0123456789abcdef.new", kFile, true, true},
      {stem + ended + "-1111111111111111.new", kDirectory, true, true},
      {stem + ended + "-2222222222222222.new", kLink, true, true},
  };
  std::vector<std::string> staying = {"HOLLENT.CFG"};
  for (const auto& entry : entries) {
    const std::string path = bench.directory.PathOf(entry.name);
    if (entry.kind == kFile) {
      bench.directory.WriteFile(entry.name, "left behind");
    } else if (entry.kind == kDirectory) {
      ASSERT_EQ(::mkdir(path.c_str(), 0755), 0);
    } else {
      ASSERT_EQ(::symlink("HOLLENT.CFG", path.c_str()), 0);
    }
    if (entry.old) MakeOld(path);
    if (entry.stays) staying.push_back(entry.name);
  }
  std::ranges::sort(staying);

  WriteOutput(bench.files);
  EXPECT_EQ(bench.directory.Names(), staying);
  EXPECT_EQ(bench.directory.ReadFile(kName), kNew);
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
  std::ranges::sort(names);
  const ino_t before = StatusOf(bench.directory.PathOf(kName)).st_ino;
  bench.faults.Inject({FileCall::kOpen, EEXIST, Creating(".new")});

  WriteOutput(bench.files);
  EXPECT_NE(StatusOf(bench.directory.PathOf(kName)).st_ino, before) << "replaced, not in place";
  EXPECT_EQ(bench.directory.ReadFile(kName), kNew);
  EXPECT_EQ(bench.directory.Names(), names);
  int creates = 0;
  for (const FileCallSeen& call : bench.faults.calls()) {
    if (call.call == FileCall::kOpen && (call.flags & O_CREAT) != 0) {
      ++creates;
      EXPECT_NE(call.flags & O_EXCL, 0) << "a new file never opens one already there";
    }
  }
  EXPECT_EQ(creates, 2);
}

TEST(OutputReplacement, TheDirectoryIsSyncedAfterTheRenameSoTheNewNameSurvivesAPowerCut) {
  FileTestBench bench;
  bench.directory.WriteFile(kName, kOld);
  WriteOutput(bench.files);
  const auto& calls = bench.faults.calls();
  const auto rename = std::ranges::find(calls, FileCall::kRename, &FileCallSeen::call);
  ASSERT_NE(rename, calls.end());
  const auto opened = std::find_if(rename, calls.end(), [&](const FileCallSeen& call) {
    return call.call == FileCall::kOpen && call.path == bench.directory.path() &&
           (call.flags & O_DIRECTORY) != 0;
  });
  ASSERT_NE(opened, calls.end()) << "the directory is opened after the rename";
  EXPECT_TRUE(std::any_of(opened, calls.end(), [&](const FileCallSeen& call) {
    return call.call == FileCall::kSync && call.path == bench.directory.path();
  }));
}

}  // namespace
}  // namespace grixzarn
