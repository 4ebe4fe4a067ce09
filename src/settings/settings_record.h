#pragma once
// The 33-byte settings record: every setting the program keeps, in its file layout.

#include <array>
#include <cstddef>
#include <cstdint>

#include "settings/fixed_text.h"

namespace grixzarn {

inline constexpr std::size_t kRecordSize = 33;
using RecordBytes = std::array<std::uint8_t, kRecordSize>;

// Fields in file order. Any bytes may appear in the text fields (a record never saved holds
// zero bytes); they are kept, shown and written back as they are.
struct SettingsRecord {
  OnOffText DeathMatch;      // offset 0
  OnOffText Host;            // offset 3
  FixedText<5> Baud;         // offset 6: "2400 ", "9600 " or "19200"
  FixedText<4> DialMethod;   // offset 11: "ATDT" or "ATDP"
  FixedText<7> Number;       // offset 15: the number to dial
  FixedText<1> Port;         // offset 22: "1" to "4"
  std::int16_t SkillLevel = 0;  // offset 23, low byte first
  std::int16_t Episode = 0;     // offset 25, low byte first
  FixedText<3> SavedGame;    // offset 27: "OFF" or a slot "0  " to "5  "
  OnOffText LoadGame;        // offset 30

  friend bool operator==(const SettingsRecord&, const SettingsRecord&) = default;
};

// The record's file form, field by field.
RecordBytes ToBytes(const SettingsRecord& record);
SettingsRecord FromBytes(const RecordBytes& bytes);

}  // namespace grixzarn
