#pragma once
// Writing to a Windows handle: a console, a file or a pipe.

#include <string_view>

namespace grixzarn {

// Writes every byte, however many calls it takes. A handle that refuses (a pipe nobody reads
// any more, a closed standard handle) swallows the rest, as a closed pipe does on POSIX.
void WriteAllTo(void* handle, std::string_view bytes);

}  // namespace grixzarn
