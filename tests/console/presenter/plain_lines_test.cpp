#include "console/presenter/plain_lines.h"

#include <gtest/gtest.h>

#include "console/presenter/vt_model.h"

namespace grixzarn {
namespace {

using test_support::Visible;

TEST(PlainLines, AreTheTextInTheTerminalsCharacterSetWithOnlyLineEndsAndTabsActing) {
  // The bell's byte is its glyph: the bell rings with a frame.
  const std::string_view text = "\xC4 ok\r\n\a\t";
  EXPECT_EQ(PlainLines(Charset::kUtf8).Of(text), "\xE2\x94\x80 ok\r\n\xE2\x80\xA2\t");
  EXPECT_EQ(PlainLines(Charset::kAscii).Of(text), "- ok\r\n.\t");
  EXPECT_EQ(PlainLines(Charset::kCp437).Of(text), "\xC4 ok\r\n.\t");

  // Every other byte a data file may hold is shown, never acted on.
  std::string every_byte;
  for (int byte = 0; byte < 256; ++byte) every_byte += static_cast<char>(byte);
  for (const Charset charset : {Charset::kUtf8, Charset::kCp437, Charset::kAscii}) {
    const std::string shown = PlainLines(charset).Of(every_byte);
    for (const char c : shown) {
      const auto byte = static_cast<unsigned char>(c);
      const bool c1 = charset != Charset::kUtf8 && byte >= 0x80 && byte < 0xA0;
      const bool acts = byte < 0x20 || byte == 0x7F || c1;
      EXPECT_TRUE(!acts || c == '\r' || c == '\n' || c == '\t')
          << static_cast<int>(charset) << ": " << Visible(shown);
    }
  }
}

}  // namespace
}  // namespace grixzarn
