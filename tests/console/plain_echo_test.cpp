#include "console/plain_echo.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace grixzarn {
namespace {

// What the terminal receives for each text shown in turn, after the prompt "N: ".
std::vector<std::string> Echoes(const std::vector<std::string>& texts, int columns = 80) {
  std::vector<std::string> received;
  const ByteSink sink = [&](std::string_view bytes) { received.emplace_back(bytes); };
  PlainEcho echo(sink, "N: ", columns);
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

TEST(PlainEcho, BreaksRowsOneShortOfTheMarginAndEditsALongEntryOnAFreshLine) {
  // Ten columns: nine characters a row, the prompt's three among them.
  EXPECT_EQ(Echoes({"123456", "1234567", "123456"}, 10),
            (std::vector<std::string>{"123456", "\r\n7", "\r\nN: 123456"}));
  // Once back on one row, edits go back to its start again.
  EXPECT_EQ(Echoes({"1234567", "123456", "12345"}, 10),
            (std::vector<std::string>{"123456\r\n7", "\r\nN: 123456", "\rN: 12345 \rN: 12345"}));
}

// A terminal that shows plain lines, as far as the echo needs one: CR to the start of the row
// the cursor is on, LF to the row below, characters written on, and at the right margin what
// the kind of terminal does there.
enum class Margin {
  kWrapsAtOnce,           // am: the cursor goes to the next row after the last column
  kWrapsWithTheNextCharacter,  // am with a deferred wrap, as xterm and tmux have it
  kStays,                 // no am: every character past the margin lands on the last column
};

class PlainTerminal {
 public:
  PlainTerminal(Margin margin, int columns) : margin_(margin), columns_(columns) {}

  void Feed(std::string_view bytes) {
    for (const char c : bytes) {
      if (c == '\r') {
        column_ = 0;
        wrap_pending_ = false;
      } else if (c == '\n') {
        NewRow();
      } else {
        Put(c);
      }
    }
  }

  // The rows from the first that starts with `start`, in groups that each begin with such a
  // row, as a reader joins them: each row without its trailing blanks.
  std::vector<std::string> GroupsFrom(const std::string& start) const {
    std::vector<std::string> groups;
    for (const std::string& row : rows_) {
      if (row.starts_with(start)) groups.emplace_back();
      if (!groups.empty()) groups.back() += row.substr(0, row.find_last_not_of(' ') + 1);
    }
    return groups;
  }

 private:
  void NewRow() {
    ++row_;
    if (row_ == rows_.size()) rows_.emplace_back(static_cast<std::size_t>(columns_), ' ');
    wrap_pending_ = false;
  }
  void Put(char c) {
    if (wrap_pending_) {
      NewRow();
      column_ = 0;
    }
    rows_[row_][static_cast<std::size_t>(column_)] = c;
    if (column_ + 1 < columns_) {
      ++column_;
    } else if (margin_ == Margin::kWrapsAtOnce) {
      NewRow();
      column_ = 0;
    } else if (margin_ == Margin::kWrapsWithTheNextCharacter) {
      wrap_pending_ = true;
    }
  }

  Margin margin_;
  int columns_;
  std::vector<std::string> rows_{std::string(static_cast<std::size_t>(columns_), ' ')};
  std::size_t row_ = 0;
  int column_ = 0;
  bool wrap_pending_ = false;
};

// The entry reads whole on the terminal after every edit, and what an edit leaves above it
// reads as the entry did before: one row starting with the prompt for each time it was
// written, none written over.
TEST(PlainEcho, AnEntryOfAnyLengthReadsRightAfterEveryEditOnEveryKindOfMargin) {
  constexpr int kColumns = 20;
  const std::string prompt = "Dial:";
  // Typed one by one past two rows, then edited as the line editor shows it: a character
  // taken off the end, one overwritten inside, one inserted, all erased, typed again; and a
  // short entry beside them.
  std::vector<std::string> texts;
  std::string typed;
  for (char c = 'a'; c <= 'z'; ++c) texts.push_back(typed += c);
  for (const std::string text : {"abcdefghijklmnopqrstuvwxy", "abcdefghijklmnopqrstuvwXy",
                                 "abcdefghijklmnopqrstuvw-Xy", "", "1", "12", "2", "12345678901234",
                                 "1234567890123", "123456789012345"}) {
    texts.push_back(text);
  }
  for (const Margin margin :
       {Margin::kWrapsAtOnce, Margin::kWrapsWithTheNextCharacter, Margin::kStays}) {
    PlainTerminal terminal(margin, kColumns);
    terminal.Feed(prompt);
    const ByteSink sink = [&](std::string_view bytes) { terminal.Feed(bytes); };
    PlainEcho echo(sink, prompt, kColumns);
    std::vector<std::string> left_above;
    std::string before;
    for (const std::string& text : texts) {
      echo.Show(text);
      std::vector<std::string> groups = terminal.GroupsFrom(prompt);
      const std::string step =
          "margin " + std::to_string(static_cast<int>(margin)) + ", showing \"" + text + "\"";
      ASSERT_FALSE(groups.empty()) << step;
      EXPECT_EQ(groups.back(), prompt + text) << step;
      groups.pop_back();
      if (groups.size() > left_above.size()) left_above.push_back(prompt + before);
      EXPECT_EQ(groups, left_above) << step;
      before = text;
    }
  }
}

}  // namespace
}  // namespace grixzarn
