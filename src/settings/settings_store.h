#pragma once
// The settings record's home: record 1 of the random-access data file in the current
// directory. The file is open only inside Load and Save, and while the lock of LockSaving
// holds it.

#include <string_view>

#include "console/files/file_services.h"
#include "settings/settings_record.h"

namespace grixzarn {

// Found in any letter case; created under this name when missing.
inline constexpr std::string_view kDataFileName = "GRIXZARN.DAT";

class SettingsStore {
 public:
  explicit SettingsStore(FileServices& files);

  // The record at offset 0. A missing file is created empty; bytes past the end of a short
  // file read as zero, so a new file gives a record of 33 zero bytes.
  SettingsRecord Load();
  // Writes exactly the record's 33 bytes at offset 0: a shorter file grows, the bytes of a
  // longer one after the record stay as they were. A write that fails part way puts the old
  // record back before the failure is reported, so the record on disk is never torn.
  void Save(const SettingsRecord& record);

  // Keeps every other instance's save waiting until the lock goes (or this process ends),
  // calling `wait` between tries while another instance holds it. Taken before Save and held
  // until the launch file is in place, so that the record and the launch file on disk always
  // come from the same instance, even when two quit at once. Save writes through the lock's
  // descriptor, so that the pair needs no other for the record.
  FileLock LockSaving(const LockWait& wait);

 private:
  FileServices& files_;
};

}  // namespace grixzarn
