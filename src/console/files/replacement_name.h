#pragma once
// The names of the new files that take an old file's place: hidden, beside the old file, and
// carrying their creator's process id and an unpredictable part, so that they never run out,
// cannot be taken in advance, and a later run can tell this program's leftovers from
// anything else in the directory.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "console/files/file_system.h"

namespace grixzarn {

// ".HOLLENT.CFG.4711-0123456789abcdef.new" for the base name "HOLLENT.CFG".
std::string ReplacementName(std::string_view base_name, ProcessNumber creator,
                            std::uint64_t unique);

// For a directory entry of this program's pattern for `base_name`, the creator's process id;
// 0 for the plain numbered names of earlier versions (".HOLLENT.CFG.7.new"), which carry
// none. Empty for every other name, a number with a leading zero among them.
std::optional<ProcessNumber> ReplacementCreator(std::string_view base_name,
                                               std::string_view entry);

}  // namespace grixzarn
