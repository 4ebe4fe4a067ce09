/*
 * Turns settings records, error codes and key events into text for test messages. Fields makes one
 * list of names and printed values from a record; RecordText joins it into a line, and
 * FieldsThatDiffer compares two such lists. KeyName sends a key to the extended or the ordinary
 * names. The PrintTo overloads stand in the namespace of the types they print, where
 * argument-dependent lookup finds them, and those for records and keys share their text with the
 * functions in test_support.
 */
#include "support/printers.h"

#include <cstdio>
#include <string_view>
#include <utility>
#include <vector>

#include "support/visible_bytes.h"

namespace grixzarn {

namespace {

struct NamedScan {
  std::uint8_t scan;
  std::string_view name;
};

// The extended keys by the names on their keycaps; the families of consecutive codes
// (function keys, Alt with a letter or digit) are worked out below.
constexpr NamedScan kNamedScans[] = {
    {scan::kHome, "Home"},           {scan::kUp, "Up"},
    {scan::kPageUp, "PgUp"},         {scan::kLeft, "Left"},
    {scan::kRight, "Right"},         {scan::kEnd, "End"},
    {scan::kDown, "Down"},           {scan::kPageDown, "PgDn"},
    {scan::kInsert, "Ins"},          {scan::kDelete, "Del"},
    {scan::kCtrlLeft, "Ctrl-Left"},  {scan::kCtrlRight, "Ctrl-Right"},
    {scan::kCtrlEnd, "Ctrl-End"},    {scan::kCtrlPageDown, "Ctrl-PgDn"},
    {scan::kCtrlHome, "Ctrl-Home"},  {scan::kCtrlPageUp, "Ctrl-PgUp"},
    {scan::kCtrlUp, "Ctrl-Up"},      {scan::kCtrlDown, "Ctrl-Down"},
    {scan::kCtrlInsert, "Ctrl-Ins"}, {scan::kCtrlDelete, "Ctrl-Del"},
    {scan::kCtrl2, "Ctrl-2"},        {scan::kShiftTab, "Shift-Tab"},
    {scan::kCtrlTab, "Ctrl-Tab"},    {scan::kAltTab, "Alt-Tab"},
    {scan::kF11, "F11"},             {scan::kF12, "F12"},
    {scan::kShiftF11, "Shift-F11"},  {scan::kShiftF12, "Shift-F12"},
    {scan::kCtrlF11, "Ctrl-F11"},    {scan::kCtrlF12, "Ctrl-F12"},
    {scan::kAltF11, "Alt-F11"},      {scan::kAltF12, "Alt-F12"},
    {scan::kAltHome, "Alt-Home"},    {scan::kAltUp, "Alt-Up"},
    {scan::kAltPageUp, "Alt-PgUp"},  {scan::kAltLeft, "Alt-Left"},
    {scan::kAltRight, "Alt-Right"},  {scan::kAltEnd, "Alt-End"},
    {scan::kAltDown, "Alt-Down"},    {scan::kAltPageDown, "Alt-PgDn"},
    {scan::kAltInsert, "Alt-Ins"},   {scan::kAltDelete, "Alt-Del"},
};

// A run of consecutive scan codes named by a prefix and a position in a row of names.
struct ScanFamily {
  std::uint8_t first;
  std::string_view prefix;
  std::string_view members;  // one character per code, in order
};

// Codes follow the rows of the keyboard, not the alphabet, so each row's letters must stay in key
// order: kAltQ + 2 is "Alt-E".
constexpr ScanFamily kAltLetterRows[] = {
    {scan::kAltQ, "Alt-", "QWERTYUIOP"},
    {scan::kAltA, "Alt-", "ASDFGHJKL"},
    {scan::kAltZ, "Alt-", "ZXCVBNM"},
    {scan::kAlt1, "Alt-", "1234567890-="},
};

// Looks in the table of single names first, then in the function key rows, then in the Alt rows. A
// code found in none of them is still printed, in hex, so that a failing test shows which one
// arrived.
std::string ExtendedName(std::uint8_t code) {
  for (const auto& [scan_code, name] : kNamedScans) {
    if (scan_code == code) return std::string(name);
  }
  const struct {
    std::uint8_t first;
    std::string_view prefix;
  } function_rows[] = {{scan::kF1, ""}, {scan::kShiftF1, "Shift-"}, {scan::kCtrlF1, "Ctrl-"},
                       {scan::kAltF1, "Alt-"}};
  for (const auto& [first, prefix] : function_rows) {
    // Each row holds F1 to F10, and the code's distance from the first gives the number: kShiftF1
    // + 2 is "Shift-F3". F11 and F12 are in the table above because they are not part of these
    // runs.
    if (code >= first && code < first + 10) {
      return std::string(prefix) + "F" + std::to_string(code - first + 1);
    }
  }
  for (const ScanFamily& row : kAltLetterRows) {
    // The upper bound comes from the length of the names, which also keeps the index below inside
    // them.
    if (code >= row.first && code < row.first + row.members.size()) {
      return std::string(row.prefix) + row.members[code - row.first];
    }
  }
  char hex[24];
  std::snprintf(hex, sizeof hex, "extended 0x%02X", code);
  return hex;
}

// The cases come before the control range because four of them lie in it: without them Tab, 0x09,
// would be printed as "Ctrl-I".
std::string OrdinaryName(std::uint8_t byte) {
  switch (byte) {
    case 0x08: return "Backspace";
    case 0x09: return "Tab";
    case 0x0D: return "Enter";
    case 0x1B: return "Esc";
    case 0x7F: return "Ctrl-Backspace";
    default: break;
  }
  // A control character is the key's letter less 0x40, and '@' is 0x40, so 0x03 gives "Ctrl-C" and
  // 0 gives "Ctrl-@".
  if (byte < 0x20) return std::string("Ctrl-") + static_cast<char>('@' + byte);
  char text[16];
  // Printable ASCII is shown between quotes, so a space appears as "' '". The quote character
  // itself would be hard to read that way and is printed as 0x27, as bytes from 0x80 up are in
  // hex.
  if (byte < 0x7F && byte != '\'') {
    std::snprintf(text, sizeof text, "'%c'", byte);
  } else {
    std::snprintf(text, sizeof text, "0x%02X", byte);
  }
  return text;
}

// The quotes show where the text ends, so that trailing blanks in a field can be seen. The name is
// only a view and must outlive the pair; the callers here pass literals.
template <std::size_t Width>
std::pair<std::string_view, std::string> Field(std::string_view name,
                                               const FixedText<Width>& text) {
  std::string quoted(1, '"');
  quoted += test_support::Visible(text.view());
  quoted += '"';
  return {name, quoted};
}

// Each field by its name, as the record printer shows it, in the record's order.
std::vector<std::pair<std::string_view, std::string>> Fields(const SettingsRecord& record) {
  // FieldsThatDiffer pairs two of these lists by position, so the list must have the same length
  // and order for every record. A field left out here would be missing from printed records and
  // its differences would go unreported.
  return {Field("DeathMatch", record.DeathMatch), Field("Host", record.Host),
          Field("Baud", record.Baud),             Field("DialMethod", record.DialMethod),
          Field("Number", record.Number),         Field("Port", record.Port),
          {"SkillLevel", std::to_string(record.SkillLevel)},
          {"Episode", std::to_string(record.Episode)},
          Field("SavedGame", record.SavedGame),   Field("LoadGame", record.LoadGame)};
}

}  // namespace

void PrintTo(const SettingsRecord& record, std::ostream* out) {
  *out << test_support::RecordText(record);
}

void PrintTo(RunErrorCode code, std::ostream* out) {
  // A scoped enumeration has no conversion to int of its own, and both the message lookup and the
  // printed number need one.
  const int number = static_cast<int>(code);
  *out << RunErrorMessage(number) << " (" << number << ")";
}

void PrintTo(const RunError& error, std::ostream* out) {
  *out << error.what() << " [code " << static_cast<int>(error.code()) << "]";
}

void PrintTo(const KeyEvent& key, std::ostream* out) { *out << test_support::KeyName(key); }

namespace test_support {

std::string KeyName(const KeyEvent& key) {
  // Checked before the split into extended and ordinary keys, which would otherwise name this
  // event by its scan code or character.
  if (key == kCtrlBreak) return "Ctrl-Break";
  return key.extended() ? ExtendedName(key.scan) : OrdinaryName(key.character);
}

std::string RecordText(const SettingsRecord& record) {
  std::string text;
  for (const auto& [name, value] : Fields(record)) {
    if (!text.empty()) text += ' ';
    text += name;
    text += '=';
    text += value;
  }
  return text;
}

// Compares the printed values, not the records themselves, so what counts as different is what a
// reader of the message can see.
std::string FieldsThatDiffer(const SettingsRecord& actual, const SettingsRecord& expected) {
  const auto got = Fields(actual);
  const auto wanted = Fields(expected);
  std::string text;
  for (std::size_t i = 0; i < got.size(); ++i) {
    if (got[i].second == wanted[i].second) continue;
    text += text.empty() ? "" : "; ";
    text += got[i].first;
    text += " is " + got[i].second;
    text += ", expected " + wanted[i].second;
  }
  // Equal records give a sentence instead of an empty string, so a message built from it still
  // reads well.
  return text.empty() ? "every field as expected" : text;
}

}  // namespace test_support

}  // namespace grixzarn
