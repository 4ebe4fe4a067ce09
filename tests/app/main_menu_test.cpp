/*
 * Draws the main menu on a screen model and checks the values between the brackets, the rows they
 * land on, and the cursor, scrolling and colour left for the prompts.
 */
#include "app/main_menu.h"

#include <gtest/gtest.h>

#include "console/fake_key_input.h"
#include "console/screen_text.h"

namespace grixzarn {
namespace {

TEST(MainMenu, ValuesAreShownAtTheirFullStoredWidthAndNumbersAsNumberText) {
  SettingsRecord record;
  record.DeathMatch = "ON";
  record.Baud = "2400";
  record.Number = "55";
  // NumberText puts a space or minus sign in front and a space behind, hence "-3 " and " 32767 "
  // below.
  record.SkillLevel = -3;
  record.Episode = 32767;
  record.SavedGame = "2";
  TextScreen screen;
  test_support::FakeKeyInput keys({});
  Console console(screen, keys);
  console.ClearScreen();
  console.SetColour(kWhite);
  DrawMainMenu(console, record);

  const std::string indent(17, ' ');
  EXPECT_EQ(test_support::RowText(screen, 13), indent + "(A) Death Match [ON ]");
  EXPECT_EQ(test_support::RowText(screen, 15), indent + "(C) Skill Level [-3 ]");
  EXPECT_EQ(test_support::RowText(screen, 16), indent + "(D) Episode     [ 32767 ]");
  EXPECT_EQ(test_support::RowText(screen, 17), indent + "(E) Baud        [2400 ]");
  EXPECT_EQ(test_support::RowText(screen, 19), indent + "(G) Number      [55     ]");
  EXPECT_EQ(test_support::RowText(screen, 21), indent + "(I) Load Save   [2  ]");
  // The fields never set hold zero bytes, shown as blank cells between the brackets.
  EXPECT_EQ(screen.frame().At(14, 35).glyph, 0x00);
  // An indent of 17 and 17 characters up to the bracket put Host's three bytes in columns 35 to
  // 37.
  EXPECT_EQ(screen.frame().At(14, 37).glyph, 0x00);
  EXPECT_EQ(screen.frame().At(14, 38).glyph, ']');
  EXPECT_EQ(screen.cursor_row(), 24);
  EXPECT_EQ(screen.cursor_column(), 1);
  // From row 1, 23 line ends reach row 24 and four more scroll, so the rows checked above are
  // positions after scrolling.
  EXPECT_EQ(screen.scroll_count(), 4);
  EXPECT_EQ(ForegroundOf(screen.attribute()), kWhite) << "prompts follow in white";
}

}  // namespace
}  // namespace grixzarn
