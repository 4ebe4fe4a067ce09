#pragma once
// The control sequences the presenter sends, spelled once. References: ECMA-48 (5th edition)
// for the standard functions, the xterm control-sequence document for the DEC private modes
// and DECSCUSR, console_codes(4) for the Linux console's cursor shape.

#include <string>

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

inline constexpr const char* kReverseIndex = "\x1bM";        // RI
inline constexpr const char* kEraseToLineEnd = "\x1b[K";     // EL 0
inline constexpr const char* kEraseDisplay = "\x1b[2J";      // ED 2
inline constexpr const char* kAutowrapOff = "\x1b[?7l";      // DECAWM reset
inline constexpr const char* kAutowrapOn = "\x1b[?7h";       // DECAWM set
inline constexpr const char* kCursorHidden = "\x1b[?25l";    // DECTCEM reset
inline constexpr const char* kCursorShown = "\x1b[?25h";     // DECTCEM set
inline constexpr const char* kResetAttributes = "\x1b[m";    // SGR, 0 by default
inline constexpr const char* kWholeScreenRegion = "\x1b[r";  // DECSTBM, defaults

// DECSTBM: scrolling confined to rows top..bottom. The terminal then homes the cursor.
void AppendScrollRegion(std::string& out, int top, int bottom);

// DECSCUSR (CSI Ps SP q): 0 the terminal's default, 1 blinking block, 3 blinking underline.
void AppendDecCursorStyle(std::string& out, int style);
// The Linux console's cursor size (CSI ? n c): 0 default, 2 underline, 4 lower half block.
void AppendLinuxCursorSize(std::string& out, int size);

}  // namespace grixzarn::sequences
