#pragma once
// What the program knows of the terminal it draws on, found once at start from the locale
// and the terminfo entry of TERM. Plain data, below both the terminal/ that finds it and the
// presenter/ that draws by it.

#include <cstdint>
#include <string>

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
  kDecscusr,      // CSI Ps SP q, where the entry has Ss or the terminal is known to obey it
  kLinuxConsole,  // CSI ? n c on the Linux console, which would print DECSCUSR's final byte
};

// The colours the terminal can show (terminfo colors).
enum class ColourDepth : std::uint8_t {
  kNone,     // fewer than 8: no colour at all, only the text
  kEight,    // 8 to 15: SGR 30..37 and 40..47; the bright half shows as bold (SGR 1)
  kSixteen,  // 16 or more: the bright half as SGR 90..97 and 100..107
};

struct TerminalTraits {
  Charset charset = Charset::kUtf8;
  // terminfo bce: erasing fills with the current background colour.
  bool back_colour_erase = false;
  CursorStyleControl cursor_style = CursorStyleControl::kNone;
  ColourDepth colours = ColourDepth::kSixteen;
  // terminfo csr: the text window can scroll on its own (DECSTBM).
  bool scroll_region = true;
  // Output post-processing is off, so a line feed moves one row down and keeps the column
  // (with ONLCR it would return the carriage too).
  bool line_feed_keeps_column = false;
  // terminfo smkx and rmkx: the keypad's transmit mode, on for the session and off after it,
  // so that the keys send the strings the entry lists. Empty where the entry has none.
  std::string keypad_on = {};
  std::string keypad_off = {};
  // terminfo Se: what gives the cursor back the shape the terminal starts with, as sent.
  // Empty where the entry has none; then the shape the terminal reports is given back, or
  // its default.
  std::string cursor_style_end = {};
  // The terminal is asked its cursor style (DECRQSS) before the session first changes it, to
  // give it back: it has DECSCUSR but no Se, it may answer (a multiplexer answers nothing),
  // and its answer arrives as input the program reads (the screen and the keyboard are one
  // device).
  bool cursor_style_asked = false;
  // The DECSCUSR style given back where neither Se nor an answer says how the cursor was:
  // the terminal's own default where DECSCUSR 0 means another shape there (urxvt's 0 blinks,
  // its cursor starts steady), else 0.
  int cursor_style_default = 0;
  // What the entry offers beyond cursor addressing; nothing else is sent. The defaults are
  // what a terminal without an entry is taken to have.
  // terminfo el, ed and ech: EL, ED and ECH. They blank in the current background only with
  // bce; without colours any blank they give is the one wanted.
  bool erase_line = true;
  bool erase_display = true;
  bool erase_characters = true;
  // terminfo hpa in the form CHA (CSI n G): a move to a column.
  bool column_address = true;
  // terminfo civis and cnorm: the cursor can be hidden (DECTCEM). Where it cannot, it is
  // kept where the model has it.
  bool cursor_hiding = true;
  // terminfo am without xenl: a glyph in the last column moves the cursor on at once (and
  // scrolls the screen in its bottom right cell), so autowrap is off for the session
  // (DECAWM). With xenl, or without am, it is left as it is.
  bool autowrap_off = true;
  // terminfo indn, rin, il and dl in their ECMA-48 forms: SU, SD, IL and DL (CSI n S, T, L,
  // M), each of which moves the window's rows by any count in one sequence.
  bool scroll_up = false;
  bool scroll_down = false;
  bool insert_lines = false;
  bool delete_lines = false;
};

}  // namespace grixzarn
