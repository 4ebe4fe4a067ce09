// Loading and saving arbitrary data files, of any length, under any letter case, read-only or
// not, with reads and writes cut short or failing: exactly the record's 33 bytes are read,
// a save changes only those bytes or, when it fails, none, and no descriptor is left open on
// any path.

#include <fuzzer/FuzzedDataProvider.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <string>

#include "console/files/file_services.h"
#include "console/run_error.h"
#include "fuzz_support.h"
#include "settings/settings_record.h"
#include "settings/settings_store.h"
#include "support/fault_injector.h"
#include "support/memory_file_system.h"
#include "support/visible_bytes.h"

using grixzarn::FileServices;
using grixzarn::FromBytes;
using grixzarn::kRecordSize;
using grixzarn::RecordBytes;
using grixzarn::RunError;
using grixzarn::RunErrorCode;
using grixzarn::SettingsStore;
using grixzarn::ToBytes;
using grixzarn::fuzzing::Require;
using namespace grixzarn::test_support;  // the file system doubles

namespace {

constexpr std::array kNamesOnDisk{"GRIXZARN.DAT", "grixzarn.dat", "GrixZarn.DaT"};

std::string AsString(const RecordBytes& bytes) {
  return {reinterpret_cast<const char*>(bytes.data()), bytes.size()};
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  FuzzedDataProvider input(data, size);
  MemoryFileSystem file_system("mem");
  FaultInjector faults(file_system);
  const std::string name = input.PickValueInArray(kNamesOnDisk);
  const bool exists = input.ConsumeBool();
  const bool read_only = exists && input.ConsumeBool();
  const auto transfer_limit = input.ConsumeIntegralInRange<std::size_t>(0, 40);
  faults.LimitTransfer(transfer_limit);
  const std::string original = input.ConsumeRandomLengthString(100);
  if (exists) file_system.Put(name, original, read_only);
  const std::string shown = Visible(original);

  FileServices files(faults, "mem");
  SettingsStore store(files);
  const grixzarn::SettingsRecord loaded = store.Load();

  RecordBytes expected{};
  if (exists) std::copy_n(original.begin(), std::min(original.size(), kRecordSize), expected.begin());
  Require(ToBytes(loaded) == expected, "the record is the file's first 33 bytes, zero filled",
          shown);
  Require(file_system.bytes_read() == (exists ? std::min(original.size(), kRecordSize) : 0),
          "exactly the record's bytes are read", shown);
  Require(file_system.Names() == std::vector<std::string>{exists ? name : "GRIXZARN.DAT"},
          "loading leaves one data file, found in any letter case or made", shown);
  Require(*file_system.Contents(file_system.Names()[0]) == (exists ? original : ""),
          "loading changes no byte of the file", shown);
  Require(file_system.open_descriptors() == 0, "loading closes the file", shown);
  Require(files.open_file_count() == 0, "loading leaves no file registered", shown);

  // The record written back: the loaded bytes changed where the fuzzer says.
  RecordBytes saved = ToBytes(loaded);
  for (auto& byte : saved) byte = static_cast<std::uint8_t>(byte ^ input.ConsumeIntegral<std::uint8_t>());
  const bool write_fails = input.ConsumeBool();
  if (write_fails) {
    // The record's write fails, or stores only part of the record, as a full disk or a
    // file-size limit has it.
    const int error = input.PickValueInArray({0, ENOSPC, EIO, EFBIG});
    const auto stored = input.ConsumeIntegralInRange<std::size_t>(0, kRecordSize - 1);
    faults.Inject(error == 0 ? Fault{FileCall::kWriteAt, 0, {}, 1, false, stored}
                             : Fault{FileCall::kWriteAt, error});
  }
  const bool cut_short = transfer_limit > 0 && transfer_limit < kRecordSize;
  const std::string on_disk = file_system.Names()[0];
  const std::string before = *file_system.Contents(on_disk);
  bool failed = false;
  try {
    store.Save(FromBytes(saved));
  } catch (const RunError& error) {
    failed = true;
    Require(read_only || write_fails || cut_short,
            "only a read-only file or a write that stores less fails a save", shown);
    if (read_only) {
      Require(error.code() == RunErrorCode::kPathFileAccessError,
              "saving to a read-only file is a file access error", shown);
    }
    files.CloseAllOpenFiles([](const RunError&) {});
  }
  const std::string& after = *file_system.Contents(on_disk);
  if (!failed) {
    std::string want = AsString(saved);
    if (before.size() > kRecordSize) want += before.substr(kRecordSize);
    Require(after == want, "a save writes the 33 bytes and keeps the rest of the file", shown);
  } else {
    Require(after == before, "a failed save leaves the file as it was: no torn record", shown);
  }
  Require(file_system.Names().size() == 1, "saving adds no file", shown);
  Require(file_system.open_descriptors() == 0, "every path closes the file", shown);
  return 0;
}
