/*
 * Checks the terminfo reader in three ways. Entries from the system and entries compiled here by
 * tic are read both by TerminfoEntry::Parse and by infocmp, and ExpectAgreesWithInfocmp compares
 * the two capability by capability. Then compiled bytes are cut, patched or randomly overwritten,
 * with LayoutOf giving the positions to patch, to see which damage makes Parse return nothing.
 * Last, the search is tested through a database in memory that records each path it is asked for.
 * Tests that need infocmp, tic or installed entries skip themselves where these are not to be had.
 */
#include "console/keys/terminfo.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>

#include "console/keys/terminfo_tools.h"

namespace grixzarn {
namespace {

namespace fs = std::filesystem;
using test_support::RunInfocmp;
using test_support::SystemTerminfoEntry;
using test_support::TemporaryDirectory;

// The capabilities the program uses, which the reader reads, and some it leaves alone.
constexpr const char* kUsedFlags[] = {"bce", "am", "xenl"};
constexpr const char* kUsedNumbers[] = {"colors"};
constexpr const char* kUsedStrings[] = {
    "csr",   "cup",   "smkx",  "rmkx", "kcuu1", "kcud1", "kcub1", "kcuf1", "khome", "kend",
    "kich1", "kdch1", "kpp",   "knp",  "kf1",   "kf2",   "kf3",   "kf4",   "kf5",   "kf6",
    "kf7",   "kf8",   "kf9",   "kf10", "kf11",  "kf12",  "Ss",    "kUP5",  "kDN5",  "kLFT5",
    "kRIT5", "kEND5", "Se",    "el",    "ed",   "ech",   "hpa",   "civis", "cnorm", "indn",
    "rin",   "il",    "dl",    "u7",
};
// ExpectAgreesWithInfocmp wants these read as absent even where the entry defines them. That is
// why kTestSource sets mir, km, XT, all four numbers and several of the strings: a reader that
// picked them up would fail there.
constexpr const char* kUnusedFlags[] = {"bw", "mir", "km", "XT"};
constexpr const char* kUnusedNumbers[] = {"cols", "lines", "pairs", "U8"};
constexpr const char* kUnusedStrings[] = {"cvvis", "vpa", "kbs", "kcbt", "Cs", "kLFT3"};

// Source text for tic: a line starting with a tab continues the entry above it, and use= takes
// over the capabilities of another entry that were not set before it. So grixzarn-wide differs
// only in colors, whose 65536 does not fit a 16-bit number and forces the 32-bit format, and
// grixzarn-nocursor only in Ss, which the @ cancels.
constexpr std::string_view kTestSource =
    "grixzarn-test|a made-up terminal for the reader's tests,\n"
    "\tam, bce, km, mir, xenl,\n"
    "\tcols#80, lines#25, colors#8, pairs#64,\n"
    "\tcivis=\\E[?25l, csr=\\E[%i%p1%d;%p2%dr, cup=\\E[%i%p1%d;%p2%dH, kcud1=\\E[B,\n"
    "\tcvvis=\\E[?12;25h, el=\\E[K, u7=\\E[6n, vpa=\\E[%i%p1%dd,\n"
    "\tkcuu1=\\E[A, kend=\\E[4~, kf1=\\EOP, kf12=\\E[24~, khome=\\E[1~,\n"
    "\trmkx=\\E[?1l\\E>, smkx=\\E[?1h\\E=,\n"
    "\tXT, U8#1, Se=\\E[2 q, Ss=\\E[%p1%d q, kLFT3=\\E[1;3D, kLFT5=\\E[1;5D,\n"
    "\tCs=\\E]12;%p1%s\\007,\n"
    "grixzarn-wide|the same with a number that needs 32 bits,\n"
    "\tcolors#65536, use=grixzarn-test,\n"
    "grixzarn-nocursor|the same with Ss cancelled,\n"
    "\tSs@, use=grixzarn-test,\n";

// A file that cannot be opened reads as an empty string, which Parse refuses like any other cut
// entry.
std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The made-up entries above, compiled by the system's tic.
class CompiledEntries : public testing::Test {
 protected:
  // A skip in SetUp also keeps the test body from running, so the tests below may take the
  // compiled files for granted.
  void SetUp() override {
    if (!test_support::CompileWithTic(kTestSource, database_.path())) GTEST_SKIP() << "no tic";
  }
  // tic files an entry under the first letter of its name: grixzarn-test lies at g/grixzarn-test
  // below the database directory.
  std::string PathOf(const std::string& name) const {
    return database_.path() + "/" + name.substr(0, 1) + "/" + name;
  }
  std::string Bytes(const std::string& name) const { return ReadFile(PathOf(name)); }

