#include "console/upper_case.h"

#include <array>

namespace grixzarn {

namespace {

// Pairs (small, capital) of the code page 437 upper-casing table. Either member of a pair
// becomes its capital member; a few capitals are plain ASCII (0x98 y-diaeresis gives 'Y').
constexpr std::array<std::array<std::uint8_t, 2>, 32> kPairs{{
    {0x81, 0x9A}, {0x82, 0x90}, {0x83, 0xB6}, {0x84, 0x8E}, {0x85, 0xB7}, {0x86, 0x8F},
    {0x87, 0x80}, {0x88, 0xD2}, {0x89, 0xD3}, {0x8A, 0xD4}, {0x8B, 0xD8}, {0x8C, 0xD7},
    {0x8D, 0xDE}, {0x91, 0x92}, {0x93, 0xE2}, {0x94, 0x99}, {0x95, 0xE3}, {0x96, 0xEA},
    {0x97, 0xEB}, {0x98, 0x59}, {0x9B, 0x9D}, {0xA0, 0xB5}, {0xA1, 0xD6}, {0xA2, 0xE0},
    {0xA3, 0xE9}, {0xA4, 0xA5}, {0xA6, 0x41}, {0xA7, 0x4F}, {0xC6, 0xC7}, {0xE4, 0xE5},
    {0xE7, 0xE8}, {0xEC, 0xED},
}};

constexpr std::array<std::uint8_t, 256> BuildTable() {
  std::array<std::uint8_t, 256> table{};
  for (int b = 0; b < 256; ++b) table[static_cast<std::size_t>(b)] = static_cast<std::uint8_t>(b);
  for (int b = 'a'; b <= 'z'; ++b) {
    table[static_cast<std::size_t>(b)] = static_cast<std::uint8_t>(b - 'a' + 'A');
  }
  // Only bytes from 0x80 up are looked up in the pairs; ASCII capitals stay themselves.
  for (const auto& [small, capital] : kPairs) {
    table[small] = capital;
    if (capital >= 0x80) table[capital] = capital;
  }
  return table;
}

constexpr std::array<std::uint8_t, 256> kUpper = BuildTable();

}  // namespace

std::uint8_t UpperCaseByte(std::uint8_t byte) { return kUpper[byte]; }

std::string UpperCase(std::string_view text) {
  std::string result(text);
  for (char& c : result) {
    c = static_cast<char>(UpperCaseByte(static_cast<std::uint8_t>(c)));
  }
  return result;
}

}  // namespace grixzarn
