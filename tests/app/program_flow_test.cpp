// The whole run inside the process: keys from a script, the screen model, real files in a
// fresh directory, finished by the same handler the program uses.

#include "app/program_flow.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <functional>
#include <initializer_list>
#include <iterator>
#include <iostream>
#include <map>
#include <string>

#include "console/failure/failure_report.h"
#include "console/fake_key_input.h"
#include "console/files/file_test_directory.h"
#include "console/files/posix/file_system.h"
#include "console/screen_text.h"
#include "support/emulation.h"
#include "support/fault_injector.h"
#include "support/printers.h"
#include "support/sample_records.h"
#include "support/visible_bytes.h"

namespace grixzarn {
namespace {

using test_support::FakeKeyInput;
using test_support::Keys;
using test_support::TestDirectory;

// The saved sample as the data file holds it.
const std::string kRecord = [] {
  const RecordBytes bytes = ToBytes(test_support::SampleRecord("saved"));
  return std::string(bytes.begin(), bytes.end());
}();

// Whether the file holds one of the contents it may have; its bytes when it holds another.
testing::AssertionResult OneOf(const std::string& content,
                               std::initializer_list<std::string> allowed) {
  for (const std::string& one : allowed) {
    if (content == one) return testing::AssertionSuccess();
  }
  testing::AssertionResult failure = testing::AssertionFailure();
  failure << "holds \"" << test_support::Visible(content) << "\", none of:";
  for (const std::string& one : allowed) failure << " \"" << test_support::Visible(one) << "\"";
  return failure;
}

struct ProgramRun {
  TestDirectory directory;
  TextScreen screen;
  int exit_code = -1;

  std::vector<std::string> Rows() const {
    std::vector<std::string> rows;
    for (int row = 1; row <= screen.rows(); ++row) rows.push_back(test_support::RowText(screen, row));
    return rows;
  }
  // Whether a row of the screen holds the text; the screen as it stands when none does.
  testing::AssertionResult Shows(const std::string& text) const {
    std::string screen_text;
    for (const std::string& row : Rows()) {
      if (row.find(text) != std::string::npos) {
        return testing::AssertionSuccess() << "a row shows \"" << text << "\": " << row;
      }
      screen_text += "\n  |" + row;
    }
    return testing::AssertionFailure() << "no row shows \"" << text << "\"; the screen:"
                                       << screen_text;
  }

  void Start(std::vector<KeyEvent> keys, bool redirected = false) {
    FakeKeyInput input(std::move(keys), redirected);
    Start(input);
  }
  void Start(KeyInput& input) {
    PosixFileSystem file_system;
    Start(input, file_system);
  }
  void Start(KeyInput& input, FileSystem& file_system) {
    Console console(screen, input);
    FileServices files(file_system, directory.path());
    exit_code = RunToEnd(console, files, [&] { RunProgramFlow(console, files); });
  }
};

TEST(ProgramFlow, MenuKeysInEitherCaseEditAndQuitSavesAndWritesTheLaunchFile) {
  ProgramRun run;
  run.directory.WriteFile("GRIXZARN.DAT", kRecord);
  // 0xA6 upper-cases to "A"; a digit, Tab and F1 only redraw; "q" quits.
  run.Start({Ordinary(0xA6), Ordinary('b'), Ordinary('1'), Ordinary('\t'), Extended(scan::kF1),
             Ordinary('q')});
  EXPECT_EQ(run.exit_code, 0);
  EXPECT_EQ(run.directory.ReadFile("GRIXZARN.DAT"), "ON OFF" + kRecord.substr(6));
  const auto launch = run.directory.ReadFile("HOLLENT.CFG");
  ASSERT_TRUE(launch.has_value());
  EXPECT_NE(launch->find("\r\n\r\nARGS:  -DEATHMATCH -EPISODE  1  -SKILL  3 \r\n"),
            std::string::npos)
      << "Host OFF gives an empty line, then the arguments line: " << *launch;
}

TEST(ProgramFlow, AbortSavesNothingAndWritesNoLaunchFile) {
  ProgramRun run;
  run.directory.WriteFile("GRIXZARN.DAT", "0123456789");
  run.Start(Keys({"ab!"}));
  EXPECT_EQ(run.exit_code, 0);
  EXPECT_EQ(run.directory.ReadFile("GRIXZARN.DAT"), "0123456789");
  EXPECT_FALSE(run.directory.ReadFile("HOLLENT.CFG").has_value());
  EXPECT_TRUE(run.Shows("(!) Abort!")) << "the last menu stays on the screen";
}

TEST(ProgramFlow, AMissingDataFileIsCreatedEmptyEvenWhenTheOperatorAborts) {
  ProgramRun run;
  run.Start(Keys({"!"}));
  EXPECT_EQ(run.exit_code, 0);
  EXPECT_EQ(run.directory.ReadFile("GRIXZARN.DAT"), "");
  EXPECT_TRUE(run.Shows("(C) Skill Level [ 0 ]"));
}

// Keys typed one by one, each after the program asked for it: none is typed ahead, so none
// is discarded.
class KeysTypedLater : public KeyInput {
 public:
  explicit KeysTypedLater(std::vector<KeyEvent> keys) : keys_(std::move(keys)) {}
  KeyEvent NextKey(CallSite) override {
    if (next_ == keys_.size()) throw test_support::ScriptEnded{};
    return keys_[next_++];
  }
  std::optional<KeyEvent> KeyWithin(std::chrono::milliseconds) override {
    if (next_ == keys_.size()) return std::nullopt;
    return keys_[next_++];
  }
  void DiscardTypeAhead() override {}
  bool redirected() const override { return false; }

