#pragma once
// What the program knows of the terminal it draws on, found once at start from the locale
// and the terminfo entry of TERM.

namespace grixzarn {

// How code page 437 glyphs reach the terminal, and how typed characters come back.
enum class Charset {
  kUtf8,   // the locale's character set is UTF-8: glyphs as their Unicode characters
  kCp437,  // the locale's character set is code page 437: raw bytes both ways
  kAscii,  // anything else: close ASCII stand-ins out, bytes as they come in
};

// How the cursor shape (insert or overwrite mode of line entry) can be set.
enum class CursorStyleControl {
  kNone,          // not at all
  kDecscusr,      // CSI Ps SP q, where the terminfo entry has Ss
  kLinuxConsole,  // CSI ? n c on the Linux console, which would print DECSCUSR's final byte
};

struct TerminalTraits {
  Charset charset = Charset::kUtf8;
  // terminfo bce: erasing fills with the current background colour.
  bool back_colour_erase = false;
  CursorStyleControl cursor_style = CursorStyleControl::kNone;
};

}  // namespace grixzarn
