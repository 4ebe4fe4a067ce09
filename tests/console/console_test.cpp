/*
 * Drives a Console over a real TextScreen and a key source with no keys, and looks at where its
 * output lands. Without a byte sink everything is drawn in the screen model. With one, text goes
 * to the sink, while colour, clearing and, on a plain terminal, bells still reach the model.
 */
#include "console/console.h"

#include <gtest/gtest.h>

#include <string>

#include "console/fake_key_input.h"
#include "console/screen_text.h"

namespace grixzarn {
namespace {

using test_support::FakeKeyInput;
using test_support::RowText;

// A number that is not negative has a blank in the sign's place and one behind it, so 0 fills
// three cells between the brackets.
TEST(Console, NumbersKeepTheirSignAndTrailingSpaceOnTheScreen) {
  TextScreen screen;
  FakeKeyInput keys({});
  Console console(screen, keys);
  Write(console, "[");
  WriteNumber(console, 0);
  Write(console, "]");
  WriteNumberLine(console, -3);
  EXPECT_EQ(RowText(screen, 1), "[ 0 ]-3");
  EXPECT_EQ(screen.cursor_row(), 2);
}

// A lone \n and a lone \r both come out as \r\n, and the bell byte passes through as it is, so the
// model counts no bell. The attribute at 1,1 shows that the clearing used the colour set just
// before it.
TEST(Console, PlainOutputGetsTheScreenTextInsteadWithDosLineEndsAndNoWrapping) {
  TextScreen screen;
  FakeKeyInput keys({});
  std::string out;
  Console console(screen, keys, [&](std::string_view bytes) { out += bytes; });
  Write(console, "left on the real screen");
  console.SetColour(kWhite);
  console.ClearScreen();
  WriteLine(console, std::string(100, 'w'));
  Write(console, "a\nb\rc\x07");
  WriteNumberLine(console, 7);
  EXPECT_EQ(out, "left on the real screen" + std::string(100, 'w') + "\r\na\r\nb\r\nc\x07 7 \r\n");
  EXPECT_EQ(RowText(screen, 1), "") << "the real screen is cleared and gets no screen text";
  EXPECT_EQ(screen.frame().At(1, 1).attribute, MakeAttribute(kWhite, kBlack));
  EXPECT_EQ(screen.cursor_row(), 1);
  EXPECT_EQ(screen.cursor_column(), 1);
  EXPECT_EQ(screen.TakeBells(), 0);
}

// The prompt is written before BeginEcho because a bare \r returns to column one, and the prompt
// has to be repeated from there. Going from 55 to 5 takes a blank over the second digit, then
// another return to leave the cursor behind the 5.
TEST(Console, APlainTerminalGetsTheEchoInItsOwnLineAndItsBellsWithTheFrame) {
  TextScreen screen;
  FakeKeyInput keys({});
  std::string out;
  Console console(screen, keys, [&](std::string_view bytes) { out += bytes; }, {},
                  PlainReader::kPlainTerminal);
  WriteLine(console, "menu");
  Write(console, "Number: ");
  console.BeginEcho();
  console.EchoEntry("55", 2);
  console.EchoEntry("5", 1);
  console.Bell();
  console.FinishEcho("5");
  Write(console, "\a");
  console.LineEnd();
  EXPECT_EQ(out, "menu\r\nNumber: 55\rNumber: 5 \rNumber: 5\r\n");
  EXPECT_FALSE(console.output_redirected()) << "the exit pause is wanted there";
  EXPECT_EQ(screen.TakeBells(), 2) << "rung in the model, which the frame sends once";
}

}  // namespace
}  // namespace grixzarn
