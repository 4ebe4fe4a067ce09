/*
 * Builds a settings record by name from a text table compiled into the program. Lines that are
 * blank or start with "#" are skipped, the first other line names the columns, and each line after
 * it is a record whose first word is its name. SampleRecord splits lines with Words and hands each
 * value to the setter found under its column's name. Mistakes in the table or an unknown name
 * throw std::invalid_argument.
 */
#include "support/sample_records.h"

#include <charconv>
#include <cstdint>
#include <functional>
#include <map>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "support/sample_records_text.h"  // made from sample_records.txt by the build

namespace grixzarn::test_support {

namespace {

using Setter = std::function<void(SettingsRecord&, const std::string&)>;

// The whole word must be a number that fits 16 bits: "12x" stops early, "40000" is out of range,
// and both throw.
std::int16_t Number(const std::string& text) {
  std::int16_t value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc() || end != text.data() + text.size()) {
    throw std::invalid_argument("sample_records.txt: \"" + text + "\" is not a number");
  }
  return value;
}

// Built on the first call and shared afterwards. The keys must match the table's column names
// exactly, including case.
const std::map<std::string, Setter>& Setters() {
  static const std::map<std::string, Setter> setters{
      {"DeathMatch", [](SettingsRecord& r, const std::string& v) { r.DeathMatch = v; }},
      {"Host", [](SettingsRecord& r, const std::string& v) { r.Host = v; }},
      {"Baud", [](SettingsRecord& r, const std::string& v) { r.Baud = v; }},
      {"DialMethod", [](SettingsRecord& r, const std::string& v) { r.DialMethod = v; }},
      {"Number", [](SettingsRecord& r, const std::string& v) { r.Number = v; }},
      {"Port", [](SettingsRecord& r, const std::string& v) { r.Port = v; }},
      {"SkillLevel", [](SettingsRecord& r, const std::string& v) { r.SkillLevel = Number(v); }},
      {"Episode", [](SettingsRecord& r, const std::string& v) { r.Episode = Number(v); }},
      {"SavedGame", [](SettingsRecord& r, const std::string& v) { r.SavedGame = v; }},
      {"LoadGame", [](SettingsRecord& r, const std::string& v) { r.LoadGame = v; }},
  };
  return setters;
}

// Splits at any run of white space, so a value in the table can neither be empty nor contain a
// blank.
std::vector<std::string> Words(const std::string& line) {
  std::istringstream in(line);
  std::vector<std::string> words;
  for (std::string word; in >> word;) words.push_back(word);
  return words;
}

}  // namespace

SettingsRecord SampleRecord(std::string_view name) {
  std::istringstream text{std::string(kSampleRecordsText)};
  std::vector<std::string> columns;
  std::string names;
  for (std::string line; std::getline(text, line);) {
    const std::vector<std::string> words = Words(line);
    if (words.empty() || words[0].starts_with("#")) continue;
    if (columns.empty()) {
      columns = words;
      continue;
    }
    // Gathered only for the message at the end, which lists the names there are.
    names += " " + words[0];
    if (words[0] != name) continue;
    // Makes words[i] below valid for every column. The check runs only for the record asked for,
    // so a bad line elsewhere goes unnoticed.
    if (words.size() != columns.size()) {
      throw std::invalid_argument("sample_records.txt: " + words[0] + " has " +
                                  std::to_string(words.size() - 1) + " fields");
    }
    SettingsRecord record;
    // Column 0 is the record's name, not a field, so its heading needs no setter.
    for (std::size_t i = 1; i < columns.size(); ++i) {
      const auto setter = Setters().find(columns[i]);
      if (setter == Setters().end()) {
        throw std::invalid_argument("sample_records.txt: no field " + columns[i] +
                                    " in a record");
      }
      setter->second(record, words[i]);
    }
    return record;
  }
  throw std::invalid_argument("no sample record " + std::string(name) +
                              " in sample_records.txt (there are" + names + ")");
}

}  // namespace grixzarn::test_support
