#pragma once
// A strict model of a terminal that knows exactly the sequences the presenter may send. It
// throws VtModelError on anything else, and on any step whose result real terminals do not
// agree on: a move relative to a cursor left in the last column or after IL or DL, colours
// used before they were set, an erase in colours on a terminal without bce, CUD across the
// bottom margin, a glyph in the last column with autowrap on where the terminal wraps at
// once (am without xenl); and on what the terminal lacks: colours it does not have (a
// terminal of eight shows bright as bold), a scroll region without csr, any erase, CHA,
// shift, cursor hiding or autowrap change its entry does not list.

#include <gtest/gtest.h>

#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "console/presenter/presenter.h"
#include "console/screen_frame.h"
#include "console/terminal_traits.h"
#include "support/visible_bytes.h"

namespace grixzarn::test_support {

inline constexpr int kDefaultColour = -1;  // the terminal's own default
inline constexpr int kUnknownColour = -2;  // whatever was there before the presenter

struct VtCell {
  char32_t character = U'?';
  int foreground = kUnknownColour;  // ANSI 0..15, or one of the two above
  int background = kUnknownColour;
};

struct VtOptions {
  int columns = 80;
  int rows = 25;
  // What the terminal has and how it behaves, as the presenter is told it.
  TerminalTraits terminal;
};

// The model of a terminal of these traits and this size.
VtOptions OptionsFor(const TerminalTraits& traits, int columns, int rows);

// A terminal's screen as read back: cells row-major, the cursor from 1, 0 where unknown.
struct ScreenReading {
  int columns = 0;
  int rows = 0;
  std::vector<VtCell> cells;
  int cursor_row = 0;
  int cursor_column = 0;
  bool cursor_visible = false;
  const VtCell& At(int row, int column) const {
    return cells[static_cast<std::size_t>((row - 1) * columns + (column - 1))];
  }
};

class VtModelError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

class VtModel {
 public:
  explicit VtModel(VtOptions options);

  void Feed(std::string_view bytes);
  // The terminal took another size: the screen and the cursor unknown, the margins the
  // whole screen, the attributes and modes as they were.
  void Resize(int columns, int rows);

  const VtCell& At(int row, int column) const {
    return cells_[static_cast<std::size_t>((row - 1) * options_.columns + (column - 1))];
  }
  int columns() const { return options_.columns; }
  int rows() const { return options_.rows; }
  // The cursor; its parts are known once set absolutely.
  int cursor_row() const { return row_; }
  int cursor_column() const { return column_; }
  bool cursor_row_known() const { return row_known_; }
  bool cursor_column_known() const { return column_known_; }
  bool cursor_visible() const { return cursor_visible_; }
  bool autowrap() const { return autowrap_; }
  int top_margin() const { return top_; }
  int bottom_margin() const { return bottom_; }
  int dec_cursor_style() const { return dec_cursor_style_; }
  int linux_cursor_size() const { return linux_cursor_size_; }
  ScreenReading Reading() const;

 private:
  VtCell& CellAt(int row, int column) {
    return cells_[static_cast<std::size_t>((row - 1) * options_.columns + (column - 1))];
  }
  [[noreturn]] void Fail(const std::string& what) const;
  // Returns the offset just past the sequence that starts at `at`.
  std::size_t Escape(std::string_view bytes, std::size_t at);
  std::size_t Glyph(std::string_view bytes, std::size_t at);
  void Csi(char private_marker, char intermediate, const std::vector<int>& parameters, char final);
  void Sgr(const std::vector<int>& parameters);
  void PrivateMode(int mode, bool set);
  void Put(char32_t character);
  void LineFeed();
  void ReverseIndex();
  void ScrollRegion(int shift);
  // Rows from the cursor's to the bottom margin move down (IL) or up (DL) by `count`.
  void ShiftLines(int count, bool insert);
  void Erase(int row, int from_column, int to_column);
  void Need(bool capability, const char* what) const;
  VtCell Blank() const;
  void NeedRow(const char* what) const;
  void NeedColumn(const char* what) const;

