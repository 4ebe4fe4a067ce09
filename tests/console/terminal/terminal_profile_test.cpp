/*
 * Checks how a TERM name and its terminfo entry become a TerminalProfile: what may be sent to the
 * terminal and which key strings to expect. ProfileFromTerminfo is handed the name with an entry
 * or a null pointer, while DetectTerminalProfile finds the entry itself. For installed entries
 * infocmp supplies the expected values, and tables pin down what the name decides. Cases that
 * installed entries do not show are compiled by tic into a temporary database. An entry the
 * machine lacks is skipped, though the cursor shape table must find at least one.
 */
#include "console/terminal/terminal_profile.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "console/keys/terminfo_tools.h"
#include "console/terminal/posix/terminfo_files.h"
#include "support/printers.h"
#include "support/visible_bytes.h"

namespace grixzarn {
namespace {

using test_support::RunInfocmp;
using test_support::SystemTerminfoEntry;
using test_support::TemporaryDirectory;
using test_support::Visible;

// A string the entry lacks comes back empty, so a missing capability compares equal to an empty
// profile string, and starts_with on it is false.
std::string StringOf(const test_support::InfocmpEntry& entry, const std::string& name) {
  const auto found = entry.strings.find(name);
  return found == entry.strings.end() ? std::string() : found->second;
}

// The profile's key strings are compared as a set with those found under these names, so a key the
// profile learns to read must be added here too, or entries that have it fail.
constexpr const char* kKeyNames[] = {
    "kcuu1", "kcud1", "kcub1", "kcuf1", "khome", "kend", "kich1", "kdch1", "kpp",  "knp",
    "kf1",   "kf2",   "kf3",   "kf4",   "kf5",   "kf6",  "kf7",   "kf8",   "kf9",  "kf10",
    "kf11",  "kf12",  "kUP5",  "kDN5",  "kLFT5", "kRIT5", "kEND5",
};

// The profile of each entry, against what infocmp shows of it.
class SystemProfiles : public testing::TestWithParam<const char*> {};

TEST_P(SystemProfiles, FollowTheEntry) {
  const std::string term = GetParam();
  const auto judge = RunInfocmp(term);
  const auto entry = SystemTerminfoEntry(term);
  if (!judge || !entry) GTEST_SKIP() << "no terminfo entry for " << term << " (or no infocmp)";
  const TerminalProfile profile = ProfileFromTerminfo(term, &*entry, Charset::kCp437);
  const TerminalTraits& traits = profile.traits;

  EXPECT_EQ(traits.charset, Charset::kCp437);
  // Having cup is not enough, it must begin with ESC [. The vt52 entry has a cup that begins
  // otherwise, and an entry without one gives an empty string: both expect false.
  EXPECT_EQ(profile.cursor_addressing, StringOf(*judge, "cup").starts_with("\x1b["));
  EXPECT_EQ(traits.back_colour_erase, judge->flags.contains("bce"));
  EXPECT_EQ(traits.scroll_region, judge->strings.contains("csr"));
  // An entry without colors counts as 0 and gives kNone. Other numbers round down to a depth: 256
  // gives kSixteen, 8 gives kEight.
  const long colours = judge->numbers.contains("colors") ? judge->numbers.at("colors") : 0;
  EXPECT_EQ(traits.colours, colours >= 16  ? ColourDepth::kSixteen
                            : colours >= 8 ? ColourDepth::kEight
                                           : ColourDepth::kNone);
  // None of these entries pads or parameterises its keypad strings.
  const bool keypad = judge->strings.contains("smkx") && judge->strings.contains("rmkx");
  // The two strings go together: if either is missing both are expected empty, so the keypad mode
  // is not switched on without a way to switch it off.
  EXPECT_EQ(traits.keypad_on, keypad ? StringOf(*judge, "smkx") : "");
  EXPECT_EQ(traits.keypad_off, keypad ? StringOf(*judge, "rmkx") : "");
  // An entry with Ss gets DECSCUSR, its Se giving the shape back; the names decide the rest
  // (the table below).
  if (judge->strings.contains("Ss")) {
    EXPECT_EQ(traits.cursor_style, CursorStyleControl::kDecscusr);
    EXPECT_EQ(Visible(traits.cursor_style_end), Visible(StringOf(*judge, "Se")));
  }
  if (traits.cursor_style != CursorStyleControl::kDecscusr) {
    EXPECT_EQ(traits.cursor_style_end, "");
    EXPECT_FALSE(traits.cursor_style_asked);
  }
  // Every key string the entry has that begins with ESC, and no other.
  std::set<std::string> expected_keys;
  for (const char* name : kKeyNames) {
    const std::string bytes = StringOf(*judge, name);
    // A single byte is left out even if it is ESC itself, and so is a string that starts with
    // another byte.
    if (bytes.size() >= 2 && bytes[0] == '\x1b') expected_keys.insert(bytes);
  }
  // Sets drop order and repeats, so two names with the same bytes count once. Which key a string
  // stands for is checked with the made-up entries below.
  std::set<std::string> keys;
  for (const KeyString& key : profile.keys) keys.insert(key.bytes);
  EXPECT_EQ(keys, expected_keys) << term;
}

INSTANTIATE_TEST_SUITE_P(Types, SystemProfiles,
                         testing::Values("xterm-256color", "st-256color", "rxvt-unicode-256color",
                                           "screen-256color", "tmux-256color", "linux", "vt220",
                                           "putty-256color", "vte-256color", "konsole-256color",
                                           "screen", "xterm", "ansi", "vt100", "vt52", "dumb"),
                         [](const auto& test_info) {
                           // GoogleTest takes letters, digits and underscores in a parameter's
                           // test name, and terms such as st-256color have a hyphen.
                           return test_support::TestNameFor(test_info.param);
                         });

// Expected values are written out here, not worked out from infocmp, so a wrong rule repeated in
// the test above still shows. The parameterised suite runs as Types/SystemProfiles, so the shared
// name does not clash.
TEST(SystemProfiles, RecordWhatEachKindOfTerminalGets) {
  const struct {
    const char* term;
    bool cursor_addressing;
    ColourDepth colours;
    CursorStyleControl cursor_style;
  } cases[] = {
      {"dumb", false, ColourDepth::kNone, CursorStyleControl::kNone},
      {"vt52", false, ColourDepth::kNone, CursorStyleControl::kNone},  // cup, but not CUP
      {"vt220", true, ColourDepth::kNone, CursorStyleControl::kNone},
      {"screen", true, ColourDepth::kEight, CursorStyleControl::kDecscusr},  // passes it on
      {"linux", true, ColourDepth::kEight, CursorStyleControl::kLinuxConsole},
      {"rxvt-unicode-256color", true, ColourDepth::kSixteen, CursorStyleControl::kDecscusr},
      {"tmux-256color", true, ColourDepth::kSixteen, CursorStyleControl::kDecscusr},
  };
  for (const auto& c : cases) {
    const auto entry = SystemTerminfoEntry(c.term);
    if (!entry) continue;  // the entries a base system lacks are checked where they exist
    const TerminalProfile profile = ProfileFromTerminfo(c.term, &*entry, Charset::kUtf8);
    EXPECT_EQ(profile.cursor_addressing, c.cursor_addressing) << c.term;
    EXPECT_EQ(profile.traits.colours, c.colours) << c.term;
    EXPECT_EQ(profile.traits.cursor_style, c.cursor_style) << c.term;
  }
}

// The cursor shape, by TERM: with no entry at all, and with the entry this system has, if
// any. What the entry adds is read from infocmp, since which entries carry Se differs by
// machine (Debian's foot-terminfo has it, ncurses-term's foot does not): an Se gives the shape
// back, and only without one is the terminal asked for its style.
TEST(TerminalProfile, TheCursorShapeGoesToEveryTerminalThatObeysItAndNeverToOneThatPrintsIt) {
  constexpr auto kDecscusr = CursorStyleControl::kDecscusr;
  constexpr auto kNone = CursorStyleControl::kNone;
  constexpr auto kLinux = CursorStyleControl::kLinuxConsole;
  const struct {
    const char* term;
    CursorStyleControl style;
    bool asked;  // for its style, where nothing says how to give the shape back
  } cases[] = {
      {"xterm", kDecscusr, true},
      {"xterm-256color", kDecscusr, true},
      {"xterm-kitty", kDecscusr, true},
      {"kitty", kDecscusr, true},
      {"rxvt", kDecscusr, true},
      {"rxvt-unicode-256color", kDecscusr, true},
      {"mlterm", kDecscusr, true},
      {"mlterm3", kDecscusr, true},
      {"alacritty", kDecscusr, true},
      {"foot", kDecscusr, true},
      {"wezterm", kDecscusr, true},
      {"st", kDecscusr, true},
      {"st-256color", kDecscusr, true},
      {"stterm-256color", kDecscusr, true},
      {"vte-256color", kDecscusr, true},
      {"gnome-256color", kDecscusr, true},
      {"konsole-256color", kDecscusr, true},
      {"tmux-256color", kDecscusr, false},  // multiplexers answer nothing
      {"screen", kDecscusr, false},
      {"screen.xterm-256color", kDecscusr, false},
      {"linux", kLinux, false},
      {"linux-16color", kLinux, false},
      {"vt100", kNone, false},
      {"vt220", kNone, false},
      {"vt52", kNone, false},
      {"dumb", kNone, false},
      {"ansi", kNone, false},
      {"st52", kNone, false},  // an Atari ST, not st
      {"stv52", kNone, false},
      {"putty-256color", kNone, false},
      {"", kNone, false},
  };
  int entries_found = 0;
  for (const auto& c : cases) {
    // With a null entry the name is the sole source, so these checks hold on a machine with no
    // terminfo at all.
    const TerminalTraits bare = ProfileFromTerminfo(c.term, nullptr, Charset::kUtf8).traits;
    EXPECT_EQ(bare.cursor_style, c.style) << c.term << " without an entry";
    EXPECT_EQ(bare.cursor_style_end, "") << c.term << " without an entry";
    EXPECT_EQ(bare.cursor_style_asked, c.asked) << c.term << " without an entry";
    const auto entry = SystemTerminfoEntry(c.term);
    const auto judge = RunInfocmp(c.term);
    if (!entry || !judge) continue;  // the entries a system lacks are checked where they exist
    ++entries_found;
    const TerminalTraits traits = ProfileFromTerminfo(c.term, &*entry, Charset::kUtf8).traits;
    const std::string se = c.style == kDecscusr ? StringOf(*judge, "Se") : "";
    EXPECT_EQ(traits.cursor_style, c.style) << c.term;
    EXPECT_EQ(Visible(traits.cursor_style_end), Visible(se))
        << c.term << (se.empty() ? ": its entry has no Se" : ": its entry's Se");
    // Asking takes both a terminal marked as asked in the table and an entry without Se. An Se
    // turns xterm from asked to not asked; tmux-256color is not asked either way.
    EXPECT_EQ(traits.cursor_style_asked, c.asked && se.empty())
        << c.term << (se.empty() ? ": no Se to give the shape back" : ": it has an Se");
  }
  // Without this, the half of the loop that needs entries could be skipped for every term and the
  // test would still pass.
  EXPECT_GT(entries_found, 0) << "no terminfo entry found at all (or no infocmp)";
}

// urxvt's DECSCUSR 0 is a blinking block, its cursor starts steady: that is given back
// where nothing else says how the cursor was.
TEST(TerminalProfile, UrxvtsOwnDefaultCursorIsGivenBackOthersGetDecscusrZero) {
  for (const auto& [term, style] : std::vector<std::pair<const char*, int>>{
           {"rxvt", 2}, {"rxvt-unicode-256color", 2}, {"mlterm", 0}, {"xterm-kitty", 0}}) {
    const auto entry = SystemTerminfoEntry(term);
    const TerminalTraits traits =
        ProfileFromTerminfo(term, entry ? &*entry : nullptr, Charset::kUtf8).traits;
    EXPECT_EQ(traits.cursor_style_default, style) << term;
  }
}

// An empty name, an unknown one and one with slashes all get the same fallback. It assumes eight
// colours and a scroll region, whereas an entry that omits colors or csr gives kNone and false.
TEST(TerminalProfile, WithoutAnEntryIsACursorAddressedTerminalOfEightColours) {
  for (const char* term : {"", "no-such-terminal-anywhere", "../../etc/passwd"}) {
    const TerminalProfile profile = DetectTerminalProfile(term, Charset::kAscii);
    EXPECT_TRUE(profile.cursor_addressing) << term;
    EXPECT_EQ(profile.traits.charset, Charset::kAscii);
    EXPECT_EQ(profile.traits.colours, ColourDepth::kEight) << term;
    EXPECT_TRUE(profile.traits.scroll_region) << term;
    EXPECT_FALSE(profile.traits.back_colour_erase) << term;
    EXPECT_EQ(profile.traits.cursor_style, CursorStyleControl::kNone) << term;
    EXPECT_EQ(profile.traits.keypad_on, "") << term;
    EXPECT_TRUE(profile.keys.empty()) << term;
  }
  // std::getenv gives a null pointer when a variable such as TERM is not set, and that must lead
  // to the fallback too.
  EXPECT_EQ(DetectTerminalProfile(nullptr, Charset::kUtf8).traits.colours, ColourDepth::kEight);
  for (const char* linux : {"linux", "linux-16color"}) {
    EXPECT_EQ(ProfileFromTerminfo(linux, nullptr, Charset::kUtf8).traits.cursor_style,
              CursorStyleControl::kLinuxConsole)
        << linux;
  }
  EXPECT_EQ(ProfileFromTerminfo("rxvt-unicode", nullptr, Charset::kUtf8).traits.cursor_style,
            CursorStyleControl::kDecscusr);
}

// Made-up entries for what no system entry shows: padding, parameters, a mode switched on
// without its way off, key strings that are single bytes.
constexpr std::string_view kOddEntries =
    "grixzarn-padded|keypad strings with padding,\n"
    "\tcolors#16, cup=\\E[%i%p1%d;%p2%dH$<5>,\n"
    "\tsmkx=\\E[?1h$<2>\\E=, rmkx=$<2/>\\E[?1l\\E>,\n"
    "\tkdch1=\\177, kbs=^H, kcuu1=\\EOA, kf1=\\E[11~, kEND5=\\E[8\\^,\n"
    "grixzarn-half|keypad on without off,\n"
    "\tcolors#7, cup=\\E[%i%p1%d;%p2%dH, smkx=\\E=,\n"
    "grixzarn-param|a keypad string with a parameter,\n"
    "\tcup=\\E[%i%p1%d;%p2%dH, smkx=\\E[?%p1%dh, rmkx=\\E>,\n"
    "grixzarn-shaped|a cursor shape given back with padding,\n"
    "\tcup=\\E[%i%p1%d;%p2%dH, Ss=\\E[%p1%d q, Se=\\E[2 q$<5>,\n"
    "grixzarn-unshaped|a cursor shape given back by a parameter,\n"
    "\tSe=\\E[%p1%d q, use=grixzarn-shaped,\n";

TEST(TerminalProfile, ModeStringsAreSentAsTheTerminalTakesThemOrNotAtAll) {
  TemporaryDirectory database;
  if (!test_support::CompileWithTic(kOddEntries, database.path())) GTEST_SKIP() << "no tic";
  // Searches the compiled database alone. ASSERT cannot be used in a lambda that returns a value,
  // so after a failed lookup the test runs on, and a null pointer is passed instead of
  // dereferencing an empty optional.
  const auto find = [&](const char* term) {
    const auto entry = FindTerminfo(term, {database.path()}, ReadTerminfoFile);
    EXPECT_TRUE(entry) << term;
    return ProfileFromTerminfo(term, entry ? &*entry : nullptr, Charset::kUtf8);
  };

  const TerminalProfile padded = find("grixzarn-padded");
  EXPECT_TRUE(padded.cursor_addressing);
  EXPECT_EQ(padded.traits.colours, ColourDepth::kSixteen);
  EXPECT_FALSE(padded.traits.scroll_region);
  // The delay $<2> sits between two sequences and must vanish without taking the second with it.
  // The rmkx string starts with its delay, $<2/>, and loses it the same way.
  EXPECT_EQ(padded.traits.keypad_on, "\x1b[?1h\x1b=");
  EXPECT_EQ(padded.traits.keypad_off, "\x1b[?1l\x1b>");
  // kdch1 and kbs are single bytes, 0x7f and 0x08, and drop out. In the source \^ is a plain
  // caret, so kEND5 is ESC [ 8 ^. Vectors are compared in order, so the order of the keys counts.
  EXPECT_EQ(padded.keys, (std::vector<KeyString>{{"\x1bOA", Extended(scan::kUp)},
                                                 {"\x1b[11~", Extended(scan::kF1)},
                                                 {"\x1b[8^", Extended(scan::kCtrlEnd)}}));

  // Seven colours is one short of what kEight needs, and smkx without rmkx leaves both strings
  // empty.
  const TerminalProfile half = find("grixzarn-half");
  EXPECT_EQ(half.traits.colours, ColourDepth::kNone);
  EXPECT_EQ(half.traits.keypad_on, "");
  EXPECT_EQ(half.traits.keypad_off, "");
  // This smkx needs a number for %p1, so it counts as no string at all, although its rmkx is
  // plain.
  EXPECT_EQ(find("grixzarn-param").traits.keypad_on, "");
  // Se as it is sent, or not at all: then the shape the terminal reports is given back.
  EXPECT_EQ(Visible(find("grixzarn-shaped").traits.cursor_style_end), Visible("\x1b[2 q"));
  EXPECT_FALSE(find("grixzarn-shaped").traits.cursor_style_asked)
      << "asked its cursor style, though its Se gives the shape back";
  // The entry's own Se wins over the one that use= brings in, while Ss is inherited. Since this Se
  // takes a parameter it is dropped, and the terminal is asked instead.
  EXPECT_EQ(find("grixzarn-unshaped").traits.cursor_style_end, "");
  EXPECT_TRUE(find("grixzarn-unshaped").traits.cursor_style_asked);
}

// Restores an environment variable at the end of a test.
class ScopedEnvironment {
 public:
  ScopedEnvironment(const char* name, const std::string& value) : name_(name) {
    // The text getenv points to may change with setenv, so it is copied before the new value is
    // set.
    if (const char* old = std::getenv(name)) old_ = old;
    ::setenv(name, value.c_str(), 1);
  }
  ~ScopedEnvironment() {
    if (old_) {
      ::setenv(name_, old_->c_str(), 1);
    } else {
      ::unsetenv(name_);
    }
  }

 private:
  // Held as a pointer, not a copy: the name must outlive the object, as a string literal does.
  const char* name_;
  // No value means the variable was not set, which the destructor must tell apart from one set to
  // an empty string.
  std::optional<std::string> old_;
};

TEST(TerminalProfile, DetectFindsTheEntryThroughTerminfoInTheEnvironment) {
  TemporaryDirectory database;
  if (!test_support::CompileWithTic(kOddEntries, database.path())) GTEST_SKIP() << "no tic";
  // Declared after database and so destroyed before it: TERMINFO is put back while the directory
  // object still exists.
  const ScopedEnvironment terminfo("TERMINFO", database.path());
  EXPECT_EQ(DetectTerminalProfile("grixzarn-padded", Charset::kUtf8).traits.keypad_on,
            "\x1b[?1h\x1b=");
  // kNone shows that the entry was read, since the fallback without an entry gives kEight.
  EXPECT_EQ(DetectTerminalProfile("grixzarn-half", Charset::kUtf8).traits.colours,
            ColourDepth::kNone);
}

}  // namespace
}  // namespace grixzarn
