/*
 * Sends bytes in pieces of at most 1 MiB, resuming after short writes and giving up silently on
 * failure.
 */
#include "console/terminal/windows/handle_output.h"

#include <windows.h>

#include <algorithm>

namespace grixzarn {

void WriteAllTo(void* handle, std::string_view bytes) {
  if (handle == nullptr || handle == INVALID_HANDLE_VALUE) return;
  while (!bytes.empty()) {
    const auto chunk = static_cast<DWORD>(std::min<std::size_t>(bytes.size(), 1u << 20));
    DWORD put = 0;
    // A success that put nothing would otherwise loop forever.
    if (!WriteFile(handle, bytes.data(), chunk, &put, nullptr) || put == 0) return;
    bytes.remove_prefix(put);
  }
}

}  // namespace grixzarn
