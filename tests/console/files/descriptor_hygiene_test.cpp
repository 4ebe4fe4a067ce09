// Every descriptor the file services open is closed again, on the paths that succeed and on
// every path that fails, counted in the process's own descriptor table.

#include <gtest/gtest.h>

#include <cerrno>
#include <functional>
#include <string>
#include <vector>

#include "console/files/file_test_bench.h"
#include "launch/launch_file_writer.h"
#include "settings/settings_record.h"
#include "settings/settings_store.h"
#include "support/sample_records.h"

namespace grixzarn {
namespace {

using namespace test_support;

SettingsRecord SomeRecord() { return SampleRecord("saved"); }

TEST(DescriptorHygiene, EveryPathThroughTheFileServicesClosesWhatItOpened) {
  // Without /proc/self/fd the count is -1 before and after, so the comparisons below would pass
  // without measuring anything.
  if (OpenDescriptors() < 0) GTEST_SKIP() << "no /proc/self/fd here";
  const struct {
    const char* name;
    std::vector<Fault> faults;
    // Left empty where a case needs no files beforehand; calling an empty std::function would
    // throw, hence the test before the call.
    std::function<void(FileTestBench&)> prepare = {};
  } cases[] = {
      {"no faults", {}},
      {"an old launch file and data file", {},
       [](FileTestBench& bench) {
         bench.directory.WriteFile("HOLLENT.CFG", "old\r\n");
         bench.directory.WriteFile("GRIXZARN.DAT", std::string(50, 'x'));
       }},
      {"the data file fails to read", {{FileCall::kRead, EIO, OnFile("GRIXZARN.DAT")}}},
      {"the data file fills the disk", {{FileCall::kWriteAt, ENOSPC, OnFile("GRIXZARN.DAT")}}},
      {"the data file's write stores nothing",
       {{FileCall::kWriteAt, 0, OnFile("GRIXZARN.DAT"), 1, false, 0}}},
      {"the data file cannot be locked", {{FileCall::kLock, ENOLCK}}},
      {"the launch file's write fails", {{FileCall::kWrite, EIO, OnFile(".new")}}},
      {"syncing the launch file fails", {{FileCall::kSync, EIO, OnFile(".new")}}},
      {"closing the launch file fails", {{FileCall::kClose, EIO, OnFile(".new")}}},
      {"the launch file cannot take its place", {{FileCall::kRename, EIO}}},
      {"the directory will not let the old launch file go", {{FileCall::kRename, EXDEV}},
       [](FileTestBench& bench) { bench.directory.WriteFile("HOLLENT.CFG", "old\r\n"); }},
      {"no new file can be made beside the launch file",
       {{FileCall::kOpen, EACCES, Creating(".new"), 1, true},
        {FileCall::kWrite, ENOSPC, OnFile("HOLLENT.CFG")}},
       [](FileTestBench& bench) { bench.directory.WriteFile("HOLLENT.CFG", "old\r\n"); }},
      {"the data file is found but will not open",
       {{FileCall::kOpen, EMFILE, OnFile("GRIXZARN.DAT"), 1, true}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Counted before the bench exists, so that the last check also covers what destroying the
    // bench does.
    const int before = OpenDescriptors();
    {
      FileTestBench bench;
      if (c.prepare) c.prepare(bench);
      for (const Fault& fault : c.faults) bench.faults.Inject(fault);
      (void)test_support::FailureOf([&] {
        // One RunError skips the remaining steps, and unwinding destroys the lock and the store
        // before CloseAllOpenFiles runs. Whether a case fails is not checked here, just what it
        // leaves behind.
        SettingsStore store(bench.files);
        const SettingsRecord loaded = store.Load();
        (void)loaded;
        // Held to the end of the lambda, so the launch file is written under the lock too.
        // NeverWaits throws something other than a RunError, which FailureOf lets through to fail
        // the test.
        const FileLock saving = store.LockSaving(NeverWaits);
        store.Save(SomeRecord());
        LaunchFileWriter(bench.files).Write(SomeRecord());
      });
      bench.files.CloseAllOpenFiles([](const RunError&) {});
      EXPECT_EQ(bench.files.open_file_count(), 0u);
      EXPECT_EQ(OpenDescriptors(), before) << "after the failure report's closing";
      std::vector<std::string> names = bench.directory.Names();
      // The listing is compared with itself less the names ending in .new, so the two are equal
      // just when there were none.
      std::erase_if(names, [](const std::string& n) { return n.ends_with(".new"); });
      EXPECT_EQ(bench.directory.Names(), names) << "no new file is left behind";
    }
    // Counted again with the bench destroyed: a descriptor it kept, or one closed twice over,
    // would show as a difference.
    EXPECT_EQ(OpenDescriptors(), before);
  }
}

}  // namespace
}  // namespace grixzarn
