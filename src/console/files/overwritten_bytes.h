#pragma once
// What a write over a file's bytes may destroy, taken beforehand so that a write that fails
// part way can be undone: the file then holds its old bytes, not a mix.

#include <cstddef>
#include <optional>
#include <string>

#include "console/files/file_system.h"

namespace grixzarn {

struct OverwrittenBytes {
  std::optional<FileOffset> length;       // the file's length before
  std::optional<std::string> bytes;  // the bytes there before, where they could be read

  // The file's length and the bytes a write of `count` at `offset` would cover, as far as
  // they can be learnt; reading needs a readable descriptor (it moves its offset).
  static OverwrittenBytes Before(FileSystem& file_system, int descriptor, bool readable,
                                 FileOffset offset, std::size_t count);
  // Best effort, after a write that may have stored part of its bytes: the old bytes go
  // back, in as many writes as the disk takes them, and a file that grew is cut to its old
  // length.
  void PutBack(FileSystem& file_system, int descriptor, FileOffset offset) const;
};

}  // namespace grixzarn