  // GoogleTest builds a new fixture object for each test, so each one compiles into a directory of
  // its own, which goes away with the object.
  TemporaryDirectory database_;
};

// Reader and infocmp agree on every capability the program uses; the others are not read.
void ExpectAgreesWithInfocmp(const TerminfoEntry& entry, const std::string& term,
                             const std::string& directory) {
  // The extended capabilities must be asked for, or infocmp would leave out Ss, Se, kUP5 and the
  // like and the reader would seem to invent them.
  const auto judge = RunInfocmp(term, directory, true);
  ASSERT_TRUE(judge);
  for (const char* name : kUsedFlags) {
    EXPECT_EQ(entry.flag(name), judge->flags.contains(name)) << term << " " << name;
  }
  for (const char* name : kUsedNumbers) {
    const auto found = judge->numbers.find(name);
    EXPECT_EQ(entry.number(name), found == judge->numbers.end()
                                      ? std::nullopt
                                      : std::optional<int>(static_cast<int>(found->second)))
        << term << " " << name;
  }
  // RunInfocmp drops a capability printed as cancelled, such as Ss@, so for grixzarn-nocursor the
  // reader is expected to give nullopt for Ss, just as for a string that was never defined.
  for (const char* name : kUsedStrings) {
    const auto found = judge->strings.find(name);
    EXPECT_EQ(entry.string(name),
              found == judge->strings.end() ? std::nullopt : std::optional(found->second))
        << term << " " << name;
  }
  for (const char* name : kUnusedFlags) EXPECT_FALSE(entry.flag(name)) << term << " " << name;
  for (const char* name : kUnusedNumbers) EXPECT_FALSE(entry.number(name)) << term << " " << name;
  for (const char* name : kUnusedStrings) EXPECT_FALSE(entry.string(name)) << term << " " << name;
}

class SystemEntries : public testing::TestWithParam<const char*> {};

TEST_P(SystemEntries, ReadAsInfocmpReadsThem) {
  const std::string term = GetParam();
  // This first call only finds out whether infocmp knows the type. Once it does, the reader has no
  // excuse: not finding the entry is a failure and not a skip.
  if (!RunInfocmp(term)) GTEST_SKIP() << "no terminfo entry for " << term << " (or no infocmp)";
  const auto entry = SystemTerminfoEntry(term);
  ASSERT_TRUE(entry) << term;
  // The names field holds aliases separated by '|', and the type asked for must be the first of
  // them. Without a '|', find gives npos and substr keeps the whole field.
  EXPECT_EQ(entry->names().substr(0, entry->names().find('|')), term);
  ExpectAgreesWithInfocmp(*entry, term, "");
}

// xterm is stored with 16-bit numbers, xterm-256color with 32-bit ones; screen has no
// extended part, tmux-256color has Ss but no bce, linux bce but no Ss, dumb no cup.
INSTANTIATE_TEST_SUITE_P(Types, SystemEntries,
                         testing::Values("xterm", "xterm-256color", "screen", "tmux-256color",
                                           "rxvt-unicode", "linux", "vt220", "dumb"),
                         [](const auto& test_info) {
                           return test_support::TestNameFor(test_info.param);
                         });

TEST(SystemDatabase, EveryEntryReadsAsUndamaged) {
  int files = 0;
  for (const char* directory : {"/etc/terminfo", "/lib/terminfo", "/usr/share/terminfo"}) {
    // With an error_code the iterator of a directory that does not exist is simply the end
    // iterator, so the loop body is passed over; without it the constructor would throw.
    std::error_code error;
    for (const auto& item : fs::recursive_directory_iterator(directory, error)) {
      // Entries lie one level down, in a subdirectory per letter or hex code. A file directly in
      // the database directory, such as a README, is no entry and would fail to parse.
      if (!item.is_regular_file() || item.path().parent_path() == directory) continue;
      EXPECT_TRUE(TerminfoEntry::Parse(ReadFile(item.path().string()))) << item.path();
      ++files;
    }
  }
  if (files == 0) GTEST_SKIP() << "no compiled terminfo entries on this system";
}

TEST_F(CompiledEntries, BothNumberFormatsAndTheExtendedPartRead) {
  // The first two bytes are the magic number, low byte first: 1A 01 is 0x011A, octal 0432, and 1E
  // 02 is 0x021E.
  EXPECT_EQ(Bytes("grixzarn-test").substr(0, 2), "\x1a\x01");  // 16-bit numbers
  EXPECT_EQ(Bytes("grixzarn-wide").substr(0, 2), "\x1e\x02");  // 32-bit numbers
  for (const std::string name : {"grixzarn-test", "grixzarn-wide", "grixzarn-nocursor"}) {
    const auto entry = TerminfoEntry::Parse(Bytes(name));
    ASSERT_TRUE(entry) << name;
    ExpectAgreesWithInfocmp(*entry, name, database_.path());
  }
  // The loop above has asserted that these entries parse, so they are dereferenced here without
  // another check.
  const auto wide = TerminfoEntry::Parse(Bytes("grixzarn-wide"));
  EXPECT_EQ(wide->number("colors"), 65536);
  EXPECT_EQ(wide->string("Ss"), "\x1b[%p1%d q");
  EXPECT_EQ(wide->string("kLFT5"), "\x1b[1;5D");
  EXPECT_EQ(wide->string("Se"), "\x1b[2 q");
  const auto cancelled = TerminfoEntry::Parse(Bytes("grixzarn-nocursor"));
  EXPECT_FALSE(cancelled->string("Ss"));
  EXPECT_EQ(cancelled->string("kLFT5"), "\x1b[1;5D");  // the name after it is still found
}

// Where the parts of a compiled entry lie, worked out from its header, to damage it on purpose.
struct Layout {
  // Bytes per number, in the standard and the extended part alike; string offsets take two bytes
  // in both formats.
  std::size_t number_width = 2;
  std::size_t string_offsets_at = 0;
  // Start of the standard string table. The string offsets count from here, not from the start of
  // the file.
  std::size_t table_at = 0;
  std::size_t table_size = 0;
  // One past the last byte of the standard part, before the padding byte that may follow it.
  std::size_t standard_end = 0;
  std::size_t extended_at = 0;
  std::size_t extended_string_offsets_at = 0;
  // Offsets of the names of the extended flags, numbers and strings, one for each capability,
  // directly after the offsets of the string values.
  std::size_t extended_name_offsets_at = 0;
  std::size_t extended_table_size = 0;
  // Where the file should end; TruncatedFilesReadAsMissing compares this with the real size.
  std::size_t end = 0;
};

// Reads two bytes, low byte first, as an unsigned number: 1A 01 gives 0x1A + 0x01 * 256 = 282. The
// casts to uint8_t keep bytes from 0x80 up from turning negative where char is signed. Both bytes
// must lie inside the string.
std::size_t Short(const std::string& bytes, std::size_t at) {
  return static_cast<std::uint8_t>(bytes[at]) |
         static_cast<std::size_t>(static_cast<std::uint8_t>(bytes[at + 1])) << 8;
}

// Writes the low 16 bits, low byte first. Negative values come out in two's complement, so -3 is
// stored as FD FF.
void PutShort(std::string& bytes, std::size_t at, int value) {
  bytes[at] = static_cast<char>(value & 0xFF);
  bytes[at + 1] = static_cast<char>((value >> 8) & 0xFF);
}

// Rounds up to the next even offset, 13 to 14 while 14 stays, because numbers and the extended
// header start on even bytes.
std::size_t Even(std::size_t offset) { return offset + offset % 2; }

// Walks the file in the order it is stored: a header of six shorts, names, flags of one byte each,
// numbers, string offsets, string table, then the same pattern for the extended part. Every
// position builds on the one before it. The extended header is read unconditionally, so the entry
// must have an extended part.
Layout LayoutOf(const std::string& bytes) {
  Layout layout;
  layout.number_width = Short(bytes, 0) == 0432 ? 2 : 4;
  // The header takes 12 bytes. With 56 bytes of names and 37 flags the flags would end at 105, and
  // the numbers start at 106.
  const std::size_t numbers_at = Even(12 + Short(bytes, 2) + Short(bytes, 4));
  layout.string_offsets_at = numbers_at + Short(bytes, 6) * layout.number_width;
  layout.table_at = layout.string_offsets_at + Short(bytes, 8) * 2;
  layout.table_size = Short(bytes, 10);
  layout.standard_end = layout.table_at + layout.table_size;
  layout.extended_at = Even(layout.standard_end);
  const std::size_t at = layout.extended_at;
  // The extended header has five shorts, 10 bytes: the counts of flags, numbers and strings at 0,
  // 2 and 4, and the table size at 8. The flags follow it.
  const std::size_t ext_numbers_at = Even(at + 10 + Short(bytes, at));
  layout.extended_string_offsets_at = ext_numbers_at + Short(bytes, at + 2) * layout.number_width;
  layout.extended_name_offsets_at = layout.extended_string_offsets_at + Short(bytes, at + 4) * 2;
  layout.extended_table_size = Short(bytes, at + 8);
  layout.end = layout.extended_name_offsets_at +
               (Short(bytes, at) + Short(bytes, at + 2) + Short(bytes, at + 4)) * 2 +
               layout.extended_table_size;
  return layout;
}

TEST_F(CompiledEntries, TruncatedFilesReadAsMissing) {
  const std::string bytes = Bytes("grixzarn-test");
  const Layout layout = LayoutOf(bytes);
  // If this fails, the offsets used by the damage tests below would hit other fields than the ones
  // they name.
  ASSERT_EQ(layout.end, bytes.size()) << "the layout worked out does not match the file";
  ASSERT_TRUE(TerminfoEntry::Parse(bytes));
  for (std::size_t size = 0; size < bytes.size(); ++size) {
    const auto entry = TerminfoEntry::Parse(std::string_view(bytes).substr(0, size));
    // Only in this window is the standard part whole and the extended header not. If the standard
    // part ended at 1001, the extended header would take 1002 to 1011, and sizes 1001 to 1011
    // would still read. Any shorter cut loses standard data; any longer one leaves a header that
    // promises more than follows.
    if (size >= layout.standard_end && size < layout.extended_at + 10) {
      // Cut before the extended header: the standard part alone, as older readers see it.
      ASSERT_TRUE(entry) << size;
      EXPECT_TRUE(entry->flag("bce"));
      EXPECT_FALSE(entry->string("Ss"));
    } else {
      EXPECT_FALSE(entry) << "cut to " << size << " of " << bytes.size() << " bytes";
    }
  }
}

TEST_F(CompiledEntries, ExtendedFlagsAreCheckedThoughNoneIsRead) {
  std::string bytes = Bytes("grixzarn-test");
  // XT is the only extended flag in kTestSource, so its byte comes directly after the 10 bytes of
  // the extended header.
  const std::size_t xt_at = LayoutOf(bytes).extended_at + 10;  // its only extended flag
  for (const char value : {'\0', '\1', '\xFE'}) {  // false, true, cancelled
    bytes[xt_at] = value;
    EXPECT_TRUE(TerminfoEntry::Parse(bytes)) << int{value};
  }
  bytes[xt_at] = 7;
  EXPECT_FALSE(TerminfoEntry::Parse(bytes));
}

TEST_F(CompiledEntries, DamagedFilesReadAsMissing) {
  const std::string good = Bytes("grixzarn-test");
  const Layout layout = LayoutOf(good);
  constexpr std::size_t kCuu1 = 87;  // kcuu1's place among the standard strings
  // Each case damages a fresh copy of the good entry, so a refusal can only come from that one
  // change.
  const auto damaged = [&](auto&& damage) {
    std::string bytes = good;
    damage(bytes);
    return bytes;
  };
  // For the cases below: the names start at 12 and end in a NUL at 12 + Short(b, 2) - 1, with the
  // first flag right behind. Offsets -1 and -2 mean an absent and a cancelled string, which makes
  // -3 the first negative value out of range. The last byte of the table is the NUL of its last
  // string, so overwriting it leaves that string without an end.
  const struct {
    const char* what;
    std::string bytes;
  } cases[] = {
      {"magic zero", damaged([](std::string& b) { PutShort(b, 0, 0); })},
      {"magic byte-swapped", damaged([](std::string& b) { PutShort(b, 0, 0x1A01); })},
      {"negative string count", damaged([](std::string& b) { PutShort(b, 8, -4); })},
      {"names without their NUL", damaged([](std::string& b) { b[12 + Short(b, 2) - 1] = 'x'; })},
      {"flag neither true, false nor cancelled",
       damaged([](std::string& b) { b[12 + Short(b, 2)] = 7; })},
      {"string offset at the table's end", damaged([&](std::string& b) {
         // An offset equal to the table size points one byte past its last byte, the smallest
         // offset that is too large.
         PutShort(b, layout.string_offsets_at + 2 * kCuu1, static_cast<int>(layout.table_size));
       })},
      {"string offset far out",
       damaged([&](std::string& b) { PutShort(b, layout.string_offsets_at + 2 * kCuu1, 0x7FFF); })},
      {"string offset below -2",
       damaged([&](std::string& b) { PutShort(b, layout.string_offsets_at + 2 * kCuu1, -3); })},
      {"table cut before a string's NUL",
       damaged([&](std::string& b) { b[layout.table_at + layout.table_size - 1] = 'x'; })},
      {"extended string offset out of range",
       damaged([&](std::string& b) { PutShort(b, layout.extended_string_offsets_at, 0x7FFF); })},
      {"extended name offset out of range",
       damaged([&](std::string& b) { PutShort(b, layout.extended_name_offsets_at, 0x7FFF); })},
      {"extended table larger than the file", damaged([&](std::string& b) {
         // One byte more than the table has, so it would end just past the end of the file.
         PutShort(b, layout.extended_at + 8, static_cast<int>(layout.extended_table_size + 1));
       })},
      {"negative extended count",
       damaged([&](std::string& b) { PutShort(b, layout.extended_at, -1); })},
      {"larger than any entry",
       damaged([](std::string& b) { b.resize(TerminfoEntry::kMaxFileSize + 1, '\0'); })},
  };
  for (const auto& c : cases) EXPECT_FALSE(TerminfoEntry::Parse(c.bytes)) << c.what;
}

// Run under the sanitizers this shows reads outside the data; here it shows none crashes.
TEST_F(CompiledEntries, RandomlyCorruptedFilesAreReadWithoutFault) {
  const std::string good = Bytes("grixzarn-test");
  // The fixed seed gives the same sequence in every run, so a failing round can be repeated.
  std::mt19937 random(7);
  int read_as_entries = 0;
  for (int round = 0; round < 3000; ++round) {
    std::string bytes = good;
    // One to four bytes are overwritten per round. The right side of the assignment is evaluated
    // first, so the new byte is drawn before its position, whichever compiler is used.
    for (int flips = 1 + static_cast<int>(random() % 4); flips > 0; --flips) {
      bytes[random() % bytes.size()] = static_cast<char>(random());
    }
    if (const auto entry = TerminfoEntry::Parse(bytes)) {
      read_as_entries += entry->string("kcuu1").has_value() ? 1 : 0;
    }
  }
  // Without this the test would also pass if the reader refused every corrupted entry and never
  // got as far as looking up a string.
  EXPECT_GT(read_as_entries, 0);  // corruption in names and values still reads
}

TEST(TerminfoSearchPath, ComesFromTheEnvironmentThenTheSystem) {
  // The arguments are the values of TERMINFO, HOME and TERMINFO_DIRS. The empty elements in
  // "/a::/b:" add no directory.
  EXPECT_EQ(TerminfoSearchPath("/t", "/home/u", "/a::/b:"),
            (std::vector<std::string>{"/t", "/home/u/.terminfo", "/a", "/b", "/etc/terminfo",
                                      "/lib/terminfo", "/usr/share/terminfo"}));
  // Unset variables arrive as null pointers. An empty HOME counts as unset too, or "/.terminfo"
  // would show up in the list.
  EXPECT_EQ(TerminfoSearchPath(nullptr, "", nullptr),
            (std::vector<std::string>{"/etc/terminfo", "/lib/terminfo", "/usr/share/terminfo"}));
}

// A database held in memory, that counts what the search asks it for.
struct DatabaseInMemory {
  std::map<std::string, std::string> files;
  std::vector<std::string> asked;
  // The reader holds a pointer to this object, so the object must stay where it is for as long as
  // the reader is used.
  TerminfoFileReader Reader() {
    return [this](const std::string& path) -> std::optional<std::string> {
      // Noted before the lookup, so that paths without a file are recorded as well.
      asked.push_back(path);
      const auto found = files.find(path);
      if (found == files.end()) return std::nullopt;
      return found->second;
    };
  }
};

TEST_F(CompiledEntries, FindLooksInBothLayoutsAndPastFilesThatAreNoEntry) {
  const std::string entry = Bytes("grixzarn-test");
  DatabaseInMemory database;
  // 40 bytes end in the middle of the names, which start at byte 12 and take 56 with their NUL.
  database.files["/bad/g/grixzarn-test"] = entry.substr(0, 40);  // damaged: skipped
  database.files["/hex/67/grixzarn-test"] = entry;               // 'g' is 0x67
  const auto found = FindTerminfo("grixzarn-test", {"/none", "/bad", "/hex"}, database.Reader());
  ASSERT_TRUE(found);
  EXPECT_TRUE(found->flag("bce"));
  // In each directory the letter is tried before the hex code. The damaged file in /bad/g does not
  // end the search, which goes on to /bad/67 and then to /hex.
  EXPECT_EQ(database.asked,
            (std::vector<std::string>{"/none/g/grixzarn-test", "/none/67/grixzarn-test",
                                      "/bad/g/grixzarn-test", "/bad/67/grixzarn-test",
                                      "/hex/g/grixzarn-test", "/hex/67/grixzarn-test"}));
}

TEST_F(CompiledEntries, NamesThatCouldLeaveTheDirectoryFindNothing) {
  DatabaseInMemory database;
  // A valid entry is waiting at this path, so "g/x" would be found if the name were simply joined
  // to the directory.
  database.files["/db/g/g/x"] = Bytes("grixzarn-test");  // what "g/x" would reach
  for (const char* name : {"../outside", "g/x", "..", ".", ""}) {
    EXPECT_FALSE(FindTerminfo(name, {"/db"}, database.Reader())) << '"' << name << '"';
  }
  EXPECT_EQ(database.asked, std::vector<std::string>{}) << "no file is even asked for";
}

}  // namespace
}  // namespace grixzarn
