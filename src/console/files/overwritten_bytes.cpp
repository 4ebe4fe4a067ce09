/*
 * Saves what a write is about to cover and restores it if that write fails: Before runs ahead of
 * the write, PutBack after it with the same offset.
 */
#include "console/files/overwritten_bytes.h"

#include <string_view>

namespace grixzarn {

OverwrittenBytes OverwrittenBytes::Before(FileSystem& file_system, int descriptor,
                                          bool readable, FileOffset offset, std::size_t count) {
  OverwrittenBytes before;
  FileStatus status{};
  if (file_system.StatOpen(descriptor, status) == 0) before.length = status.size;
  // The length alone is still worth returning: PutBack can then at least undo growth.
  if (!readable || file_system.Seek(descriptor, offset, SEEK_SET) != offset) return before;
  std::string bytes(count, '\0');
  std::size_t got = 0;
  while (got < count) {
    const ByteCount result = file_system.Read(descriptor, bytes.data() + got, count - got);
    if (result < 0) return before;
    if (result == 0) break;  // the end of the file: nothing there to put back
    got += static_cast<std::size_t>(result);
  }
  // With 100 bytes to go at offset 950 of a 1000-byte file, 50 are kept; PutBack rewrites those
  // and cuts to 1000.
  bytes.resize(got);
  before.bytes = std::move(bytes);
  return before;
}

void OverwrittenBytes::PutBack(FileSystem& file_system, int descriptor, FileOffset offset) const {
  std::string_view rest = bytes ? std::string_view(*bytes) : std::string_view();
  while (!rest.empty()) {
    const ByteCount result = file_system.WriteAt(descriptor, rest.data(), rest.size(), offset);
    if (result <= 0) break;
    rest.remove_prefix(static_cast<std::size_t>(result));
    offset += static_cast<FileOffset>(result);
  }
  // Reached even when the rewriting stopped early.
  if (length) (void)file_system.Truncate(descriptor, *length);
}

}  // namespace grixzarn
