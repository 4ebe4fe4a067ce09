#include "launch/launch_file_writer.h"

#include <algorithm>
#include <array>

#include "console/files/text_file.h"
#include "settings/author_contact.h"

namespace grixzarn {

namespace {

// A banner line is its text and, on one line, the author's telephone number after it.
struct BannerLine {
  std::string_view text;
  std::string_view tail = {};
};

// Line 1 is a comment that also draws a title in colour (ECMA-48 CUB, CUF and SGR) on a
// terminal that shows the file; it is 77 bytes long. 0xFA 0xF9 0xC4 and 0xCD are code page
// 437 dots and lines.
constexpr std::array<BannerLine, 7> kBanner{{
    {";\x1b[255D\x1b[0m;\x1b[12C\x1b[0;1;30m\xFA\xF9\xC4\x1b[0m\xCD\x1b[0;1mGRIX ZARN"
     "\x1b[0m\xCD\x1b[0;1;30m\xC4\xF9\xFA           "},
    {";               By: YuRl "},
    {";      Thanks for using GRIX ZARN!           "},
    {";     And hey! When you get a chance       "},
    {";      Come Visit me on Quillhaven "},
    {";           ", kAuthorTelephone},
    {";           'Home of Yurl' "},
}};

// How the arguments line starts, and how it names the saved game, for each DeathMatch
// value; NumberText ends in a space, so the load-game piece of the second has none before.
struct ArgumentsForm {
  std::string_view death_match;
  std::string_view opening;
  std::string_view load_game;
};
constexpr std::array<ArgumentsForm, 2> kArgumentsForms{{
    {kOn, "ARGS:  -DEATHMATCH -EPISODE ", " -LOADGAME "},
    {kOff, "ARGS:  -EPISODE ", "-LOADGAME "},
}};

constexpr std::array<std::string_view, 6> kSavedGameSlots{"0  ", "1  ", "2  ",
                                                          "3  ", "4  ", "5  "};

void WriteBanner(TextTarget& file) {
  for (const BannerLine& line : kBanner) {
    Write(file, line.text);
    WriteLine(file, line.tail);
  }
}

void WriteHostLine(TextTarget& file, const SettingsRecord& record) {
  if (record.Host == kOn) {
    WriteLine(file, "HOST");
  } else if (record.Host == kOff) {
    WriteLine(file, "");
  }
}

// `saved_game_slot` is empty in the standard form.
void WriteArgumentsLine(TextTarget& file, const SettingsRecord& record,
                        std::string_view saved_game_slot) {
  const auto form =
      std::find_if(kArgumentsForms.begin(), kArgumentsForms.end(),
                   [&](const ArgumentsForm& f) { return record.DeathMatch == f.death_match; });
  if (form == kArgumentsForms.end()) return;
  Write(file, form->opening);
  WriteNumber(file, record.Episode);
  Write(file, " -SKILL ");
  WriteNumber(file, record.SkillLevel);
  if (!saved_game_slot.empty()) {
    Write(file, form->load_game);
    Write(file, saved_game_slot);
  }
  file.LineEnd();
}

// Every field at its full stored width, trailing spaces included.
void WriteModemLines(TextTarget& file, const SettingsRecord& record) {
  const std::array<std::array<std::string_view, 2>, 4> lines{{
      {"BAUD:   ", record.Baud.view()},
      {"DIAL:   ", record.DialMethod.view()},
      {"NUMBER: ", record.Number.view()},
      {"PORT:   ", record.Port.view()},
  }};
  for (const auto& [label, value] : lines) {
    Write(file, label);
    WriteLine(file, value);
  }
}

void WriteStandardForm(TextTarget& file, const SettingsRecord& record) {
  WriteBanner(file);
  WriteHostLine(file, record);
  WriteArgumentsLine(file, record, {});
  WriteModemLines(file, record);
}

// No banner; nothing at all unless SavedGame names a slot.
void WriteLoadGameForm(TextTarget& file, const SettingsRecord& record) {
  if (std::find(kSavedGameSlots.begin(), kSavedGameSlots.end(), record.SavedGame.view()) ==
      kSavedGameSlots.end()) {
    return;
  }
  WriteHostLine(file, record);
  WriteArgumentsLine(file, record, record.SavedGame.view().substr(0, 1));
  WriteModemLines(file, record);
}

}  // namespace

void LaunchFileWriter::Write(const SettingsRecord& record) {
  TextFile file(files_, kLaunchFileName);
  if (record.LoadGame == kOn) {
    WriteLoadGameForm(file, record);
  } else {
    WriteStandardForm(file, record);
  }
  file.Close();
}

}  // namespace grixzarn
