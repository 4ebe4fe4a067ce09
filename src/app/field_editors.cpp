#include "app/field_editors.h"

#include <array>
#include <string_view>

#include "console/line_input/line_input.h"

namespace grixzarn {

namespace {

// "ON " and "OFF" swap; any other content (the zero bytes of a record never saved) stays.
void Toggle(OnOffText& field) {
  if (field == kOn) {
    field = kOff;
  } else if (field == kOff) {
    field = kOn;
  }
}

// A number prompt stores its answer only when it lies in 1..highest.
void AskInRange(Console& console, std::string_view prompt, int highest, std::int16_t& field) {
  const std::int16_t answer = AskInteger(console, prompt);
  if (answer >= 1 && answer <= highest) field = answer;
}

// A choice menu: its lines, then one key compared as it is (no upper-casing) against the
// digits of its table.
struct Choice {
  char key;
  std::string_view value;         // the main field's new value
  std::string_view load_game;  // the saved-game menu also sets LoadGame, before SavedGame
};

template <std::size_t Lines, std::size_t Choices>
struct ChoiceMenu {
  std::array<std::string_view, Lines> lines;
  std::array<Choice, Choices> choices;
};

template <std::size_t Lines, std::size_t Choices>
const Choice* AskChoice(Console& console, const ChoiceMenu<Lines, Choices>& menu) {
  for (const std::string_view line : menu.lines) WriteLine(console, line);
  const std::string key = console.ReadKey();
  for (const Choice& choice : menu.choices) {
    if (key.size() == 1 && key[0] == choice.key) return &choice;
  }
  return nullptr;
}

constexpr ChoiceMenu<4, 3> kBaudMenu{
    {"Which Baud?", "(1) 2400 Baud", "(2) 9600 Baud", "(3) 19200 Baud"},
    {{{'1', "2400", {}}, {'2', "9600", {}}, {'3', "19200", {}}}},
};

constexpr ChoiceMenu<3, 2> kDialMethodMenu{
    {"Dial Method:", "(1) ATDT", "(2) ATDP"},
    {{{'1', "ATDT", {}}, {'2', "ATDP", {}}}},
};

constexpr ChoiceMenu<5, 4> kPortMenu{
    {"Port Number: ", "(1) Port 1", "(2) Port 2", "(3) Port 3", "(4) Port 4"},
    {{{'1', "1", {}}, {'2', "2", {}}, {'3', "3", {}}, {'4', "4", {}}}},
};

// "(2) Saved game 0" has a small "g"; the later rows a capital "G".
constexpr ChoiceMenu<8, 7> kSavedGameMenu{
    {"Saved Game to load: ", "(1) No game - OFF", "(2) Saved game 0", "(3) Saved Game 1",
     "(4) Saved Game 2", "(5) Saved Game 3", "(6) Saved Game 4", "(7) Saved Game 5"},
    {{{'1', "OFF", "OFF"},
      {'2', "0", "ON "},
      {'3', "1", "ON "},
      {'4', "2", "ON "},
      {'5', "3", "ON "},
      {'6', "4", "ON "},
      {'7', "5", "ON "}}},
};

}  // namespace

void ToggleDeathMatch(Console&, SettingsRecord& record) { Toggle(record.DeathMatch); }

void ToggleHost(Console&, SettingsRecord& record) { Toggle(record.Host); }

void AskSkillLevel(Console& console, SettingsRecord& record) {
  AskInRange(console, "Skill level (1-4):", 4, record.SkillLevel);
}

void AskEpisode(Console& console, SettingsRecord& record) {
  AskInRange(console, "Episode (1-3):", 3, record.Episode);
}

void ChooseBaud(Console& console, SettingsRecord& record) {
  console.SetColour(kWhite);
  if (const Choice* choice = AskChoice(console, kBaudMenu)) record.Baud = choice->value;
}

void ChooseDialMethod(Console& console, SettingsRecord& record) {
  if (const Choice* choice = AskChoice(console, kDialMethodMenu)) {
    record.DialMethod = choice->value;
  }
}

void AskNumberToDial(Console& console, SettingsRecord& record) {
  record.Number = AskText(console, "Number to dial: ");
}

void ChoosePort(Console& console, SettingsRecord& record) {
  if (const Choice* choice = AskChoice(console, kPortMenu)) record.Port = choice->value;
}

void ChooseSavedGame(Console& console, SettingsRecord& record) {
  if (const Choice* choice = AskChoice(console, kSavedGameMenu)) {
    record.LoadGame = choice->load_game;
    record.SavedGame = choice->value;
  }
}

FieldEditor FieldEditorFor(char menu_key) {
  static constexpr std::array<std::pair<char, FieldEditor>, 9> kEditors{{
      {'A', ToggleDeathMatch},
      {'B', ToggleHost},
      {'C', AskSkillLevel},
      {'D', AskEpisode},
      {'E', ChooseBaud},
      {'F', ChooseDialMethod},
      {'G', AskNumberToDial},
      {'H', ChoosePort},
      {'I', ChooseSavedGame},
  }};
  for (const auto& [key, edit] : kEditors) {
    if (key == menu_key) return edit;
  }
  return nullptr;
}

}  // namespace grixzarn
