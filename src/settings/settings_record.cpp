/*
 * Converts the settings record to and from its 33 stored bytes. Both directions walk the same
 * field list with a Layout whose offset moves on by each field's size, so the order of visits
 * alone fixes every position.
 */
#include "settings/settings_record.h"

#include <algorithm>

namespace grixzarn {

namespace {

// Copies a field's bytes into or out of the record at a running offset.
class Layout {
 public:
  explicit Layout(RecordBytes& bytes) : bytes_(bytes) {}

  template <std::size_t W>
  void Store(const FixedText<W>& field) {
    std::copy_n(field.data(), W, bytes_.data() + offset_);
    offset_ += W;
  }
  void Store(std::int16_t number) {
    // The two's complement bits, low byte first: -3 is 0xFFFD and is stored as FD FF.
    const auto bits = static_cast<std::uint16_t>(number);
    bytes_[offset_++] = static_cast<std::uint8_t>(bits & 0xFF);
    bytes_[offset_++] = static_cast<std::uint8_t>(bits >> 8);
  }
  template <std::size_t W>
  void Load(FixedText<W>& field) {
    std::copy_n(bytes_.data() + offset_, W, field.data());
    offset_ += W;
  }
  void Load(std::int16_t& number) {
    const auto low = bytes_[offset_++];
    const auto high = bytes_[offset_++];
    number = static_cast<std::int16_t>(static_cast<std::uint16_t>(low | (high << 8)));
  }

 private:
  RecordBytes& bytes_;
  std::size_t offset_ = 0;
};

// One list of the fields in file order, used both ways.
template <typename Record, typename Visit>
void EachField(Record& r, Visit visit) {
  // The sizes 3+3+5+4+7+1+2+2+3+3 add up to kRecordSize; Layout checks no bounds, so the two must
  // change together.
  visit(r.DeathMatch);
  visit(r.Host);
  visit(r.Baud);
  visit(r.DialMethod);
  visit(r.Number);
  visit(r.Port);
  visit(r.SkillLevel);
  visit(r.Episode);
  visit(r.SavedGame);
  visit(r.LoadGame);
}

}  // namespace

RecordBytes ToBytes(const SettingsRecord& record) {
  RecordBytes bytes{};
  Layout layout(bytes);
  EachField(record, [&](const auto& field) { layout.Store(field); });
  return bytes;
}

SettingsRecord FromBytes(const RecordBytes& bytes) {
  // Layout takes a mutable reference for both directions, so loading runs over a copy.
  RecordBytes copy = bytes;
  Layout layout(copy);
  SettingsRecord record;
  EachField(record, [&](auto& field) { layout.Load(field); });
  return record;
}

}  // namespace grixzarn
