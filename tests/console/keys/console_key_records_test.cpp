/*
 * Runs a table of console key records through KeyOfRecord and compares each result with the key a
 * PC keyboard would give. A row ends as a code page 437 character, an extended key with its scan
 * code, Ctrl-Break, or no key. Rows are converted one by one with nothing carried over, so their
 * order does not matter.
 */
#include "console/keys/console_key_records.h"

#include <gtest/gtest.h>

#include <string>

#include "support/printers.h"

namespace grixzarn {
namespace {

using namespace key_state;

// The left keys stand for Ctrl and Alt in general; rows that depend on the right ones name them.
constexpr std::uint32_t kCtrl = kLeftCtrl;
constexpr std::uint32_t kAlt = kLeftAlt;

struct RecordCase {
  std::string what;
  // Rows fill this as pressed or released, virtual-key code, UTF-16 character (0 for none) and
  // modifier flags.
  ConsoleKeyRecord record;
  // Empty means the record must give no key at all.
  std::optional<KeyEvent> key;
};

TEST(ConsoleKeyRecords, GiveThePcKeyboardsCharactersAndScanCodes) {
  const RecordCase cases[] = {
      {"a letter", {true, 0x41, u'a', 0}, Ordinary('a')},
      {"a capital", {true, 0x41, u'A', kShift}, Ordinary('A')},
      {"Enter", {true, 0x0D, u'\r', 0}, Ordinary('\r')},
      {"Esc", {true, 0x1B, 0x1B, 0}, Ordinary(0x1B)},
      {"Backspace", {true, 0x08, 0x08, 0}, Ordinary(0x08)},
      {"Ctrl-C is a key", {true, 0x43, 0x03, kCtrl}, Ordinary(0x03)},
      {"Ctrl-Break", {true, 0x03, 0, kCtrl}, kCtrlBreak},
      {"a code page 437 letter", {true, 0xDE, u'\u00e4', 0}, Ordinary(0x84)},
      {"a box line", {true, 0, u'\u2550', 0}, Ordinary(0xCD)},
      {"a character code page 437 lacks", {true, 0x45, u'\u20ac', 0}, std::nullopt},
      {"half of a surrogate pair", {true, 0, u'\xd83d', 0}, std::nullopt},
      {"Left", {true, 0x25, 0, kEnhanced}, Extended(scan::kLeft)},
      {"Shift-Left is Left", {true, 0x25, 0, kEnhanced | kShift}, Extended(scan::kLeft)},
      {"Ctrl-Left", {true, 0x25, 0, kEnhanced | kCtrl}, Extended(scan::kCtrlLeft)},
      {"Ctrl-Right", {true, 0x27, 0, kRightCtrl}, Extended(scan::kCtrlRight)},
      {"Home", {true, 0x24, 0, 0}, Extended(scan::kHome)},
      {"End", {true, 0x23, 0, kEnhanced}, Extended(scan::kEnd)},
      {"Ctrl-End", {true, 0x23, 0, kCtrl}, Extended(scan::kCtrlEnd)},
      {"Ins", {true, 0x2D, 0, kEnhanced}, Extended(scan::kInsert)},
      {"Del", {true, 0x2E, 0, kEnhanced}, Extended(scan::kDelete)},
      {"Alt-Del", {true, 0x2E, 0, kEnhanced | kAlt}, Extended(scan::kAltDelete)},
      {"F1", {true, 0x70, 0, 0}, Extended(scan::kF1)},
      {"F10", {true, 0x79, 0, 0}, Extended(scan::kF10)},
      {"Shift-F1", {true, 0x70, 0, kShift}, Extended(scan::kShiftF1)},
      {"Ctrl-F1", {true, 0x70, 0, kCtrl}, Extended(scan::kCtrlF1)},
      {"Alt-F1", {true, 0x70, 0, kAlt}, Extended(scan::kAltF1)},
      {"F12", {true, 0x7B, 0, 0}, Extended(scan::kF12)},
      {"Alt-F12", {true, 0x7B, 0, kAlt}, Extended(scan::kAltF12)},
      {"Shift-Tab", {true, 0x09, u'\t', kShift}, Extended(scan::kShiftTab)},
      {"Tab", {true, 0x09, u'\t', 0}, Ordinary('\t')},
      {"Alt-Q", {true, 0x51, u'q', kAlt}, Extended(scan::kAltQ)},
      {"Alt-A", {true, 0x41, u'a', kAlt}, Extended(scan::kAltA)},
      {"Alt-M", {true, 0x4D, u'm', kAlt}, Extended(0x32)},
      {"Alt-1", {true, 0x31, u'1', kAlt}, Extended(scan::kAlt1)},
      {"Alt-0", {true, 0x30, u'0', kAlt}, Extended(0x81)},
      {"Ctrl-2 is no Ctrl-Break", {true, 0x32, 0, kCtrl}, Extended(scan::kCtrl2)},
      {"AltGr types its character", {true, 0x51, u'@', kRightAlt | kLeftCtrl}, Ordinary('@')},
      {"Shift alone", {true, 0x10, 0, kShift}, std::nullopt},
      {"Ctrl alone", {true, 0x11, 0, kCtrl}, std::nullopt},
      {"a key released", {false, 0x41, u'a', 0}, std::nullopt},
      {"a keypad digit with Alt", {true, 0x61, 0, kAlt}, std::nullopt},
      {"the keypad's End with Alt (Num Lock off)", {true, 0x23, 0, kAlt}, std::nullopt},
      {"the Alt-number's character on Alt's release", {false, 0x12, u'\u00e9', 0},
       Ordinary(0x82)},
  };
  for (const RecordCase& c : cases) {
    // EXPECT_EQ carries on after a mismatch, so one run names every failing row.
    EXPECT_EQ(KeyOfRecord(c.record), c.key) << c.what;
  }
}

}  // namespace
}  // namespace grixzarn
