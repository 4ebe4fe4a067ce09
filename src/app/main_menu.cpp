/*
 * Paints the menu screen as one run of console calls: fixed lines from tables of coloured pieces,
 * a white introduction, then the options with their values read from the record. The tables hold
 * views of string literals, which live as long as the program. Nothing is kept between two
 * drawings, so an edit shows because the menu loop clears the screen and draws everything again.
 */
#include "app/main_menu.h"

#include <array>
#include <string>
#include <string_view>

#include "console/number_text.h"
#include "settings/author_contact.h"

namespace grixzarn {

namespace {

// A run of text in one colour; kSameColour keeps the colour already set.
struct Piece {
  int colour;
  std::string_view text;
};
// Must differ from every real colour number, since DrawLine takes it as the sign to skip
// SetColour.
constexpr int kSameColour = -1;

// The lines above the options. Box-drawing characters by their code page 437 byte.
constexpr std::array<Piece, 10> kTitleLine{{
    {kSameColour, "                      "},
    {kDarkGrey, "\xC4"},
    {kLightGrey, "\xC4"},
    {kWhite, "\xC4"},
    {kLightGreen, "\xAF"},
    {kWhite, "GRIX Zarn Config"},
    {kLightGreen, "\xAE"},
    {kWhite, "\xC4"},
    {kLightGrey, "\xC4"},
    {kDarkGrey, "\xC4"},
}};
constexpr std::array<Piece, 1> kByLine{{{kWhite, "                                 By: "}}};
constexpr std::array<Piece, 7> kAuthorLine{{
    {kDarkGrey, "                     \xFA\xF9\xC4"},
    {kLightGrey, "\xC4\xC4\xC4"},
    {kMagenta, "\xC4\xC4\xC4\xC4\xB5"},
    {kDarkGrey, "YuRl"},
    {kMagenta, "\xC6\xC4\xC4\xC4\xC4"},
    {kLightGrey, "\xC4\xC4\xC4"},
    {kDarkGrey, "\xC4\xF9\xFA"},
}};
constexpr std::array<Piece, 1> kMainMenuLine{{{kLightBlue, "                         Main Menu"}}};
constexpr std::array<Piece, 7> kMainMenuRule{{
    {kDarkGrey, "                          \xC4"},
    {kLightGrey, "\xC4"},
    {kLightCyan, "\xC4"},
    {kWhite, "\xC4"},
    {kLightCyan, "\xC4"},
    {kLightGrey, "\xC4"},
    {kDarkGrey, "\xC4"},
}};

constexpr std::string_view kIndent = "                 ";  // 17 spaces

// One option line: its label, and the value between the brackets (text fields at their full
// width, numbers as number text).
struct OptionLine {
  std::string_view label;
  // A plain function pointer: the lambdas in kOptionLines capture nothing and so convert to it.
  // The result is a string of its own because number text is made on the spot, with no field for a
  // view to point at.
  std::string (*value)(const SettingsRecord&);
};

template <std::size_t W>
std::string Text(const FixedText<W>& field) {
  return std::string(field.view());
}

// Drawn in this order. The letter is only part of the label: FieldEditorFor matches keys to
// editors, so a moved or added option must be changed there too. Labels are padded to 17
// characters, which with the 17 of kIndent starts each value after 34 cells.
const std::array<OptionLine, 9> kOptionLines{{
    {"(A) Death Match [", [](const SettingsRecord& r) { return Text(r.DeathMatch); }},
    {"(B) Host        [", [](const SettingsRecord& r) { return Text(r.Host); }},
    {"(C) Skill Level [", [](const SettingsRecord& r) { return NumberText(r.SkillLevel); }},
    {"(D) Episode     [", [](const SettingsRecord& r) { return NumberText(r.Episode); }},
    {"(E) Baud        [", [](const SettingsRecord& r) { return Text(r.Baud); }},
    {"(F) Dial Method [", [](const SettingsRecord& r) { return Text(r.DialMethod); }},
    {"(G) Number      [", [](const SettingsRecord& r) { return Text(r.Number); }},
    {"(H) Port        [", [](const SettingsRecord& r) { return Text(r.Port); }},
    {"(I) Load Save   [", [](const SettingsRecord& r) { return Text(r.SavedGame); }},
}};

// The last colour set stays on after the line end: kMainMenuRule leaves dark grey behind, which is
// why DrawOption sets white before its label.
template <std::size_t N>
void DrawLine(Console& console, const std::array<Piece, N>& pieces) {
  for (const Piece& piece : pieces) {
    if (piece.colour != kSameColour) console.SetColour(piece.colour);
    Write(console, piece.text);
  }
  console.LineEnd();
}

void DrawIntroduction(Console& console) {
  console.SetColour(kWhite);
  WriteLine(console, std::string(kIndent) + "This Program is designed to modify");
  WriteLine(console, std::string(kIndent) + "Your Hollent.cfg which is used with");
  WriteLine(console, std::string(kIndent) + "playing Zarn via GRIX.  If you have");
  WriteLine(console, std::string(kIndent) + "Any questions either call Quillhaven");
  WriteLine(console, std::string(kIndent) + "BBS " + std::string(kAuthorTelephone) +
                         ", and drop me a line,");
  WriteLine(console, "                    Or Internet: " + std::string(kAuthorEmail));
}

void DrawOption(Console& console, const SettingsRecord& record, const OptionLine& line) {
  console.SetColour(kWhite);
  Write(console, std::string(kIndent) + std::string(line.label));
  console.SetColour(kLightBlue);
  Write(console, line.value(record));
  console.SetColour(kWhite);
  WriteLine(console, "]");
}

}  // namespace

void DrawMainMenu(Console& console, const SettingsRecord& record) {
  // The line ends add up to 3 + 3 + 1 + 6 + 1 + 2 + 9 + 2 = 27; one more would push another line
  // off the top of a 25-row screen.
  for (int i = 0; i < 3; ++i) console.LineEnd();
  DrawLine(console, kTitleLine);
  DrawLine(console, kByLine);
  DrawLine(console, kAuthorLine);
  console.LineEnd();
  DrawIntroduction(console);
  console.LineEnd();
  DrawLine(console, kMainMenuLine);
  DrawLine(console, kMainMenuRule);
  for (const OptionLine& line : kOptionLines) DrawOption(console, record, line);
  // Also the colour left for the prompts of the field editors.
  console.SetColour(kWhite);
  WriteLine(console, std::string(kIndent) + "(Q) Quit");
  WriteLine(console, std::string(kIndent) + "(!) Abort!");
}

}  // namespace grixzarn