 private:
  std::vector<KeyEvent> keys_;
  std::size_t next_ = 0;
};

TEST(ProgramFlow, ABreakAtAPromptEndsWithThePauseAndWritesNothing) {
  ProgramRun run;
  KeysTypedLater keys(Keys({"g", "555", test_support::kCtrlCKey, "x"}));
  run.Start(keys);
  EXPECT_EQ(run.exit_code, 0);
  EXPECT_TRUE(run.Shows("Number to dial: 555*Break*"));
  EXPECT_TRUE(run.Shows("Press any key to return to system"));
  EXPECT_EQ(run.directory.ReadFile("GRIXZARN.DAT"), "") << "only the load's empty file";
  EXPECT_FALSE(run.directory.ReadFile("HOLLENT.CFG").has_value());
}

TEST(ProgramFlow, AFailureIsReportedBelowTheMenuThenThePauseAndCode255) {
  ProgramRun run;
  run.directory.WriteFile("GRIXZARN.DAT", kRecord);
  // A directory under the launch file's name cannot be written, even by root.
  ASSERT_EQ(::mkdir(run.directory.PathOf("HOLLENT.CFG").c_str(), 0755), 0);
  KeysTypedLater keys(Keys({"q", " "}));
  run.Start(keys);
  EXPECT_EQ(run.exit_code, 255);
  // The cursor waited at row 24 below the menu: a blank row, the report, the blank row of
  // the pause's own line end, the prompt; each line end at the bottom scrolled the window.
  const auto rows = run.Rows();
  EXPECT_EQ(rows[18], std::string(17, ' ') + "(!) Abort!");
  EXPECT_EQ(rows[19], "");
  EXPECT_EQ(rows[20].substr(0, 40), std::string("Path/File access error in module GRIXZAR"));
  EXPECT_EQ(rows[21], "");
  EXPECT_EQ(rows[22], "Press any key to return to system");
}

TEST(ProgramFlow, RedirectedInputRunningOutIsAFailureWithoutThePause) {
  ProgramRun run;
  run.Start(Keys({"a"}), /*redirected=*/true);
  EXPECT_EQ(run.exit_code, 255);
  EXPECT_TRUE(run.Shows("Input past end of file in module GRIXZARN at address "));
  EXPECT_FALSE(run.Shows("Press any key"));
}

// What a quit that changed the number to dial leaves: the record saved, and the launch file
// new, or (after a failure) as it was.
const auto kEditAndQuit = Keys({"g", "7777777", test_support::kEnterKey, "q"});
const std::string kOldLaunch = "an old launch file\r\n";
const std::string kEditedRecord = kRecord.substr(0, 15) + "7777777" + kRecord.substr(22);

// What is under a name, read without opening anything that is not a regular file: a file's
// bytes, where a link points, or the kind of thing it is.
std::string WhatIsAt(const std::string& path) {
  struct stat status{};
  if (::lstat(path.c_str(), &status) != 0) return "nothing";
  if (S_ISLNK(status.st_mode)) {
    std::string target(256, '\0');
    const ssize_t length = ::readlink(path.c_str(), target.data(), target.size());
    target.resize(static_cast<std::size_t>(std::max<ssize_t>(length, 0)));
    return "a link to " + target;
  }
  if (!S_ISREG(status.st_mode)) return "a file of type " + std::to_string(status.st_mode >> 12);
  std::ifstream file(path, std::ios::binary);
  return "a file holding \"" +
         test_support::Visible(std::string(std::istreambuf_iterator<char>(file), {})) + "\"";
}

// A launch file that cannot be opened or written fails the quit after the record is saved:
// the settings just changed are kept, the old launch file stays whole and no new file is left.
TEST(ProgramFlow, ALaunchFileThatCannotBeWrittenFailsWithTheRecordSaved) {
  using test_support::Creating;
  using test_support::FileCall;
  using test_support::OpeningExisting;
  const auto link_to = [](const char* target) {
    return [=](const TestDirectory& d) {
      ASSERT_EQ(::symlink(target, d.PathOf("HOLLENT.CFG").c_str()), 0);
    };
  };
  const auto old_launch = [&](const TestDirectory& d) { d.WriteFile("HOLLENT.CFG", kOldLaunch); };
  const auto nothing = [](const TestDirectory&) {};
  const struct {
    const char* launch_file;
    std::function<void(const TestDirectory&)> prepare;
    std::vector<test_support::Fault> faults;
    std::string message;
  } cases[] = {
      {"a folder", [](const TestDirectory& d) { ::mkdir(d.PathOf("HOLLENT.CFG").c_str(), 0755); },
       {}, "Path/File access error"},
      {"a FIFO", [](const TestDirectory& d) { ::mkfifo(d.PathOf("HOLLENT.CFG").c_str(), 0644); },
       {}, "Path/File access error"},
      {"a link to /dev/full", link_to("/dev/full"), {}, "Path/File access error"},
      {"a link to /dev/null", link_to("/dev/null"), {}, "Path/File access error"},
      {"a link to itself", link_to("HOLLENT.CFG"), {}, "Too many files"},
      {"read-only", old_launch,
       {{FileCall::kOpen, EACCES, OpeningExisting("HOLLENT.CFG", O_RDWR), 1, true},
        {FileCall::kOpen, EACCES, OpeningExisting("HOLLENT.CFG", O_WRONLY), 1, true}},
       "Path/File access error"},
      {"missing, in a read-only folder", nothing,
       {{FileCall::kOpen, EACCES, Creating(".new"), 1, true}}, "Path/File access error"},
      {"missing, on a disk with no free inode", nothing,
       {{FileCall::kOpen, ENOSPC, Creating(".new"), 1, true}}, "Too many files"},
      {"to be written on a device that fails", old_launch,
       {{FileCall::kWrite, EIO, test_support::OnFile(".new"), 1, true}},
       "Device I/O error"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string("the launch file is ") + c.launch_file);
    ProgramRun run;
    run.directory.WriteFile("GRIXZARN.DAT", kRecord);
    c.prepare(run.directory);
    const std::vector<std::string> names_before = run.directory.Names();
    const std::string launch_before = WhatIsAt(run.directory.PathOf("HOLLENT.CFG"));
    PosixFileSystem real;
    test_support::FaultInjector faults(real);
    for (const auto& fault : c.faults) faults.Inject(fault);
    test_support::FakeKeyInput input(kEditAndQuit, /*redirected=*/true);
    run.Start(input, faults);
    EXPECT_EQ(run.exit_code, 255);
    EXPECT_TRUE(run.Shows(c.message + " in module GRIXZARN"));
    EXPECT_EQ(run.directory.ReadFile("GRIXZARN.DAT"), kEditedRecord) << "the record is saved";
    EXPECT_EQ(WhatIsAt(run.directory.PathOf("HOLLENT.CFG")), launch_before);
    EXPECT_EQ(run.directory.Names(), names_before) << "no new file is left behind";
  }
}

// The quit holds the data file's lock and, beside it, one descriptor at a time for the
// launch file. With fewer, the record is saved and the launch file's failure reported.
TEST(ProgramFlow, AQuitNeedsTheLockAndOneDescriptorMoreAndSavesTheRecordWithOnlyTheLock) {
  // Replaced, and written in place (a second hard link, which a rename would part).
  for (const bool in_place : {false, true}) {
    for (std::size_t limit = 1; limit <= 4; ++limit) {
      SCOPED_TRACE(std::string(in_place ? "in place" : "replaced") + ", descriptors: " +
                   std::to_string(limit));
      ProgramRun run;
      run.directory.WriteFile("GRIXZARN.DAT", kRecord);
      run.directory.WriteFile("HOLLENT.CFG", kOldLaunch);
      std::vector<std::string> names{"GRIXZARN.DAT", "HOLLENT.CFG"};
      if (in_place) {
        ASSERT_EQ(::link(run.directory.PathOf("HOLLENT.CFG").c_str(),
                         run.directory.PathOf("LINK.CFG").c_str()), 0);
        names.push_back("LINK.CFG");
      }
      PosixFileSystem real;
      test_support::FaultInjector faults(real);
      faults.LimitDescriptors(limit);
      test_support::FakeKeyInput input(kEditAndQuit, /*redirected=*/true);
      run.Start(input, faults);
      EXPECT_EQ(run.directory.ReadFile("GRIXZARN.DAT"), kEditedRecord) << "the record is saved";
      const std::string launch = *run.directory.ReadFile("HOLLENT.CFG");
      if (limit < 2) {
        EXPECT_EQ(run.exit_code, 255);
        EXPECT_TRUE(run.Shows("Too many files in module GRIXZARN"));
        EXPECT_EQ(launch, kOldLaunch);
      } else {
        EXPECT_EQ(run.exit_code, 0);
        EXPECT_NE(launch.find("NUMBER: 7777777\r\n"), std::string::npos) << launch;
        EXPECT_EQ(faults.most_open(), 2u) << "never more than the lock and one other";
      }
      if (in_place) {
        EXPECT_EQ(run.directory.ReadFile("LINK.CFG"), launch) << "both names see it";
      }
      EXPECT_EQ(run.directory.Names(), names);
    }
  }
}

// A network mount may keep no locks (flock fails with ENOLCK): the quit goes on unlocked,
// as one instance at a time needs no lock, rather than refuse every save there.
TEST(ProgramFlow, WhereNoLockCanBeHadTheQuitSavesBothFilesUnlocked) {
  for (const int error : {ENOLCK, EINVAL, EOPNOTSUPP}) {
    SCOPED_TRACE("flock fails with " + std::to_string(error));
    ProgramRun run;
    run.directory.WriteFile("GRIXZARN.DAT", kRecord);
    run.directory.WriteFile("HOLLENT.CFG", kOldLaunch);
    PosixFileSystem real;
    test_support::FaultInjector faults(real);
    faults.Inject({test_support::FileCall::kLock, error, {}, 1, true});
    test_support::FakeKeyInput input(kEditAndQuit, /*redirected=*/true);
    run.Start(input, faults);
    EXPECT_EQ(run.exit_code, 0);
    EXPECT_FALSE(run.Shows("Another copy")) << "nothing was waited for";
    EXPECT_EQ(run.directory.ReadFile("GRIXZARN.DAT"), kEditedRecord);
    EXPECT_NE(run.directory.ReadFile("HOLLENT.CFG")->find("NUMBER: 7777777\r\n"),
              std::string::npos);
    EXPECT_EQ(run.directory.Names(), (std::vector<std::string>{"GRIXZARN.DAT", "HOLLENT.CFG"}));
  }
}

// Another copy holds the saving lock (this test's own opening of the data file).
struct AnotherCopySaving {
  explicit AnotherCopySaving(const TestDirectory& directory)
      : fd(::open(directory.PathOf("GRIXZARN.DAT").c_str(), O_RDONLY | O_CLOEXEC)) {
    EXPECT_EQ(::flock(fd, LOCK_EX | LOCK_NB), 0);
  }
  ~AnotherCopySaving() { Release(); }
  void Release() {
    if (fd >= 0) ::close(fd);
    fd = -1;
  }
  int fd;
};

TEST(ProgramFlow, CtrlCWhileAnotherCopySavesEndsAsABreakWithNothingSaved) {
  ProgramRun run;
  run.directory.WriteFile("GRIXZARN.DAT", kRecord);
  AnotherCopySaving other(run.directory);
  // "x" while waiting is dropped; Ctrl-C stops the wait; " " answers the exit pause.
  KeysTypedLater keys(Keys({"aq", "x", test_support::kCtrlCKey, " "}));
  run.Start(keys);
  EXPECT_EQ(run.exit_code, 0);
  EXPECT_TRUE(run.Shows("*Break*"));
  EXPECT_TRUE(run.Shows("Press any key to return to system"));
  EXPECT_EQ(run.directory.ReadFile("GRIXZARN.DAT"), kRecord);
  EXPECT_FALSE(run.directory.ReadFile("HOLLENT.CFG").has_value());
}

TEST(ProgramFlow, OnceTheOtherCopyIsDoneTheQuitSavesBothFiles) {
  ProgramRun run;
  run.directory.WriteFile("GRIXZARN.DAT", kRecord);
  AnotherCopySaving other(run.directory);
  test_support::FakeKeyInput keys(Keys({"aq"}));
  int waits = 0;
  keys.OnWait([&] {
    if (keys.pending() == 0 && ++waits == 3) other.Release();
  });
  run.Start(keys);
  EXPECT_EQ(run.exit_code, 0);
  EXPECT_EQ(waits, 3) << "waited until the lock was free";
  EXPECT_EQ(run.directory.ReadFile("GRIXZARN.DAT"), "ON " + kRecord.substr(3));
  EXPECT_TRUE(run.directory.ReadFile("HOLLENT.CFG").has_value());
}

// A quit stopped dead at each of its file calls in turn, as a SIGKILL there would stop it,
// then an ordinary quit in the same directory. Whatever the moment, the record and the launch
// file are each the old or the new one, the launch file never newer than the record, and the
// next quit clears whatever the killed one left.
TEST(ProgramFlow, AQuitKilledAtAnyFileCallLeavesWholeFilesAndTheNextQuitClearsTheRest) {
  GRIXZARN_SKIP_WHERE_FORK_HANGS();
  const std::string old_launch = "an old launch file\r\n";
  const auto killed_keys = Keys({"g", "7777777", test_support::kEnterKey, "q"});
  const auto next_keys = Keys({"g", "1234567", test_support::kEnterKey, "q"});
  const auto prepare = [&](ProgramRun& run) {
    run.directory.WriteFile("GRIXZARN.DAT", kRecord);
    run.directory.WriteFile("HOLLENT.CFG", old_launch);
  };
  // The files a whole quit leaves, counting its file calls.
  const auto files_after = [&](const std::vector<KeyEvent>& keys, int& calls) {
    ProgramRun run;
    prepare(run);
    test_support::FakeKeyInput input(keys, /*redirected=*/true);
    PosixFileSystem real;
    test_support::FaultInjector counting(real);
    run.Start(input, counting);
    calls = static_cast<int>(counting.calls().size());
    return std::pair(*run.directory.ReadFile("GRIXZARN.DAT"),
                     *run.directory.ReadFile("HOLLENT.CFG"));
  };
  int calls = 0;
  const auto next = files_after(next_keys, calls);
  const auto [new_record, new_launch] = files_after(killed_keys, calls);
  ASSERT_GT(calls, 20);
  const pid_t ended = test_support::EndedProcessId();

  std::map<std::string, int> outcomes;
  int left_after_kill = 0;
  int left_after_next = 0;
  for (int k = 1; k <= calls; ++k) {
    SCOPED_TRACE("killed before file call " + std::to_string(k));
    ProgramRun run;
    prepare(run);
    {
      test_support::FakeKeyInput input(killed_keys, /*redirected=*/true);
      PosixFileSystem real;
      test_support::FaultInjector faults(real);
      faults.KillAt(k);
      faults.ActAs(ended);
      run.Start(input, faults);
      ASSERT_TRUE(faults.killed());
    }
    const std::string record = *run.directory.ReadFile("GRIXZARN.DAT");
    const std::string launch = *run.directory.ReadFile("HOLLENT.CFG");
    EXPECT_TRUE(OneOf(record, {kRecord, new_record})) << "the data file";
    EXPECT_TRUE(OneOf(launch, {old_launch, new_launch})) << "the launch file";
    EXPECT_FALSE(record == kRecord && launch == new_launch) << "a launch file without its record";
    ++outcomes[std::string(record == kRecord ? "old" : "new") + " record, " +
               (launch == old_launch ? "old" : "new") + " launch file"];
    left_after_kill += static_cast<int>(run.directory.Names().size()) - 2;

    test_support::FakeKeyInput input(next_keys, /*redirected=*/true);
    run.Start(input);
    EXPECT_EQ(run.exit_code, 0);
    EXPECT_EQ(run.directory.ReadFile("GRIXZARN.DAT"), next.first);
    EXPECT_EQ(run.directory.ReadFile("HOLLENT.CFG"), next.second);
    EXPECT_EQ(run.directory.Names(), (std::vector<std::string>{"GRIXZARN.DAT", "HOLLENT.CFG"}));
    left_after_next += static_cast<int>(run.directory.Names().size()) - 2;
  }
  std::cout << "  " << calls << " kill points:";
  for (const auto& [outcome, count] : outcomes) std::cout << " " << count << " " << outcome << ";";
  std::cout << " leftovers " << left_after_kill << " after the kills, " << left_after_next
            << " after the next quit\n";
  EXPECT_EQ(outcomes.size(), 3u) << "kills before, between and after the two files";
}

}  // namespace
}  // namespace grixzarn
