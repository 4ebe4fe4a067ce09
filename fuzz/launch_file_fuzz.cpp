// The launch file written for arbitrary records, over an old file or none, replaced or in
// place, with writes cut short or failing and the process killed at any call: the file holds
// exactly the lines the writer's rules give, every one ended by CR LF and none longer than
// the longest possible line; a failure leaves an old file that was to be replaced whole, a
// kill leaves it or the whole new one (written in place, the new one with the old one's tail
// at worst); no new file is left behind (after the next run, when killed) and no descriptor
// open.

#include <fuzzer/FuzzedDataProvider.h>

#include <array>
#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "console/files/file_services.h"
#include "console/run_error.h"
#include "fuzz_support.h"
#include "launch/launch_file_writer.h"
#include "settings/settings_record.h"
#include "support/fault_injector.h"
#include "support/memory_file_system.h"
#include "support/visible_bytes.h"

using grixzarn::FileServices;
using grixzarn::LaunchFileWriter;
using grixzarn::RunError;
using grixzarn::RunErrorCode;
using grixzarn::SettingsRecord;
using grixzarn::fuzzing::Require;
using namespace grixzarn::test_support;  // the file system doubles

namespace {

constexpr std::size_t kBannerLines = 7;
constexpr std::size_t kBannerFirstLineLength = 77;
// The first banner line; no other line comes near it: the longest arguments line is
// "ARGS:  -DEATHMATCH -EPISODE -32768  -SKILL -32768  -LOADGAME 5", 62 bytes.
constexpr std::size_t kLongestLine = kBannerFirstLineLength;

// Sign (space or minus), digits, one space.
std::string NumberText(std::int16_t n) {
  const int value = n;
  return (value < 0 ? "-" : " ") + std::to_string(value < 0 ? -value : value) + " ";
}

// One of the expected values of a field, or bytes of any kind.
template <std::size_t Width>
void Fill(grixzarn::FixedText<Width>& field, FuzzedDataProvider& input,
          std::initializer_list<std::string_view> expected) {
  const std::size_t choice = input.ConsumeIntegralInRange<std::size_t>(0, expected.size());
  if (choice < expected.size()) {
    field = expected.begin()[choice];
  } else {
    const std::string bytes = input.ConsumeBytesAsString(Width);
    std::copy(bytes.begin(), bytes.end(), field.data());
  }
}

SettingsRecord AnyRecord(FuzzedDataProvider& input) {
  SettingsRecord record;
  Fill(record.DeathMatch, input, {"ON ", "OFF"});
  Fill(record.Host, input, {"ON ", "OFF"});
  Fill(record.Baud, input, {"2400", "9600", "19200"});
  Fill(record.DialMethod, input, {"ATDT", "ATDP"});
  Fill(record.Number, input, {"5551234", "\r\n\x1b,\"\t"});
  Fill(record.Port, input, {"1", "4"});
  record.SkillLevel = input.ConsumeIntegral<std::int16_t>();
  record.Episode = input.ConsumeIntegral<std::int16_t>();
  Fill(record.SavedGame, input, {"OFF", "0", "3", "5"});
  Fill(record.LoadGame, input, {"ON ", "OFF"});
  return record;
}

// Everything after the banner, by the rules of the two forms.
std::string ExpectedBody(const SettingsRecord& r, bool& with_banner) {
  const bool load_game = r.LoadGame == "ON ";
  with_banner = !load_game;
  const std::string_view slot = r.SavedGame.view();
  if (load_game && !(slot[0] >= '0' && slot[0] <= '5' && slot.substr(1) == "  ")) return "";
  std::string body;
  if (r.Host == "ON ") body += "HOST\r\n";
  if (r.Host == "OFF") body += "\r\n";
  const bool death_match = r.DeathMatch == "ON ";
  if (death_match || r.DeathMatch == "OFF") {
    body += death_match ? "ARGS:  -DEATHMATCH -EPISODE " : "ARGS:  -EPISODE ";
    body += NumberText(r.Episode) + " -SKILL " + NumberText(r.SkillLevel);
    if (load_game) body += std::string(death_match ? " -LOADGAME " : "-LOADGAME ") + slot[0];
    body += "\r\n";
  }
  body += "BAUD:   " + std::string(r.Baud.view()) + "\r\n";
  body += "DIAL:   " + std::string(r.DialMethod.view()) + "\r\n";
  body += "NUMBER: " + std::string(r.Number.view()) + "\r\n";
  body += "PORT:   " + std::string(r.Port.view()) + "\r\n";
  return body;
}

// Checks the banner at the start of `file` and returns the rest.
std::string_view AfterBanner(std::string_view file, const std::string& shown) {
  for (std::size_t line = 0; line < kBannerLines; ++line) {
    const std::size_t end = file.find("\r\n");
    Require(end != std::string_view::npos, "the banner has seven lines", shown);
    Require(file.substr(0, 1) == ";", "banner lines are comments", shown);
    if (line == 0) Require(end == kBannerFirstLineLength, "banner line 1 is 77 bytes", shown);
    file.remove_prefix(end + 2);
  }
  return file;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  FuzzedDataProvider input(data, size);
  MemoryFileSystem file_system("mem");
  FaultInjector faults(file_system);
  const std::string name = input.PickValueInArray({"HOLLENT.CFG", "hollent.cfg"});
  const bool old_exists = input.ConsumeBool();
  const bool old_read_only = old_exists && input.ConsumeIntegralInRange(0, 7) == 0;
  const std::string old_file = input.ConsumeRandomLengthString(1200);
  if (old_exists) file_system.Put(name, old_file, old_read_only);
  faults.LimitTransfer(input.ConsumeIntegralInRange<std::size_t>(0, 600));
  const bool write_fails = input.ConsumeIntegralInRange(0, 3) == 0;
  bool disk_full = false;  // a new file without room: the old one is written in place then
  if (write_fails) {
    const int occurrence = input.ConsumeIntegralInRange(1, 4);
    // 0: the write stores nothing, as a full disk does.
    const int error = input.PickValueInArray({0, ENOSPC, EIO});
    disk_full = error != EIO;
    faults.Inject(Fault{FileCall::kWrite, error, {}, occurrence});
  }
  // The directory takes no new file: the old one is written in place.
  const bool in_place = old_exists && input.ConsumeIntegralInRange(0, 3) == 0;
  if (in_place) faults.Inject(Fault{FileCall::kOpen, EACCES, Creating(".new"), 1, true});
  // The process killed before one of its file calls.
  const int kill_at =
      input.ConsumeIntegralInRange(0, 3) == 0 ? input.ConsumeIntegralInRange(1, 40) : 0;
  faults.KillAt(kill_at);
  const SettingsRecord record = AnyRecord(input);
  const std::string shown = Visible(std::string_view(reinterpret_cast<const char*>(data), size));

  bool failed = false;
  {
    FileServices files(faults, "mem");
    try {
      LaunchFileWriter(files).Write(record);
    } catch (const RunError& error) {
      failed = true;
      Require(old_read_only || write_fails || faults.killed(),
              "only a read-only file, a failing write or the process's end fails", shown);
      files.CloseAllOpenFiles([](const RunError&) {});
    }
  }
  const std::string final_name = old_exists ? name : "HOLLENT.CFG";
  std::optional<std::string> left_by_killed;
  if (faults.killed()) {
    // The next run writes the file afresh and clears what the killed one left.
    if (const std::string* contents = file_system.Contents(final_name)) left_by_killed = *contents;
    file_system.NextProcess();
    FileServices files(file_system, "mem");
    failed = false;
    try {
      LaunchFileWriter(files).Write(record);
    } catch (const RunError&) {
      failed = true;
      Require(old_read_only, "only a read-only file fails the next run", shown);
      files.CloseAllOpenFiles([](const RunError&) {});
    }
  }
  const bool written_in_place = in_place && !faults.killed();
  std::string names;
  for (const std::string& each : file_system.Names()) names += " [" + Visible(each) + "]";
  // A failure discards the unfinished file, so without an old file there is none.
  const auto expected_names = failed && !old_exists ? std::vector<std::string>{}
                                                    : std::vector<std::string>{final_name};
  Require(file_system.Names() == expected_names,
          "one launch file stays, under its name, and no new file is left behind",
          shown + "\n  files:" + names + (failed ? " after a failure" : ""));
  Require(file_system.open_descriptors() == 0, "every path closes every descriptor", shown);
  if (failed) {
    if (old_exists && !written_in_place) {
      Require(*file_system.Contents(final_name) == old_file, "a failure leaves the old file whole",
              shown);
    }
    return 0;
  }
  const std::string& written = *file_system.Contents(final_name);
  bool with_banner = false;
  const std::string body = ExpectedBody(record, with_banner);
  const std::string_view rest = with_banner && !body.empty() ? AfterBanner(written, shown)
                                                             : std::string_view(written);
  Require(rest == body, "the file holds exactly the lines of the rules",
          Visible(written) + "\n  want after the banner: " + Visible(body));
  std::size_t start = 0;
  for (std::size_t end; (end = written.find("\r\n", start)) != std::string::npos; start = end + 2) {
    Require(end - start <= kLongestLine, "no line is longer than the longest possible", shown);
  }
  Require(start == written.size(), "the file ends with a line end", shown);
  if (left_by_killed) {
    const bool whole = *left_by_killed == written || (old_exists && *left_by_killed == old_file);
    // Written in place, the new bytes go over the old ones, in as many writes as the disk
    // takes, before the cut: a kill leaves some of the new bytes over the old content, never
    // less than the old content.
    const std::string& left = *left_by_killed;
    bool over_the_old = false;
    for (std::size_t k = 0; k <= written.size() && !over_the_old; ++k) {
      over_the_old = left == written.substr(0, k) + (k < old_file.size() ? old_file.substr(k) : "");
    }
    Require(whole || ((in_place || disk_full) && over_the_old),
            "a killed run leaves the old file or the whole new one (in place, never less than "
            "the old one)",
            shown + "\n  left: " + Visible(*left_by_killed) + "\n  old: " + Visible(old_file) +
                "\n  new: " + Visible(written));
  }
  return 0;
}
