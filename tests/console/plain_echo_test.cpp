#include "console/plain_echo.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace grixzarn {
namespace {

// What the terminal receives for each text shown in turn, after the prompt "N: ".
std::vector<std::string> Echoes(const std::vector<std::string>& texts) {
  std::vector<std::string> received;
  const ByteSink sink = [&](std::string_view bytes) { received.emplace_back(bytes); };
  PlainEcho echo(sink, "N: ");
  for (const std::string& text : texts) echo.Show(text);
  return received;
}

TEST(PlainEcho, TypedCharactersAreWrittenAsTheyCome) {
  EXPECT_EQ(Echoes({"", "5", "55", "55", "551"}),
            (std::vector<std::string>{"5", "5", "1"}));
}

TEST(PlainEcho, AnyOtherChangeWritesTheRowAgainAndBlanksWhatTheLongerTextLeft) {
  EXPECT_EQ(Echoes({"555", "55"}),
            (std::vector<std::string>{"555", "\rN: 55 \rN: 55"}));
  EXPECT_EQ(Echoes({"abc", "xbc"}), (std::vector<std::string>{"abc", "\rN: xbc"}));
  EXPECT_EQ(Echoes({"abc", ""}), (std::vector<std::string>{"abc", "\rN:    \rN: "}));
}

}  // namespace
}  // namespace grixzarn
