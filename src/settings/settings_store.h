#pragma once
// The settings record's home: record 1 of the random-access data file in the current
// directory. The file is open only inside Load and Save.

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
  // longer one after the record stay as they were.
  void Save(const SettingsRecord& record);

 private:
  FileServices& files_;
};

}  // namespace grixzarn
