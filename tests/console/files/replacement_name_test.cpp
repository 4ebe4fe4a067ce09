/*
 * Checks that the name built for a file's replacement can be parsed back to the process id that
 * made it, and that near misses in the same directory style are refused.
 */
#include "console/files/replacement_name.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace grixzarn {
namespace {

TEST(ReplacementName, CarriesTheCreatorAndSixteenHexDigitsAndIsReadBack) {
  const std::string name = ReplacementName("HOLLENT.CFG", 4711, 0x0123456789ABCDEFu);
  // The value's leading zero is kept: the hex part is padded to sixteen lower-case digits, and the
  // reader refuses fifteen or seventeen.
  EXPECT_EQ(name, ".HOLLENT.CFG.4711-0123456789abcdef.new");
  EXPECT_EQ(ReplacementCreator("HOLLENT.CFG", name), 4711);
  // Zero still fills all sixteen digits, while the creator is written unpadded.
  EXPECT_EQ(ReplacementName("x", 1, 0), ".x.1-0000000000000000.new");
}

TEST(ReplacementName, OnlyThisProgramsOwnPatternIsTakenForALeftover) {
  const struct {
    std::string entry;
    // Three outcomes: a positive id names the creator, 0 marks a leftover whose creator is
    // unknown, and nullopt means not a leftover. So ".100.new" gives 0 but ".1000.new" gives
    // nullopt.
    std::optional<pid_t> creator;
  } cases[] = {
      {".HOLLENT.CFG.123-00000000deadbeef.new", 123},
      {".HOLLENT.CFG.1.new", 0},  // numbered by earlier versions, no creator known
      {".HOLLENT.CFG.100.new", 0},
      {".HOLLENT.CFG.1000.new", std::nullopt},
      {".HOLLENT.CFG.new", std::nullopt},
      {".HOLLENT.CFG..new", std::nullopt},
      {".HOLLENT.CFG.123-00000000DEADBEEF.new", std::nullopt},  // upper-case hex is not ours
      {".HOLLENT.CFG.123-00000000deadbee.new", std::nullopt},   // 15 digits
      {".HOLLENT.CFG.123-00000000deadbeef0.new", std::nullopt}, // 17
      {".HOLLENT.CFG.0-00000000deadbeef.new", std::nullopt},    // no process has id 0
      {".HOLLENT.CFG.0123-00000000deadbeef.new", std::nullopt}, // we write no leading zero
      {".HOLLENT.CFG.07.new", std::nullopt},
      {".HOLLENT.CFG.-1-00000000deadbeef.new", std::nullopt},
      {".HOLLENT.CFG.99999999999-00000000deadbeef.new", std::nullopt},
      {".HOLLENT.CFG.12a-00000000deadbeef.new", std::nullopt},
      {".HOLLENT.CFG.123-00000000deadbeef.new.bak", std::nullopt},
      {"HOLLENT.CFG.123-00000000deadbeef.new", std::nullopt},
      {".hollent.cfg.123-00000000deadbeef.new", std::nullopt},  // another file's
      {".HOLLENT.CFG.bak", std::nullopt},
      {"HOLLENT.CFG", std::nullopt},
  };
  for (const auto& c : cases) {
    // Comparing optionals keeps 0 distinct from nullopt; the streamed entry tells which row
    // failed.
    EXPECT_EQ(ReplacementCreator("HOLLENT.CFG", c.entry), c.creator) << c.entry;
  }
}

}  // namespace
}  // namespace grixzarn
