#pragma once
// The launch-configuration file, written once when the operator quits: a comment banner,
// the host and argument lines for the game, and the modem settings, one per line.

#include <string_view>

#include "console/files/file_services.h"
#include "settings/settings_record.h"

namespace grixzarn {

// Found in any letter case; created under this name when missing.
inline constexpr std::string_view kLaunchFileName = "HOLLENT.CFG";

class LaunchFileWriter {
 public:
  explicit LaunchFileWriter(FileServices& files) : files_(files) {}

  // Opens the file and writes it whole from the record: the standard form, or the load-game form when
  // LoadGame is "ON " (left empty unless SavedGame names a slot). A line whose field holds
  // neither of its expected values is left out. The old file is replaced only once the
  // new one is complete.
  void Write(const SettingsRecord& record);

 private:
  FileServices& files_;
};

}  // namespace grixzarn
