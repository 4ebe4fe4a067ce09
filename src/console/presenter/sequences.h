#pragma once
// The bytes the presenter sends, each control sequence spelled once, and the cheapest of them
// for a cursor move or a colour change. References: ECMA-48 (5th edition) for the standard
// functions, the xterm control-sequence document for the DEC private modes, DECSCUSR and the
// bright colours, console_codes(4) for the Linux console's cursor shape.

#include <cstdint>
#include <optional>
#include <string>

#include "console/terminal_traits.h"

namespace grixzarn::sequences {

inline constexpr char kCarriageReturn = '\r';
inline constexpr char kLineFeed = '\n';
inline constexpr char kBackspace = '\b';

// Decimal digits of a positive count or position.
int DigitCount(int value);
void AppendDecimal(std::string& out, int value);

// CSI n final, with n left out when it is 1, the default of every function sent this way.
void AppendCsiCount(std::string& out, int count, char final);
// Bytes AppendCsiCount would send.
int CsiCountSize(int count);

// CUP: row and column from 1; the parts equal to 1 are left out.
void AppendCursorPosition(std::string& out, int row, int column);
int CursorPositionSize(int row, int column);

inline constexpr char kCursorUp = 'A';           // CUU
inline constexpr char kCursorDown = 'B';         // CUD
inline constexpr char kCursorForward = 'C';      // CUF
inline constexpr char kCursorBackward = 'D';     // CUB
inline constexpr char kCharacterAbsolute = 'G';  // CHA
inline constexpr char kEraseCharacters = 'X';    // ECH
inline constexpr char kScrollUp = 'S';           // SU
inline constexpr char kScrollDown = 'T';         // SD
inline constexpr char kInsertLines = 'L';        // IL
inline constexpr char kDeleteLines = 'M';        // DL

inline constexpr const char* kReverseIndex = "\x1bM";        // RI
inline constexpr const char* kEraseToLineEnd = "\x1b[K";     // EL 0
inline constexpr const char* kEraseDisplay = "\x1b[2J";      // ED 2
inline constexpr const char* kEraseBelow = "\x1b[J";         // ED 0: from the cursor on
inline constexpr const char* kAutowrapOff = "\x1b[?7l";      // DECAWM reset
inline constexpr const char* kAutowrapOn = "\x1b[?7h";       // DECAWM set
inline constexpr const char* kCursorHidden = "\x1b[?25l";    // DECTCEM reset
inline constexpr const char* kCursorShown = "\x1b[?25h";     // DECTCEM set
inline constexpr const char* kResetAttributes = "\x1b[m";    // SGR, 0 by default
inline constexpr const char* kWholeScreenRegion = "\x1b[r";  // DECSTBM, defaults

// DECSTBM: scrolling confined to rows top..bottom, a top of 1 left out as the default. The
// terminal then homes the cursor: to row 1 here, whether or not origin mode is set.
void AppendScrollRegion(std::string& out, int top, int bottom);

// DECSCUSR (CSI Ps SP q): 0 the terminal's default, 1 blinking block, 3 blinking underline.
void AppendDecCursorStyle(std::string& out, int style);
// DECRQSS for DECSCUSR (DCS $ q SP q ST): asks the cursor style, answered DCS 1 $ r Ps SP q ST
// by a terminal that knows the request.
inline constexpr const char* kRequestCursorStyle = "\x1bP$q q\x1b\\";
// The largest DECSCUSR style (6, a steady bar).
inline constexpr int kLastDecCursorStyle = 6;
// The Linux console's cursor size (CSI ? n c): 0 default, 2 underline, 4 lower half block.
void AppendLinuxCursorSize(std::string& out, int size);

}  // namespace grixzarn::sequences

namespace grixzarn {

// Colours as PC colour numbers 0..15, as far as the terminal can show them (see
// ReducedAttribute): on a terminal of eight colours the foreground's bright half is bold.
struct Pen {
  std::uint8_t foreground = 7;
  std::uint8_t background = 0;
  friend bool operator==(const Pen&, const Pen&) = default;
};

// Appends one SGR that takes the terminal from `from` to `to`, holding only what differs;
// nothing when nothing does. An unknown `from` (another program may have left bold,
// underline or reverse video on) gets a reset followed by both colours, the reset as an
// empty first parameter (CSI ; 9 7 ; 4 0 m); without colours, the reset alone. On eight
// colours, bold (1) or normal intensity (22) comes with the foreground where its brightness
// changes.
void AppendPenChange(const std::optional<Pen>& from, const Pen& to, ColourDepth depth,
                     std::string& out);

// The attribute a terminal of this depth shows for a PC attribute: without colours, light grey
// on black for all; with eight, the background's bright half as its dark one (nothing can
// show it); with sixteen, the attribute itself.
std::uint8_t ReducedAttribute(std::uint8_t attribute, ColourDepth depth);

// Where the terminal's cursor is, as far as the presenter knows: 0 for a part it does not
// know (at the start, after a resize, after a glyph in the last column, where terminals
// differ on whether a wrap is pending).
struct CursorPlace {
  int row = 0;
  int column = 0;
  friend bool operator==(const CursorPlace&, const CursorPlace&) = default;
};

// Where relative vertical moves are safe.
struct MoveRules {
  // The bottom row of the scroll region that starts at row 1, 0 when the region is unknown.
  // CUD stops at it on some terminals and LF scrolls at it, so relative moves down stay
  // inside it, and only CUP reaches the rows below.
  int region_bottom = 0;
  // A line feed keeps the column (output post-processing off); otherwise it may return the
  // carriage too (ONLCR), and after one the column counts as known only when it was 1.
  bool line_feed_keeps_column = false;
  // CHA may be sent (terminfo hpa); otherwise a column is reached from an unknown one by CUP.
  bool column_address = true;
};

// Appends the shortest way found from `from` to `to` (both parts of `to` known): CUP; on the
// row CR, CHA (where allowed), CUF, CUB or backspaces; between rows CUD, CUU, line feeds or
// reverse indexes followed by a move on the row.
void AppendCursorMove(CursorPlace from, CursorPlace to, const MoveRules& rules, std::string& out);

// Bytes AppendCursorMove would send.
int CursorMoveSize(CursorPlace from, CursorPlace to, const MoveRules& rules);

}  // namespace grixzarn
