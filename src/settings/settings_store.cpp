#include "settings/settings_store.h"

namespace grixzarn {

namespace {

constexpr std::uint64_t kRecordOffset = 0;  // record 1; no other record is used

}  // namespace

SettingsStore::SettingsStore(FileServices& files) : files_(files) {}

SettingsRecord SettingsStore::Load() {
  const FileHandle file = files_.OpenRandom(kDataFileName);
  files_.Seek(file, kRecordOffset);
  RecordBytes bytes{};  // what a short file leaves unread stays zero
  files_.Read(file, bytes);
  files_.Close(file);
  return FromBytes(bytes);
}

void SettingsStore::Save(const SettingsRecord& record) {
  const FileHandle file = files_.OpenRandom(kDataFileName);
  files_.WriteAt(file, kRecordOffset, ToBytes(record));
  files_.Close(file);
}

FileLock SettingsStore::LockSaving(const LockWait& wait) {
  return files_.Lock(kDataFileName, wait);
}

}  // namespace grixzarn
