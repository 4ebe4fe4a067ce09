#include "console/keys/key_decoder.h"

#include <gtest/gtest.h>

#include <cctype>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "console/keys/terminfo_tools.h"
#include "console/terminal/terminal_profile.h"
#include "support/printers.h"
#include "support/visible_bytes.h"

namespace grixzarn {
namespace {

using namespace std::literals;
using test_support::Visible;
using Clock = KeyDecoder::Clock;
using std::chrono::milliseconds;
using std::chrono::seconds;

constexpr Clock::time_point kStart{std::chrono::hours(1)};
constexpr KeyEvent kEsc = Ordinary(0x1B);

std::vector<KeyEvent> TakeAll(KeyDecoder& decoder) {
  std::vector<KeyEvent> keys;
  while (decoder.has_key()) keys.push_back(decoder.TakeKey());
  return keys;
}

// Feeds the input in one piece, then lets whatever is pending time out.
std::vector<KeyEvent> Decode(std::string_view input, Charset charset = Charset::kUtf8) {
  KeyDecoder decoder(charset);
  decoder.Feed(input, kStart);
  decoder.Expire(kStart + KeyDecoder::kEscapeTimeout);
  return TakeAll(decoder);
}

struct Case {
  std::string_view input;
  std::vector<KeyEvent> keys;
};

void ExpectDecodes(const std::vector<Case>& cases, Charset charset = Charset::kUtf8) {
  for (const Case& c : cases) {
    EXPECT_EQ(Decode(c.input, charset), c.keys) << "input: " << Visible(c.input);
  }
}

TEST(KeyDecoder, OrdinaryKeysGiveTheirByteWithScanCodeZero) {
  ExpectDecodes({
      {"a", {Ordinary('a')}},        {"Z", {Ordinary('Z')}},
      {"\r", {Ordinary(0x0D)}},      {"\t", {Ordinary(0x09)}},
      {"\x7f", {Ordinary(0x08)}},    {"\x08", {Ordinary(0x08)}},  // both Backspaces
      {"\x01", {Ordinary(0x01)}},    {"\x1a", {Ordinary(0x1A)}},  // Ctrl-A, Ctrl-Z
      {"\x03", {Ordinary(0x03)}},    {"\x1c", {Ordinary(0x1C)}},  // Ctrl-C, Ctrl-backslash
      {"\x1d", {Ordinary(0x1D)}},    {"\n", {Ordinary(0x0A)}},    // Ctrl-], Ctrl-J
      {"q!", {Ordinary('q'), Ordinary('!')}},
  });
}

TEST(KeyDecoder, NulIsCtrl2NotCtrlBreak) {
  const auto keys = Decode("\0"sv);
  ASSERT_EQ(keys.size(), 1u);
  EXPECT_EQ(keys[0], Extended(scan::kCtrl2));
}

// Spellings beyond the plain keys of the terminfo entries checked further down.
TEST(KeyDecoder, ModifiedKeysGiveThePcCodesOfTheirModifiers) {
  ExpectDecodes({
      // xterm: CSI 1 ; m X and CSI n ; m ~, m = 1 + Shift 1, Alt 2, Ctrl 4, Meta 8.
      {"\x1b[1;5D", {Extended(scan::kCtrlLeft)}},
      {"\x1b[1;5C", {Extended(scan::kCtrlRight)}},
      {"\x1b[1;5H", {Extended(scan::kCtrlHome)}},
      {"\x1b[1;5F", {Extended(scan::kCtrlEnd)}},
      {"\x1b[1;5A", {Extended(scan::kCtrlUp)}},
      {"\x1b[5;5~", {Extended(scan::kCtrlPageUp)}},
      {"\x1b[6;5~", {Extended(scan::kCtrlPageDown)}},
      {"\x1b[3;5~", {Extended(scan::kCtrlDelete)}},
      {"\x1b[1;6D", {Extended(scan::kCtrlLeft)}},   // Ctrl-Shift: Ctrl
      {"\x1b[1;2D", {Extended(scan::kLeft)}},       // Shift: the plain key, as on the PC
      {"\x1b[1;3D", {Extended(scan::kAltLeft)}},
      {"\x1b[1;7D", {Extended(scan::kAltLeft)}},    // Ctrl-Alt: Alt comes first on the PC
      {"\x1b[1;9A", {Extended(scan::kAltUp)}},      // Meta counts as Alt
      {"\x1b[1;5P", {Extended(scan::kCtrlF1)}},
      {"\x1b[1;2S", {Extended(scan::kShiftF1 + 3)}},
      {"\x1b[15;5~", {Extended(scan::kCtrlF1 + 4)}},
      {"\x1b[24;3~", {Extended(scan::kAltF12)}},
      {"\x1b[23;2~", {Extended(scan::kShiftF11)}},
      {"\x1bO5D", {Extended(scan::kCtrlLeft)}},     // older xterms: m X
      {"\x1b[3C", {Extended(scan::kAltRight)}},
      {"\x1b[Z", {Extended(scan::kShiftTab)}},
      // rxvt: Ctrl arrows SS3 a..d, Shift arrows CSI a..d, modifiers in the final byte.
      {"\x1bOd", {Extended(scan::kCtrlLeft)}},
      {"\x1bOa", {Extended(scan::kCtrlUp)}},
      {"\x1b[c", {Extended(scan::kRight)}},
      {"\x1b[7^", {Extended(scan::kCtrlHome)}},
      {"\x1b[8^", {Extended(scan::kCtrlEnd)}},
      {"\x1b[2^", {Extended(scan::kCtrlInsert)}},
      {"\x1b[11^", {Extended(scan::kCtrlF1)}},
      {"\x1b[3$", {Extended(scan::kDelete)}},
      {"\x1b[6@", {Extended(scan::kCtrlPageDown)}},
      {"\x1b\x1b[D", {Extended(scan::kAltLeft)}},  // rxvt's Alt: a second ESC
      // Linux console F1..F5; the keypad in application mode gives its characters.
      {"\x1b[[A", {Extended(scan::kF1)}},
      {"\x1b[[E", {Extended(scan::kF1 + 4)}},
      {"\x1bOp\x1bOy\x1bOM", {Ordinary('0'), Ordinary('9'), Ordinary('\r')}},
  });
}

TEST(KeyDecoder, EscapeBeforeALetterOrDigitIsThatAltKey) {
  ExpectDecodes({
      {"\x1b" "a", {Extended(scan::kAltA)}},
      {"\x1b" "A", {Extended(scan::kAltA)}},
      {"\x1bq", {Extended(scan::kAltQ)}},
      {"\x1bp", {Extended(scan::kAltQ + 9)}},
      {"\x1bl", {Extended(scan::kAltA + 8)}},
      {"\x1bm", {Extended(scan::kAltZ + 6)}},
      {"\x1b" "1", {Extended(scan::kAlt1)}},
      {"\x1b" "0", {Extended(scan::kAlt1 + 9)}},
      {"\x1b=", {Extended(scan::kAlt1 + 11)}},
      {"\x1bO", {Extended(scan::kAltQ + 8)}},  // Alt-O, once no SS3 final follows in time
      {"\x1b\t", {Extended(scan::kShiftTab)}},  // the Linux console's Shift-Tab
  });
}

TEST(KeyDecoder, EscapeBeforeAnyOtherByteIsEscThenThatKey) {
  ExpectDecodes({
      {"\x1b\r", {kEsc, Ordinary('\r')}},
      {"\x1b ", {kEsc, Ordinary(' ')}},
      {"\x1b\x7f", {kEsc, Ordinary(0x08)}},
      {"\x1b[", {kEsc, Ordinary('[')}},  // ESC [ with nothing after in time
      {"\x1b\x1b", {kEsc, kEsc}},
      {"\x1b\x1b\x1b", {kEsc, kEsc, kEsc}},
      {"\x1b\x1b" "a", {kEsc, Extended(scan::kAltA)}},
      {"\x1b\x1bO", {kEsc, Extended(scan::kAltQ + 8)}},
      {"\x1b\xc3\xa4", {kEsc, Ordinary(0x84)}},
  });
}

TEST(KeyDecoder, UnknownSequencesAreDroppedWholeAndTheNextKeySurvives) {
  const std::string_view unknown[] = {
      "\x1b[99~",          "\x1b[200~",      "\x1b[27;5;13~",  // paste mark, modifyOtherKeys
      "\x1b[<0;10;5M",     "\x1b[?1;2c",     "\x1b[1:5A",      // mouse, device reply
      "\x1b[2 q",          "\x1b[1;2;3A",    "\x1b[1;99A",     // intermediate, too many
      "\x1b[E",            "\x1bOE",         "\x1b[[Z",        // keypad 5, no Linux key
      "\x1b[9999999999~",  "\x1b[2;5x",      "\x1bOz",
      "\x1b[~",            "\x1b[;5~",       "\x1b[2;5H",
  };
  for (const std::string_view sequence : unknown) {
    const std::string input = std::string(sequence) + "x\x1b[A";
    EXPECT_EQ(Decode(input), (std::vector{Ordinary('x'), Extended(scan::kUp)}))
        << "input: " << Visible(input);
  }
}

TEST(KeyDecoder, ASequenceCutShortByAByteThatCannotContinueItIsDroppedAndTheByteIsAKey) {
  ExpectDecodes({
      {"\x1b[12\r", {Ordinary('\r')}},
      {"\x1b[1;\x1b[A", {Extended(scan::kUp)}},
      {"\x1b[[\x03", {Ordinary(0x03)}},
      {"\x1bO5\x7f", {Ordinary(0x08)}},
      {"\x1b[\r", {kEsc, Ordinary('['), Ordinary('\r')}},
      {"\x1bO\r", {Extended(scan::kAltQ + 8), Ordinary('\r')}},
  });
}

TEST(KeyDecoder, LoneEscapeBecomesEscOnlyOnceTheTimeoutHasPassed) {
  KeyDecoder decoder(Charset::kUtf8);
  EXPECT_EQ(decoder.deadline(), std::nullopt);
  decoder.Feed("\x1b", kStart);
  EXPECT_EQ(decoder.deadline(), kStart + KeyDecoder::kEscapeTimeout);

  decoder.Expire(kStart + KeyDecoder::kEscapeTimeout - milliseconds(1));
  EXPECT_FALSE(decoder.has_key());
  decoder.Feed("", kStart + KeyDecoder::kEscapeTimeout - milliseconds(1));  // no byte, no delay
  EXPECT_EQ(decoder.deadline(), kStart + KeyDecoder::kEscapeTimeout);

  decoder.Expire(kStart + KeyDecoder::kEscapeTimeout);
  EXPECT_EQ(TakeAll(decoder), std::vector{kEsc});
  EXPECT_EQ(decoder.deadline(), std::nullopt);
}

TEST(KeyDecoder, BytesOfOneSequenceMayArriveWithGapsShorterThanTheTimeout) {
  KeyDecoder decoder(Charset::kUtf8);
  decoder.Feed("\x1b", kStart);
  decoder.Expire(kStart + milliseconds(30));
  decoder.Feed("[", kStart + milliseconds(30));
  decoder.Expire(kStart + milliseconds(60));
  decoder.Feed("A", kStart + milliseconds(60));
  EXPECT_EQ(TakeAll(decoder), std::vector{Extended(scan::kUp)});

  // A longer sequence, every gap just under the timeout.
  auto now = kStart + milliseconds(100);
  for (const char byte : "\x1b[1;5D"sv) {
    decoder.Feed(std::string_view(&byte, 1), now);
    now += KeyDecoder::kEscapeTimeout - milliseconds(1);
    decoder.Expire(now);
  }
  EXPECT_EQ(TakeAll(decoder), std::vector{Extended(scan::kCtrlLeft)});
}

TEST(KeyDecoder, AGapAsLongAsTheTimeoutEndsASequenceEvenWhenExpireWasNotCalled) {
  KeyDecoder decoder(Charset::kUtf8);
  decoder.Feed("\x1b", kStart);
  decoder.Feed("[A", kStart + KeyDecoder::kEscapeTimeout);
  EXPECT_EQ(TakeAll(decoder), (std::vector{kEsc, Ordinary('['), Ordinary('A')}));

  decoder.Feed("\x1b[1;5", kStart + milliseconds(200));  // unfinished: dropped at its time
  decoder.Expire(kStart + milliseconds(250));
  EXPECT_FALSE(decoder.has_key());
  EXPECT_EQ(decoder.deadline(), std::nullopt);
  decoder.Feed("D", kStart + milliseconds(260));
  EXPECT_EQ(TakeAll(decoder), std::vector{Ordinary('D')});
}

TEST(KeyDecoder, SplittingTheInputAnywhereChangesNoKey) {
  const std::string input =
      "ab\x1b[A\x1bOB\x1b[1;5D\x1b[3~\x1b[15;2~\x1b[[C\x1bOd\x1b[7^\x1b\x1b[C"
      "\xc3\xa4\xe2\x82\xac\xe2\x96\x91\x1bx\x1b\r\x1b[99;9x\x1b[<1;2M\x7f\x1b[2$z\r";
  const std::vector<KeyEvent> whole = Decode(input);
  ASSERT_EQ(whole.size(), 20u);

  const auto decode_in_pieces = [&](const std::vector<std::size_t>& cuts) {
    KeyDecoder decoder(Charset::kUtf8);
    auto now = kStart;
    std::size_t from = 0;
    for (const std::size_t cut : cuts) {
      decoder.Feed(std::string_view(input).substr(from, cut - from), now);
      now += milliseconds(20);
      decoder.Expire(now);
      from = cut;
    }
    decoder.Expire(now + KeyDecoder::kEscapeTimeout);
    return TakeAll(decoder);
  };

  std::vector<std::size_t> every_byte;
  for (std::size_t i = 1; i <= input.size(); ++i) every_byte.push_back(i);
  EXPECT_EQ(decode_in_pieces(every_byte), whole) << "byte by byte";

  std::mt19937 random(20240601);
  for (int round = 0; round < 200; ++round) {
    std::vector<std::size_t> cuts;
    for (std::size_t i = 1; i < input.size(); ++i) {
      if (random() % 4 == 0) cuts.push_back(i);
    }
    cuts.push_back(input.size());
    EXPECT_EQ(decode_in_pieces(cuts), whole) << "round " << round;
  }
}

TEST(KeyDecoder, Utf8CharactersGiveTheirCodePageByteOrNothing) {
  ExpectDecodes({
      {"\xc3\xa4", {Ordinary(0x84)}},         // a-diaeresis
      {"\xc3\xa9", {Ordinary(0x82)}},         // e-acute
      {"\xe2\x96\x91", {Ordinary(0xB0)}},     // light shade
      {"\xe2\x82\xac" "x", {Ordinary('x')}},  // the euro sign has no byte
      {"\xf0\x9f\x98\x80" "x", {Ordinary('x')}},
      // Malformed: a stray continuation byte, overlong, surrogate, past U+10FFFF, cut short.
      {"\x80x", {Ordinary('x')}},
      {"\xc0\xafx", {Ordinary('x')}},
      {"\xe0\x80\xafx", {Ordinary('x')}},
      {"\xed\xa0\x80x", {Ordinary('x')}},
      {"\xf4\x90\x80\x80x", {Ordinary('x')}},
      {"\xe2\x96x", {Ordinary('x')}},
      {"\xe2\x96\x1b[A", {Extended(scan::kUp)}},
      {"\xe2\x96", {}},
  });
}

TEST(KeyDecoder, AUtf8CharacterSplitAcrossFeedsIsWhole) {
  KeyDecoder decoder(Charset::kUtf8);
  decoder.Feed("\xe2", kStart);
  decoder.Feed("\x96", kStart + milliseconds(40));
  EXPECT_FALSE(decoder.has_key());
  decoder.Feed("\x91", kStart + milliseconds(80));
  EXPECT_EQ(TakeAll(decoder), std::vector{Ordinary(0xB0)});
}

TEST(KeyDecoder, OtherCharsetsPassHighBytesAsTheyAreAndStillDecodeSequences) {
  for (const Charset charset : {Charset::kCp437, Charset::kAscii}) {
    ExpectDecodes({{"\x84\xc3\xa4", {Ordinary(0x84), Ordinary(0xC3), Ordinary(0xA4)}},
                   {"\x1b[A\xff", {Extended(scan::kUp), Ordinary(0xFF)}}},
                  charset);
  }
}

TEST(KeyDecoder, ClearDropsQueuedKeysAndTheRestOfWhatWasBegun) {
  // The rest of a sequence or a string begun before is read as part of it, not as keys.
  const struct {
    std::string_view before, after;
  } cases[] = {
      {"ab\x1b[1", ";5Dx"},      // Ctrl-Left typed ahead
      {"\x1b]2;ti", "tle\ax"},   // a title string
      {"\x1bP1$r", "0m\x1b\\x"},  // a reply
      {"\x1b", "[Ax"},           // Up
      {"\xe2\x96", "\x91x"},      // a character
  };
  for (const auto& c : cases) {
    KeyDecoder decoder(Charset::kUtf8);
    decoder.Feed(c.before, kStart);
    decoder.Clear();
    EXPECT_FALSE(decoder.has_key());
    decoder.Feed(c.after, kStart + milliseconds(1));
    decoder.Expire(kStart + std::chrono::seconds(1));
    EXPECT_EQ(TakeAll(decoder), std::vector{Ordinary('x')}) << Visible(c.before);
  }
  // A lone ESC typed ahead is dropped once its time is up.
  KeyDecoder decoder(Charset::kUtf8);
  decoder.Feed("\x1b", kStart);
  decoder.Clear();
  decoder.Expire(kStart + KeyDecoder::kEscapeTimeout);
  decoder.Feed("x", kStart + KeyDecoder::kEscapeTimeout);
  EXPECT_EQ(TakeAll(decoder), std::vector{Ordinary('x')});
}

// Feeds `input` cut at `cut` (0: whole), the parts a short gap apart, then lets what is
// pending time out.
std::vector<KeyEvent> DecodeCut(std::string_view input, std::size_t cut) {
  KeyDecoder decoder(Charset::kUtf8);
  decoder.Feed(input.substr(0, cut), kStart);
  decoder.Feed(input.substr(cut), kStart + milliseconds(20));
  decoder.Expire(kStart + milliseconds(20) + KeyDecoder::kEscapeTimeout);
  return TakeAll(decoder);
}

// What terminals send besides keys: control strings, mouse and focus reports, replies to
// queries. Each is dropped whole between two keys, wherever the reads cut it.
TEST(KeyDecoder, StringsReportsAndRepliesAreNeverKeysWhereverTheInputIsCut) {
  const std::string_view never_keys[] = {
      "\x1b]2;abc\x07",                   // OSC title, ended by BEL
      "\x1b]2;abc\x1b\\",                 // ... and by ST
      "\x1b]11;rgb:0000/0000/0000\x1b\\",  // colour reply
      "\x1b]0;\xc3\xa4\x01\r\n[A\x07",    // control bytes and UTF-8 inside
      "\x1bP1$r0m\x1b\\",                 // DCS: a setting reported
      "\x1bP>|xterm(390)\x1b\\",          // DCS: the terminal's version
      "\x1bP!|00000000\x1b\\",            // DCS: tertiary device attributes
      "\x1b_Gi=1;OK\x1b\\",               // APC
      "\x1b^private\x07",                 // PM
      "\x1bXstart of string\x1b\\",       // SOS
      "\x1b]\x07",                        // empty OSC
      "\x1b[M !!",                        // X10 mouse: click at column 1, row 1 ("!" quits)
      "\x1b[M Q!",                        // ... at column 49 ("Q" saves)
      "\x1b[M#\xff\xfe",                  // ... a release far out
      "\x1b[<0;10;5M",                    // SGR mouse press
      "\x1b[<0;10;5m",                    // ... release
      "\x1b[<64;200;100M",                // ... wheel
      "\x1b[32;10;5M",                    // urxvt mouse
      "\x1b[I",                           // focus in
      "\x1b[O",                           // focus out
      "\x1b[24;80R",                      // cursor position report
      "\x1b[1;5R",                        // ... on row 1, spelt as xterm's Ctrl-F3
      "\x1b[1;1R",                        // ... at home, spelt as F3
      "\x1b[?24;80;1R",                   // ... DEC's form
      "\x1b[?64;1;2;6;22c",               // primary device attributes
      "\x1b[>41;390;0c",                  // secondary device attributes
      "\x1b[?2004;2$y",                   // a private mode reported
      "\x1b[4;2$y",                       // an ANSI mode reported
      "\x1b[0n",                          // status report
      "\x1b[?1u",                         // keyboard protocol flags
  };
  for (const std::string_view report : never_keys) {
    std::string input = "a";
    input.append(report).append("b");
    for (std::size_t cut = 0; cut < input.size(); ++cut) {
      EXPECT_EQ(DecodeCut(input, cut), (std::vector{Ordinary('a'), Ordinary('b')}))
          << "input: " << Visible(input) << ", cut at " << cut;
    }
  }
}

// The answer to the question for the cursor style is read from its DCS, wherever the reads
// cut it; every other string, and one that is cut off, reports nothing. None is a key.
TEST(KeyDecoder, ACursorStyleReportIsTakenFromItsStringAndIsNoKey) {
  const struct {
    std::string_view report;
    std::optional<int> style;
  } cases[] = {
      {"\x1bP1$r2 q\x1b\\", 2},
      {"\x1bP1$r0 q\x1b\\", 0},
      {"\x1bP1$r14 q\a", 14},         // ended by BEL; the style is judged by whoever gives it back
      {"\x1bP0$r\x1b\\", std::nullopt},  // not understood
      {"\x1bP1$r0m\x1b\\", std::nullopt},  // another setting
      {"\x1bP1$r q\x1b\\", std::nullopt},
      {"\x1bP1$r123 q\x1b\\", std::nullopt},
      {"\x1bP1$r2 qq\x1b\\", std::nullopt},
      {"\x1bP1$r2  q\x1b\\", std::nullopt},
      {"\x1bP1$rx q\x1b\\", std::nullopt},
      {"\x1bP1$r2 q and more than a report holds\x1b\\", std::nullopt},
      {"\x1b]1$r2 q\x1b\\", std::nullopt},  // an OSC
      {"\x1bP1$r\x1b[9 qZXJK\x1b\\", std::nullopt},  // a sequence quoted inside, then ST
      {"\x1bP1$r2 q\x1b[31m\x1b\\", std::nullopt},  // more than the style before ST
  };
  for (const auto& c : cases) {
    std::string input = "a";
    input.append(c.report).append("b");
    for (std::size_t cut = 0; cut < input.size(); ++cut) {
      KeyDecoder decoder(Charset::kUtf8);
      decoder.Feed(input.substr(0, cut), kStart);
      decoder.Feed(input.substr(cut), kStart + milliseconds(20));
      EXPECT_EQ(decoder.TakeCursorStyleReport(), c.style)
          << "input: " << Visible(input) << ", cut at " << cut;
      EXPECT_EQ(decoder.TakeCursorStyleReport(), std::nullopt) << "taken once";
      EXPECT_EQ(TakeAll(decoder), (std::vector{Ordinary('a'), Ordinary('b')}))
          << "input: " << Visible(input) << ", cut at " << cut;
    }
  }
}

// The flow control waits for the terminal's answer to a position request: every answer is
// counted, between keys or inside a burst of them, wherever the reads cut it, while typed
// ahead keys are dropped, and right after an Esc typed as it came; nothing else counts.
TEST(KeyDecoder, CountsEveryAnswerToAPositionRequestAndNothingElse) {
  const std::string input = "a\x1b[24;80Rb\x1b[1;5R\x1b[?24;80;1R\x1b[24R\x1b[1;2;3R";
  for (std::size_t cut = 0; cut <= input.size(); ++cut) {
    KeyDecoder decoder(Charset::kUtf8);
    decoder.Feed(std::string_view(input).substr(0, cut), kStart);
    int answers = decoder.TakeAnswers();
    decoder.Feed(std::string_view(input).substr(cut), kStart + milliseconds(20));
    decoder.Expire(kStart + milliseconds(20) + KeyDecoder::kEscapeTimeout);
    answers += decoder.TakeAnswers();
    EXPECT_EQ(answers, 2) << "cut at " << cut;
    EXPECT_EQ(decoder.TakeAnswers(), 0) << "taken once";
    EXPECT_EQ(TakeAll(decoder), (std::vector{Ordinary('a'), Ordinary('b')})) << "cut at " << cut;
  }

  KeyDecoder dropping(Charset::kUtf8);
  dropping.Feed("x\x1b[12;", kStart);
  dropping.Clear();
  dropping.Feed("3Ry", kStart);
  EXPECT_EQ(dropping.TakeAnswers(), 1) << "an answer begun before the type-ahead was dropped";
  EXPECT_EQ(TakeAll(dropping), std::vector{Ordinary('y')});

  KeyDecoder after_esc(Charset::kUtf8);
  after_esc.Feed("\x1b\x1b[3;1R", kStart);
  EXPECT_EQ(after_esc.TakeAnswers(), 1);
  EXPECT_EQ(TakeAll(after_esc), std::vector{kEsc}) << "the Esc typed just before the answer";
}

TEST(KeyDecoder, AControlStringOfAnyLengthIsDroppedAsItComes) {
  KeyDecoder decoder(Charset::kUtf8);
  decoder.Feed("\x1b]2;", kStart);
  for (int i = 0; i < 99; ++i) decoder.Feed(std::string(1010, 'a'), kStart);
  EXPECT_FALSE(decoder.has_key());
  decoder.Feed("\x1b\\q", kStart);
  EXPECT_EQ(TakeAll(decoder), std::vector{Ordinary('q')});
}

TEST(KeyDecoder, APauseInsideAControlStringEndsNothingAndNoneOfItsBytesIsAKey) {
  // A string that arrives slowly never spills into keys.
  KeyDecoder decoder(Charset::kUtf8);
  decoder.Feed("\x1b]2;title", kStart);
  EXPECT_EQ(decoder.deadline(), std::nullopt);
  decoder.Expire(kStart + std::chrono::seconds(10));
  decoder.Feed(" goes on\x07x", kStart + std::chrono::seconds(10));
  EXPECT_EQ(TakeAll(decoder), std::vector{Ordinary('x')});

  // An ESC that comes with the string is part of it, and so is a lone one at its end.
  ExpectDecodes({
      {"\x1b]2;cut off\x1b", {}},
      {"\x1b]2;cut off\x1bx", {}},
      {"\x1bP1$r\x1b[9 qZXJK\x1b\\5", {Ordinary('5')}},
      {"\x1b]2;a\x1b\x1b\\b", {Ordinary('b')}},  // the second ESC begins ST
  });
  decoder.Feed("\x1b]2;cut off\x1b", kStart + std::chrono::seconds(20));
  EXPECT_EQ(decoder.deadline(), std::nullopt) << "the string waits for its end";
  decoder.Feed("\\x", kStart + std::chrono::seconds(21));
  EXPECT_EQ(TakeAll(decoder), std::vector{Ordinary('x')}) << "ST, however late";
  decoder.Feed("\x1b]2;cut off\x1b", kStart + std::chrono::seconds(30));
  decoder.Feed("\x1b", kStart + std::chrono::seconds(31));
  decoder.Expire(kStart + std::chrono::seconds(32));
  EXPECT_EQ(TakeAll(decoder), std::vector{kEsc}) << "Esc typed after a string cut off";

  // After a pause once a string was left open (a cut-off reply): ST still ends it; an ESC
  // otherwise was typed, and begins a key, a sequence or the Esc key.
  for (const auto& [typed, keys] : std::vector<std::pair<std::string_view, std::vector<KeyEvent>>>{
           {"\x1b[D", {Extended(scan::kLeft)}}, {"\x1b", {kEsc}}, {"\x1b\\y", {Ordinary('y')}}}) {
    KeyDecoder left_open(Charset::kUtf8);
    left_open.Feed("\x1bP1$r", kStart);
    left_open.Feed(typed, kStart + milliseconds(500));
    left_open.Expire(kStart + seconds(1));
    EXPECT_EQ(TakeAll(left_open), keys) << Visible(typed);
  }
}

TEST(KeyDecoder, AnIntroducerStandingAloneUntilItsTimeIsUpWasTyped) {
  ExpectDecodes({
      {"\x1bP", {Extended(scan::kAltQ + 9)}},  // Alt-Shift-P
      {"\x1bX", {Extended(scan::kAltZ + 1)}},  // Alt-Shift-X
      {"\x1b]", {kEsc, Ordinary(']')}},
      {"\x1b^", {kEsc, Ordinary('^')}},
      {"\x1b_", {kEsc, Ordinary('_')}},
      {"\x1b\x1bP", {kEsc, Extended(scan::kAltQ + 9)}},
      {"\x1b[M ", {}},  // a mouse report cut short: nothing to trust
  });
}

TEST(KeyDecoder, TheTerminalsOwnKeyStringsComeBeforeTheFixedTable) {
  // st before keypad mode is on sends ESC [ P for Del, which the fixed table reads as F1.
  const std::vector<KeyString> strings = {{"\x1b[P", Extended(scan::kDelete)},
                                          {"\x1b[4h", Extended(scan::kInsert)},
                                          {"\x1bz", Extended(scan::kF12)}};
  const auto decode = [&](std::string_view input) {
    KeyDecoder decoder(Charset::kUtf8, strings);
    decoder.Feed(input, kStart);
    decoder.Expire(kStart + KeyDecoder::kEscapeTimeout);
    return TakeAll(decoder);
  };
  EXPECT_EQ(decode("\x1b[P"), std::vector{Extended(scan::kDelete)});
  EXPECT_EQ(decode("\x1b[4h"), std::vector{Extended(scan::kInsert)});
  EXPECT_EQ(decode("\x1bz"), std::vector{Extended(scan::kF12)});
  EXPECT_EQ(decode("\x1b[1;5P\x1b[A"), (std::vector{Extended(scan::kCtrlF1), Extended(scan::kUp)}));
  EXPECT_EQ(decode("\x1b\x1b[P"), std::vector{Extended(scan::kAltF1)});  // rxvt's Alt
  EXPECT_EQ(Decode("\x1b[P"), std::vector{Extended(scan::kF1)});
}

TEST(KeyDecoder, KeepsAsManyKeysAsTheTypeAheadHoldsAndOwesOneBellForTheRest) {
  KeyDecoder decoder(Charset::kUtf8);
  const std::string paste(3 * TypeAhead::kCapacity, 'x');
  decoder.Feed("\x1b[A" + paste, kStart);
  decoder.Feed(paste, kStart + milliseconds(10));
  EXPECT_EQ(decoder.TakeBells(), 1);
  const std::vector<KeyEvent> keys = TakeAll(decoder);
  ASSERT_EQ(keys.size(), TypeAhead::kCapacity);
  EXPECT_EQ(keys.front(), Extended(scan::kUp));
  EXPECT_EQ(keys.back(), Ordinary('x'));
  decoder.Feed("y", kStart + milliseconds(20));  // room again
  EXPECT_EQ(TakeAll(decoder), std::vector{Ordinary('y')});
  EXPECT_EQ(decoder.TakeBells(), 0);
}

// The key strings of the system's terminfo entries, read by infocmp, each decode to their PC
// key. Entries whose cursor keys are in application form (ESC O A) are also checked in normal
// form (ESC [ A) and the other way round, since the terminal may be in either mode.
class TerminfoKeyStrings : public testing::TestWithParam<const char*> {};

struct ExpectedKey {
  std::string cap;
  KeyEvent key;
};

std::vector<ExpectedKey> ExpectedKeys() {
  std::vector<ExpectedKey> expected = {
      {"kcuu1", Extended(scan::kUp)},       {"kcud1", Extended(scan::kDown)},
      {"kcub1", Extended(scan::kLeft)},     {"kcuf1", Extended(scan::kRight)},
      {"khome", Extended(scan::kHome)},     {"kend", Extended(scan::kEnd)},
      {"kich1", Extended(scan::kInsert)},   {"kdch1", Extended(scan::kDelete)},
      {"kpp", Extended(scan::kPageUp)},     {"knp", Extended(scan::kPageDown)},
      {"kbs", Ordinary(0x08)},              {"kcbt", Extended(scan::kShiftTab)},
      {"kf11", Extended(scan::kF11)},       {"kf12", Extended(scan::kF12)},
  };
  for (int n = 1; n <= 10; ++n) {
    const auto scan_code = static_cast<std::uint8_t>(scan::kF1 + n - 1);
    expected.push_back({"kf" + std::to_string(n), Extended(scan_code)});
  }
  // The modified cursor keys: terminfo's suffix 5 is Ctrl, 3 Alt, 4 Shift-Alt, 7 Ctrl-Alt;
  // no suffix is Shift, which the PC ignores on these keys. (Suffix 6, Ctrl-Shift, is left
  // out: rxvt spells it like the application-mode arrows.)
  struct Family {
    std::string_view base;
    std::uint8_t plain, ctrl, alt;
  };
  const Family families[] = {
      {"UP", scan::kUp, scan::kCtrlUp, scan::kAltUp},
      {"DN", scan::kDown, scan::kCtrlDown, scan::kAltDown},
      {"LFT", scan::kLeft, scan::kCtrlLeft, scan::kAltLeft},
      {"RIT", scan::kRight, scan::kCtrlRight, scan::kAltRight},
      {"HOM", scan::kHome, scan::kCtrlHome, scan::kAltHome},
      {"END", scan::kEnd, scan::kCtrlEnd, scan::kAltEnd},
      {"IC", scan::kInsert, scan::kCtrlInsert, scan::kAltInsert},
      {"DC", scan::kDelete, scan::kCtrlDelete, scan::kAltDelete},
      {"PRV", scan::kPageUp, scan::kCtrlPageUp, scan::kAltPageUp},
      {"NXT", scan::kPageDown, scan::kCtrlPageDown, scan::kAltPageDown},
  };
  for (const Family& f : families) {
    std::string cap = "k";
    cap += f.base;
    expected.push_back({cap, Extended(f.plain)});
    expected.push_back({cap + "5", Extended(f.ctrl)});
    for (const char* alt : {"3", "4", "7"}) expected.push_back({cap + alt, Extended(f.alt)});
  }
  return expected;
}

// ESC O X for ESC [ X and the other way round, for the cursor keys' final letters.
std::optional<std::string> OtherCursorMode(const std::string& sequence) {
  if (sequence.size() != 3 || sequence[0] != '\x1b') return {};
  if ("ABCDHF"sv.find(sequence[2]) == std::string_view::npos) return {};
  if (sequence[1] == 'O') return "\x1b[" + sequence.substr(2);
  if (sequence[1] == '[') return "\x1bO" + sequence.substr(2);
  return {};
}

// The system's own reading of the entry, through our reader, for the decoder's key strings.
std::vector<KeyString> KeyStringsOf(const std::string& term) {
  const auto entry = test_support::SystemTerminfoEntry(term);
  return entry ? ProfileFromTerminfo(term, &*entry, Charset::kUtf8).keys
               : std::vector<KeyString>{};
}

TEST_P(TerminfoKeyStrings, DecodeToTheirPcKeysByTheEntryAndByTheFixedTableAlike) {
  const auto entry = test_support::RunInfocmp(GetParam());
  if (!entry) GTEST_SKIP() << "no terminfo entry for " << GetParam() << " (or no infocmp)";
  const std::vector<KeyString> key_strings = KeyStringsOf(GetParam());
  EXPECT_FALSE(key_strings.empty());
  int checked = 0;
  for (const ExpectedKey& expected : ExpectedKeys()) {
    const auto found = entry->strings.find(expected.cap);
    if (found == entry->strings.end()) continue;
    std::vector<std::string> spellings{found->second};
    if (const auto other = OtherCursorMode(found->second)) spellings.push_back(*other);
    for (const std::string& spelling : spellings) {
      // The fixed table alone, as for a terminal without an entry, and with the entry's.
      EXPECT_EQ(Decode(spelling), std::vector{expected.key})
          << GetParam() << " " << expected.cap << "=" << Visible(spelling);
      KeyDecoder decoder(Charset::kUtf8, key_strings);
      decoder.Feed(spelling, kStart);
      decoder.Expire(kStart + KeyDecoder::kEscapeTimeout);
      EXPECT_EQ(TakeAll(decoder), std::vector{expected.key})
          << GetParam() << " " << expected.cap << "=" << Visible(spelling) << " by the entry";
    }
    ++checked;
  }
  EXPECT_GE(checked, 20) << "too few key strings found for " << GetParam();
}

INSTANTIATE_TEST_SUITE_P(SystemEntries, TerminfoKeyStrings,
                         testing::Values("xterm-256color", "st-256color", "rxvt-unicode-256color",
                                           "screen-256color", "tmux-256color", "linux", "vt220",
                                           "putty-256color", "vte-256color", "konsole-256color",
                                           "xterm", "rxvt"),
                         [](const auto& test_info) {
                           return test_support::TestNameFor(test_info.param);
                         });

}  // namespace
}  // namespace grixzarn