  VtOptions options_;
  std::vector<VtCell> cells_;
  std::size_t offset_ = 0;  // of the sequence being read, for messages
  int row_ = 1, column_ = 1;
  bool row_known_ = false, column_known_ = false;
  int foreground_ = kUnknownColour, background_ = kUnknownColour;
  bool bold_ = false;
  bool attributes_reset_ = false;
  bool autowrap_ = true;
  bool cursor_visible_ = true;
  int top_ = 1, bottom_ = 0;
  int dec_cursor_style_ = 0;
  int linux_cursor_size_ = 0;
};

// Frames to present: blank ones and text written into them (the program's own screens are
// in program_frames.h).
Frame BlankFrame(int columns = 80, int rows = 25,
                 std::uint8_t attribute = MakeAttribute(kLightGrey, kBlack));
void PutText(Frame& frame, int row, int column, std::string_view text, std::uint8_t attribute);
// The window rows moved up by `shift` (down when negative); rows moved in are blank.
Frame ShiftedFrame(const Frame& frame, int shift);

// What a terminal must show for a frame, told apart from the presenter's own tables.
// UTF-8: the glyph's Unicode character. Code page 437: the byte, or its ASCII stand-in where a
// terminal would act on the byte (C0, DEL, C1). ASCII: the stand-in.
char32_t ExpectedCharacter(Charset charset, std::uint8_t glyph);
// The ANSI colour 0..15 a PC colour must show as.
int ExpectedAnsiColour(int pc_colour);
// What a cell of this attribute must show: its colours, as far as the terminal has them.
struct ExpectedColours {
  int foreground = kDefaultColour;
  int background = kDefaultColour;
};
ExpectedColours ExpectedCellColours(std::uint8_t attribute, ColourDepth depth);

// Whether the screen shows the frame's top-left columns x rows in its colours (a blank in its
// background only), with the cursor in place and visible as the frame says.
testing::AssertionResult ReadingShowsFrame(const ScreenReading& screen, const Frame& frame,
                                             const TerminalTraits& traits, int columns, int rows);
// The same for the model, which also tells the cursor's shape, where the terminal can be told
// one, and that autowrap is off.
testing::AssertionResult ShowsFrame(const VtModel& model, const Frame& frame,
                                      const TerminalTraits& traits, int columns, int rows);

// The kind of terminal in words, for messages; output bytes are spelt out by Visible.
std::string Describe(const TerminalTraits& traits);
// The traits of a kind of terminal.
TerminalTraits TerminalKind(Charset charset, bool back_colour_erase, CursorStyleControl style,
                            ColourDepth colours, bool line_feed_keeps_column,
                            bool scroll_region = true);
// Every combination of character set, bce, cursor shape control, colour depth and line
// feeds, with a scroll region; a few without one; and the sets of erases, shifts and modes
// of real entries (vt100, vt220, tmux, the Linux console, one with every shift).
std::vector<TerminalTraits> AllTerminalKinds();
// Those last sets alone.
std::vector<TerminalTraits> EntryKinds();

// For table tests over every kind of terminal, where one fault fails a case on most of them:
// each group's first failure is reported in full, the rest only counted, so a fault reads as
// a few messages and not as hundreds. Reports when it goes.
class FirstFailures {
 public:
  // The failures are reported at the test's own line, where this is made.
  explicit FirstFailures(const char* file = __builtin_FILE(), int line = __builtin_LINE())
      : file_(file), line_(line) {}
  ~FirstFailures();
  FirstFailures(const FirstFailures&) = delete;
  FirstFailures& operator=(const FirstFailures&) = delete;

  // False (and kept) when `result` failed; `where` says which case, frame and terminal.
  bool Check(const std::string& group, const testing::AssertionResult& result,
             const std::string& where);

 private:
  struct Group {
    std::string first;
    int more = 0;
  };
  const char* file_;
  int line_;
  std::vector<std::pair<std::string, Group>> groups_;
};

// A presenter and the model terminal it draws on, for a session of frames. Output the model
// rejects is a test failure.
class PresenterSession {
 public:
  explicit PresenterSession(TerminalTraits traits, int columns = 80, int rows = 25);

  // Presents the frame and returns the bytes sent for it.
  std::string Show(const Frame& frame);
  // The terminal is resized and shows something else.
  void Resize(int columns, int rows);
  testing::AssertionResult Shows(const Frame& frame) const;
  const VtModel& model() const { return model_; }

 private:
  void Feed(const std::string& bytes);

  TerminalTraits traits_;
  Presenter presenter_;
  VtModel model_;
};

}  // namespace grixzarn::test_support
