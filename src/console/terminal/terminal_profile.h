#pragma once
// What the terminfo entry of TERM tells of the terminal: how to draw on it and what its keys
// send.

#include <string_view>
#include <vector>

#include "console/keys/key_sequences.h"
#include "console/keys/terminfo.h"
#include "console/terminal_traits.h"

namespace grixzarn {

struct TerminalProfile {
  // cup in the ECMA-48 form (CSI row ; column H). Without it (TERM=dumb, a VT52) the screen
  // is drawn as plain lines, as for redirected output.
  bool cursor_addressing = true;
  TerminalTraits traits;
  // The entry's strings for the keys the program knows, tried before the fixed table of
  // common forms; strings that do not begin with ESC are left out.
  std::vector<KeyString> keys;
  // u7 is DSR 6 (CSI 6 n): the terminal answers a position request, after it has shown
  // everything sent before it.
  bool answers_position = false;
};

// The profile of a terminal named `term` with this entry (null: no entry was found).
// - colours: none below colors#8, eight up to 15, sixteen from 16 on; a terminal without an
//   entry gets eight, which every colour terminal shows (SGR 90..97 are not universal).
// - bce, csr, smkx and rmkx as the entry has them; without an entry, a scroll region.
// - erases (el, ed, ech), CHA (hpa), hiding the cursor (civis and cnorm), the window's
//   shifts (indn, rin, il, dl) and position requests (u7) where the entry has them in the
//   ECMA-48 forms this program sends; autowrap turned off where the entry has am but not
//   xenl. Without an entry: the erases, CHA, hiding and autowrap off, no shifts.
// - cursor shape: the Linux console's own sequence when TERM starts with "linux"; DECSCUSR
//   where the entry has Ss, and on the terminals known to obey it by their TERM names (xterm,
//   rxvt, kitty, mlterm, alacritty, foot, wezterm, st, vte, gnome, konsole, tmux, screen and
//   their kinds), entry or not; none otherwise. With DECSCUSR, the entry's Se gives the
//   shape back; without Se the terminal is to be asked its style, but for tmux and screen,
//   which answer nothing.
TerminalProfile ProfileFromTerminfo(std::string_view term, const TerminfoEntry* entry,
                                    Charset charset);

}  // namespace grixzarn
