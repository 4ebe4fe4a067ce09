#include "console/code_page_437.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace grixzarn {
namespace {

// Takes well-formed UTF-8 for granted and rejects nothing; a sequence cut short at the end yields
// the bits gathered so far. For example E2 96 88 has length 3, so the lead keeps 0xE2 & 0x0F = 2,
// and two shifts by six bits give 0x96 and then 0x2588.
std::vector<char32_t> DecodeUtf8(const std::string& bytes) {
  std::vector<char32_t> characters;
  for (std::size_t at = 0; at < bytes.size();) {
    const auto lead = static_cast<unsigned char>(bytes[at]);
    const std::size_t length = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
    char32_t character = length == 1 ? lead : lead & (0x7Fu >> length);
    for (std::size_t i = 1; i < length && at + i < bytes.size(); ++i) {
      character = (character << 6) | (static_cast<unsigned char>(bytes[at + i]) & 0x3Fu);
    }
    characters.push_back(character);
    at += length;
  }
  return characters;
}

// The upper half of the table against the system's converter, an outside reference.
TEST(CodePage437, UpperHalfMatchesTheSystemConverter) {
  if (std::system("command -v iconv >/dev/null 2>&1") != 0) {
    GTEST_SKIP() << "iconv is not installed: the code page table is not checked against it";
  }
  // An array and not a pointer to a literal, because mkstemp writes the chosen name over the X's.
  char path[] = "/tmp/grixzarn-cp437-XXXXXX";
  const int fd = mkstemp(path);
  ASSERT_GE(fd, 0);
  std::string upper_half;
  for (int byte = 0x80; byte <= 0xFF; ++byte) upper_half += static_cast<char>(byte);
  ASSERT_EQ(write(fd, upper_half.data(), upper_half.size()),
            static_cast<ssize_t>(upper_half.size()));
  close(fd);

  const std::string command = std::string("iconv -f CP437 -t UTF-8 < ") + path;
  FILE* pipe = popen(command.c_str(), "r");
  ASSERT_NE(pipe, nullptr);
  std::string converted;
  char buffer[512];
  for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;)
    converted.append(buffer, n);
  // The pipe is read to its end first, so that iconv can finish writing, and the file is unlinked
  // only after this wait, since the shell opens it by name.
  const int status = pclose(pipe);
  unlink(path);
  if (status != 0) GTEST_SKIP() << "this iconv does not know CP437";

  const std::vector<char32_t> reference = DecodeUtf8(converted);
  // One character for each byte, which also keeps the index byte - 0x80 below within 0 to 127.
  ASSERT_EQ(reference.size(), 128u);
  for (int byte = 0x80; byte <= 0xFF; ++byte) {
    EXPECT_EQ(Cp437ToUnicode(static_cast<std::uint8_t>(byte)),
              reference[static_cast<std::size_t>(byte - 0x80)])
        << std::hex << "byte 0x" << byte;
  }
}

TEST(CodePage437, EveryGlyphRoundTripsAndHasAPrintableAsciiStandIn) {
  for (int byte = 0; byte <= 0xFF; ++byte) {
    const auto glyph = static_cast<std::uint8_t>(byte);
    const char stand_in = Cp437ToAscii(glyph);
    EXPECT_TRUE(stand_in >= 0x20 && stand_in < 0x7F) << std::hex << byte;
    if (byte == 0x00) continue;  // shown as a blank, which is the space's character
    EXPECT_EQ(UnicodeToCp437(Cp437ToUnicode(glyph)), glyph) << std::hex << byte;
  }
}

}  // namespace
}  // namespace grixzarn
