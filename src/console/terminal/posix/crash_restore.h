#pragma once
// What a crash gives back to the terminal before the default action ends the process: the
// bytes a normal end would send and the terminal settings found at start. A crash handler
// may not build strings or take locks, so both are composed ahead of time and kept current
// after every frame; the handler only reads what was published.

#include <termios.h>

#include <string_view>

namespace grixzarn::crash_restore {

// From now on a crash writes `bytes` to `screen_fd` and, when `settings` is given, puts them
// back on `settings_fd`. Bytes beyond the room kept (1 KiB, many times what a restore takes)
// are left out. Safe to call while a crash handler may interrupt it: the handler reads the
// copy published before, never the one being written.
void Publish(int screen_fd, std::string_view bytes, int settings_fd, const termios* settings);

// From now on a crash leaves the terminal alone (it is given back already, or was never
// taken).
void Withdraw();

// For a crash handler: writes what was published, if anything. Async-signal-safe.
void GiveBackNow();

}  // namespace grixzarn::crash_restore
