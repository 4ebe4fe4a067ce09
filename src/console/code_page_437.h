#pragma once
// Code page 437: the PC's character set, mapped to and from Unicode.

#include <cstdint>
#include <optional>
#include <string>

namespace grixzarn {

// The Unicode character shown for each byte on a PC screen. 0x00 is a blank; 0x01..0x1F and
// 0x7F are their graphic glyphs (smileys, card suits, arrows, the house).
char32_t Cp437ToUnicode(std::uint8_t byte);

// The byte whose glyph is this character, if code page 437 has one. Characters 0x20..0x7E map
// to themselves; control characters below 0x20 have no byte (they are keys, not glyphs).
std::optional<std::uint8_t> UnicodeToCp437(char32_t character);

// A plain ASCII stand-in for each glyph (0x20..0x7E for every byte), for terminals whose
// character set is neither UTF-8 nor code page 437: box lines as '-', '|', '+', and so on.
char Cp437ToAscii(std::uint8_t byte);

// Appends the UTF-8 form of a character.
void AppendUtf8(std::string& out, char32_t character);

}  // namespace grixzarn
