/*
 * Plays a strict terminal for the presenter tests and compares what it shows with the frame that
 * was meant. PresenterSession passes the presenter's bytes to VtModel::Feed, which decodes them
 * into cells, colours, modes and a cursor, and throws on output the described terminal lacks or on
 * which real terminals differ. Row and column are tracked as known or unknown separately, so
 * output that relies on an uncertain position fails. ShowsFrame then checks the cells against the
 * colours and characters that the same traits allow. The rest builds frames and the list of
 * terminal kinds, and gathers failures into short reports.
 */
#include "console/presenter/vt_model.h"

#include <algorithm>
#include <cstdlib>

#include "console/code_page_437.h"

namespace grixzarn::test_support {

namespace {

// A parameter that is absent and one that is 0 both mean the default, so "CSI 0;5H" addresses row
// 1, column 5.
int ParameterOr(const std::vector<int>& parameters, std::size_t index, int fallback) {
  if (index >= parameters.size() || parameters[index] == 0) return fallback;
  return parameters[index];
}

}  // namespace

VtModel::VtModel(VtOptions options)
    : options_(options),
      cells_(static_cast<std::size_t>(options.columns * options.rows)),
      bottom_(options.rows) {}

// Blanks the screen and opens the scroll region to its full height.
void VtModel::Resize(int columns, int rows) {
  options_.columns = columns;
  options_.rows = rows;
  cells_.assign(static_cast<std::size_t>(columns * rows), VtCell{});
  // Output after a resize must address the cursor before it writes or moves relatively, or NeedRow
  // and NeedColumn throw.
  row_known_ = column_known_ = false;
  top_ = 1;
  bottom_ = rows;
  // The attributes and the modes stay, as a terminal keeps them across a resize.
}

// Does not return, and callers rely on that to leave a case. The offset counts from the start of
// the bytes given to the current Feed, not from the start of the session.
void VtModel::Fail(const std::string& what) const {
  throw VtModelError("at byte " + std::to_string(offset_) + ": " + what);
}

// Row and column are known separately: a glyph in the last column loses the column alone, and a
// carriage return restores the column alone.
void VtModel::NeedRow(const char* what) const {
  if (!row_known_) Fail(std::string(what) + " with the cursor row unknown");
}

void VtModel::NeedColumn(const char* what) const {
  if (!column_known_) Fail(std::string(what) + " with the cursor column unknown");
}

void VtModel::Need(bool capability, const char* what) const {
  if (!capability) Fail(std::string(what) + " on a terminal whose entry does not have it");
}

// Each branch leaves `at` on the first byte not yet consumed. A sequence or character has to be
// complete within one call, since one cut off at the end fails. What was applied before a failing
// byte stays applied.
void VtModel::Feed(std::string_view bytes) {
  for (std::size_t at = 0; at < bytes.size();) {
    // Kept at the first byte of a sequence, so a failure deep inside it still names where it
    // begins.
    offset_ = at;
    const auto byte = static_cast<unsigned char>(bytes[at]);
    switch (byte) {
      case 0x1B:
        at = Escape(bytes, at);
        break;
      case '\r':
        // A carriage return ends in column 1 from anywhere, so it needs no known column and makes
        // one.
        column_ = 1;
        column_known_ = true;
        ++at;
        break;
      case '\n':
        LineFeed();
        ++at;
        break;
      case '\b':
        NeedColumn("BS");
        // At column 1 the cursor stays; it does not go back to the row above.
        column_ = std::max(1, column_ - 1);
        ++at;
        break;
      default:
        at = Glyph(bytes, at);
        break;
    }
  }
}

// Splits a sequence into marker, parameters, intermediate and final byte, hands them to Csi and
// returns the index after the final byte. ESC M is the one form accepted without a bracket.
std::size_t VtModel::Escape(std::string_view bytes, std::size_t at) {
  if (at + 1 >= bytes.size()) Fail("ESC at the end");
  if (bytes[at + 1] == 'M') {
    ReverseIndex();
    return at + 2;
  }
  if (bytes[at + 1] != '[') Fail("ESC followed by " + Visible(bytes.substr(at + 1, 1)));
  std::size_t next = at + 2;
  char private_marker = 0;
  // Other markers are not taken here; they stop the parameter loop and fail below as a bad final
  // byte.
  if (next < bytes.size() && bytes[next] == '?') private_marker = bytes[next++];
  std::vector<int> parameters;
  bool in_parameter = false;
  for (; next < bytes.size(); ++next) {
    const char ch = bytes[next];
    if (ch >= '0' && ch <= '9') {
      if (!in_parameter) parameters.push_back(0);
      in_parameter = true;
      parameters.back() = parameters.back() * 10 + (ch - '0');
    } else if (ch == ';') {
      // A semicolon with no digits before it stands for an empty parameter, kept as 0: "3;;4"
      // gives {3, 0, 4}. Nothing is added after a trailing one, so "5;" gives {5} and ParameterOr
      // supplies the rest.
      if (!in_parameter) parameters.push_back(0);
      in_parameter = false;
    } else {
      break;
    }
  }
  char intermediate = 0;
  // The space is the only intermediate accepted; the cursor style sequence needs it.
  if (next < bytes.size() && bytes[next] == ' ') intermediate = bytes[next++];
  if (next >= bytes.size()) Fail("unfinished CSI " + Visible(bytes.substr(at)));
  const char final = bytes[next];
  if (final < 0x40 || final > 0x7E) Fail("bad CSI " + Visible(bytes.substr(at, next - at + 1)));
  try {
    Csi(private_marker, intermediate, parameters, final);
  } catch (const VtModelError& error) {
    // Csi does not see the raw bytes, so the whole sequence is added to the message here.
    throw VtModelError(std::string(error.what()) + " in " +
                       Visible(bytes.substr(at, next - at + 1)));
  }
  return next + 1;
}

// Applies one parsed sequence. Private and intermediate forms are settled first, because their
// final bytes mean something else without the marker: 'h', 'l', 'c' and 'q' are refused in the
// plain switch below.
void VtModel::Csi(char private_marker, char intermediate, const std::vector<int>& p, char final) {
  if (private_marker == '?') {
    if (intermediate != 0 || p.size() != 1) Fail("unknown private sequence");
    if (final == 'h' || final == 'l') return PrivateMode(p[0], final == 'h');
    if (final == 'c') {
      // Stored as sent; ShowsFrame compares it with the size the cursor shape calls for.
      linux_cursor_size_ = p[0];
      return;
    }
    Fail("unknown private sequence");
  }
  if (intermediate == ' ') {
    if (final != 'q' || p.size() > 1) Fail("unknown sequence with an intermediate");
    dec_cursor_style_ = ParameterOr(p, 0, 0);
    return;
  }
  if (intermediate != 0) Fail("unknown intermediate");
  // Default for the row, column or count of most cases below, where 0 also means 1.
  const int n = ParameterOr(p, 0, 1);
  switch (final) {
    case 'H':  // CUP
      if (p.size() > 2) Fail("CUP with more than two parameters");
      // Positions beyond the screen stop at its edge, and the margins play no part. This is the
      // way to make both coordinates known at once.
      row_ = std::min(n, options_.rows);
      column_ = std::min(ParameterOr(p, 1, 1), options_.columns);
      row_known_ = column_known_ = true;
      return;
    case 'G':  // CHA
      Need(options_.terminal.column_address, "CHA");
      column_ = std::min(n, options_.columns);
      // The row keeps its state, known or not.
      column_known_ = true;
      return;
    case 'C':  // CUF
      NeedColumn("CUF");
      column_ = std::min(column_ + n, options_.columns);
      return;
    case 'D':  // CUB
      NeedColumn("CUB");
      column_ = std::max(column_ - n, 1);
      return;
    case 'A':  // CUU
      NeedRow("CUU");
      // Terminals stop at the margin, which would leave the cursor short of the row meant. With a
      // region from row 5, going up 2 from row 6 would reach 4 and fails. From within a region
      // that starts at row 1, leaving the screen fails in the same way; the clamp below serves
      // rows above the region.
      if (row_ >= top_ && row_ - n < top_) Fail("CUU across the top margin");
      row_ = std::max(row_ - n, 1);
      return;
    case 'B':  // CUD
      NeedRow("CUD");
      // Mirrors CUU: from within or above the region the bottom margin may not be crossed, while a
      // cursor already below it stops at the last row.
      if (row_ <= bottom_ && row_ + n > bottom_) Fail("CUD across the bottom margin");
      row_ = std::min(row_ + n, options_.rows);
      return;
    case 'K':  // EL
      Need(options_.terminal.erase_line, "EL");
      if (!p.empty() && p[0] != 0) Fail("EL other than to the line end");
      NeedRow("EL");
      NeedColumn("EL");
      Erase(row_, column_, options_.columns);
      return;
    case 'X':  // ECH
      Need(options_.terminal.erase_characters, "ECH");
      NeedRow("ECH");
      NeedColumn("ECH");
      // Clipped at the line end: 10 characters from column 78 of 80 would reach 87, so 78 to 80
      // are erased. The cursor does not move.
      Erase(row_, column_, std::min(options_.columns, column_ + n - 1));
      return;
    case 'J':  // ED
      Need(options_.terminal.erase_display, "ED");
      if (p.size() > 1 || (!p.empty() && p[0] != 0 && p[0] != 2)) Fail("ED other than 0 or 2");
      // The whole display is erased whatever the margins are, so the cursor position need not be
      // known, and it is left as it was.
      if (!p.empty() && p[0] == 2) {
        for (int row = 1; row <= options_.rows; ++row) Erase(row, 1, options_.columns);
        return;
      }
      NeedRow("ED 0");
      NeedColumn("ED 0");
      // From the cursor to the line end first, then the full rows below it.
      Erase(row_, column_, options_.columns);
      for (int row = row_ + 1; row <= options_.rows; ++row) Erase(row, 1, options_.columns);
      return;
    case 'S':  // SU
    case 'T':  // SD
      Need(final == 'S' ? options_.terminal.scroll_up : options_.terminal.scroll_down, final == 'S' ? "SU" : "SD");
      // A shift by the whole region height is still allowed and leaves only blanks. The cursor is
      // not consulted, as SU and SD act on the region alone.
      if (n > bottom_ - top_ + 1) Fail("a shift beyond the region");
      ScrollRegion(final == 'S' ? n : -n);
      return;
    case 'L':  // IL
    case 'M':  // DL
      Need(final == 'L' ? options_.terminal.insert_lines : options_.terminal.delete_lines, final == 'L' ? "IL" : "DL");
      return ShiftLines(n, final == 'L');
    case 'r': {  // DECSTBM
      if (!options_.terminal.scroll_region) Fail("DECSTBM on a terminal without a scroll region");
      const int top = ParameterOr(p, 0, 1);
      // Without parameters the region becomes the full screen. It needs at least two rows, as top
      // must lie above bottom.
      const int bottom = ParameterOr(p, 1, options_.rows);
      if (p.size() > 2 || top >= bottom || bottom > options_.rows) Fail("bad DECSTBM");
      top_ = top;
      bottom_ = bottom;
      // Homed, to the screen's or the region's origin depending on DECOM: the same row only
      // for a region from the top.
      row_ = column_ = 1;
      row_known_ = column_known_ = top == 1;
      return;
    }
    case 'm':
      return Sgr(p);
    default:
      Fail("unknown CSI final");
  }
}

// Applies the parameters from left to right and accepts only those the terminal's colour depth
// has: without colours, nothing but the reset.
void VtModel::Sgr(const std::vector<int>& parameters) {
  // An empty list is a reset, the same as a single 0.
  const std::vector<int> values = parameters.empty() ? std::vector<int>{0} : parameters;
  const bool eight = options_.terminal.colours == ColourDepth::kEight;
  const bool colours = options_.terminal.colours != ColourDepth::kNone;
  for (const int value : values) {
    if (value == 0) {
      foreground_ = background_ = kDefaultColour;
      bold_ = false;
      // Put refuses glyphs until this has happened once, since the colours a terminal starts with
      // are not the presenter's to assume.
      attributes_reset_ = true;
    } else if (eight && (value == 1 || value == 22)) {
      // Only with eight colours is bold accepted, as the way to a bright foreground; with sixteen
      // the values 90 to 97 do that.
      bold_ = value == 1;
    } else if (colours && value >= 30 && value <= 37) {
      foreground_ = value - 30;
    } else if (colours && !eight && value >= 90 && value <= 97) {
      // The bright half is 8 to 15, so 93 becomes 11.
      foreground_ = value - 90 + 8;
    } else if (colours && value >= 40 && value <= 47) {
      background_ = value - 40;
    } else if (colours && !eight && value >= 100 && value <= 107) {
      background_ = value - 100 + 8;
    } else {
      Fail("SGR parameter " + std::to_string(value) + " on this terminal");
    }
  }
}

void VtModel::PrivateMode(int mode, bool set) {
  if (mode == 7) {
    // Changing the mode is an error on terminals whose traits leave autowrap alone, whichever way
    // it is switched.
    if (!options_.terminal.autowrap_off) Fail("DECAWM on a terminal that needs autowrap left alone");
    autowrap_ = set;
  } else if (mode == 25) {
    Need(options_.terminal.cursor_hiding, "DECTCEM");
    cursor_visible_ = set;
  } else {
    Fail("private mode " + std::to_string(mode));
  }
}

// Decodes one character in the terminal's charset, puts it at the cursor and returns the index
// after it. Control bytes that Feed does not handle fail here.
std::size_t VtModel::Glyph(std::string_view bytes, std::size_t at) {
  const auto byte = static_cast<unsigned char>(bytes[at]);
  if (byte < 0x20 || byte == 0x7F) Fail("control byte " + Visible(bytes.substr(at, 1)));
  switch (options_.terminal.charset) {
    case Charset::kAscii:
      if (byte >= 0x80) Fail("byte above ASCII " + Visible(bytes.substr(at, 1)));
      Put(byte);
      return at + 1;
    case Charset::kCp437:
      if (byte >= 0x80 && byte < 0xA0) Fail("C1 control byte " + Visible(bytes.substr(at, 1)));
      Put(Cp437ToUnicode(byte));
      return at + 1;
    case Charset::kUtf8:
      break;
  }
  if (byte < 0x80) {
    Put(byte);
    return at + 1;
  }
  // The lead byte gives the length. Continuation bytes and 0xC0 or 0xC1, which could only start
  // overlong forms, give 0. Lead bytes above 0xF4 would pass U+10FFFF.
  const int length = byte >= 0xF0 ? 4 : byte >= 0xE0 ? 3 : byte >= 0xC2 ? 2 : 0;
  if (length == 0 || byte > 0xF4 || at + static_cast<std::size_t>(length) > bytes.size()) {
    Fail("bad UTF-8 " + Visible(bytes.substr(at, 1)));
  }
  // The mask keeps the payload bits of the lead byte. For E2 94 80 the length is 3 and the mask
  // 0x0F, so 2 becomes 0x94 and then 0x2500.
  char32_t character = byte & (0x7F >> length);
  for (int i = 1; i < length; ++i) {
    const auto continuation = static_cast<unsigned char>(bytes[at + static_cast<std::size_t>(i)]);
    if ((continuation & 0xC0) != 0x80) Fail("bad UTF-8 continuation");
    character = (character << 6) | (continuation & 0x3Fu);
  }
  // Two bytes such as C2 80 decode into the C1 range, which a terminal may obey just like the
  // single byte.
  if (character < 0xA0) Fail("C1 control as UTF-8");
  Put(character);
  return at + static_cast<std::size_t>(length);
}

void VtModel::Put(char32_t character) {
  NeedRow("glyph");
  NeedColumn("glyph");
  // A session may start with colours left on by whatever ran before, so a glyph drawn before a
  // reset would have uncertain colours.
  if (!attributes_reset_) Fail("glyph before the attributes were reset");
  // A terminal of eight colours shows bold text in the bright half.
  const int foreground = bold_ && foreground_ >= 0 ? foreground_ + 8 : foreground_;
  CellAt(row_, column_) = {character, foreground, background_};
  // In the last column terminals differ: autowrap off keeps the cursor there, autowrap on
  // leaves a wrap pending that some moves clear and others do not; without xenl it wraps at
  // once, scrolling the screen from its bottom right cell.
  if (column_ == options_.columns && autowrap_ && options_.terminal.autowrap_off) {
    Fail("a glyph in the last column with autowrap on, where it wraps at once");
  }
  if (column_ == options_.columns) {
    // The next glyph or relative column move then fails until CR, CUP or CHA sets the column
    // again; the row remains known.
    column_known_ = false;
  } else {
    ++column_;
  }
}

// Scrolls only on the bottom margin. Below the region the cursor goes down to the last row and
// stays there. From column 1 the column stays known, as both kinds of terminal end up in it.
void VtModel::LineFeed() {
  NeedRow("LF");
  if (row_ == bottom_) {
    ScrollRegion(1);
  } else if (row_ < options_.rows) {
    ++row_;
  }
  // With ONLCR the line feed also returns the carriage.
  if (column_ != 1 && !options_.terminal.line_feed_keeps_column) column_known_ = false;
}

// Mirrors LineFeed: on the top margin the region moves down, and above the region the cursor stops
// at row 1.
void VtModel::ReverseIndex() {
  NeedRow("RI");
  if (row_ == top_) {
    ScrollRegion(-1);
  } else if (row_ > 1) {
    --row_;
  }
}

// Moves the rows between the margins, up for a positive shift and down for a negative one, without
// touching the cursor. For rows 5 to 24 of 80 columns the cells run from index 320 up to, but not
// including, 1920.
void VtModel::ScrollRegion(int shift) {
  const auto begin = cells_.begin() + (top_ - 1) * options_.columns;
  const auto end = cells_.begin() + bottom_ * options_.columns;
  const auto width = options_.columns;
  for (int step = 0; step < std::abs(shift); ++step) {
    if (shift > 0) {
      // The copy direction matters because the ranges overlap: moving up copies from the front,
      // moving down from the back, so no row is overwritten before it was read.
      std::move(begin + width, end, begin);
      std::fill(end - width, end, Blank());
    } else {
      std::move_backward(begin, end - width, end);
      std::fill(begin, begin + width, Blank());
    }
  }
}

// IL and DL shift only from the cursor row to the bottom margin. The top margin is set to the
// cursor row for that time, so ScrollRegion does the work.
void VtModel::ShiftLines(int count, bool insert) {
  NeedRow(insert ? "IL" : "DL");
  if (row_ < top_ || row_ > bottom_) Fail("IL or DL outside the scroll region");
  const int saved_top = top_;
  top_ = row_;  // rows above the cursor stay
  // Larger counts are cut to the rows there are: from row 20 with the bottom at 24, a count of 10
  // shifts 5 times. Nothing in the loop throws, so the top margin is restored.
  for (int i = 0; i < std::min(count, bottom_ - row_ + 1); ++i) ScrollRegion(insert ? -1 : 1);
  top_ = saved_top;
  column_known_ = false;  // some return the carriage, some do not
}

// Blanks an inclusive range of columns in one row and leaves the cursor alone. It serves EL, ECH
// and ED, but not the rows a shift brings in.
void VtModel::Erase(int row, int from_column, int to_column) {
  // Without bce an erase blanks in the terminal's own colours, which are the wanted ones
  // only where the terminal shows no colour at all (and whatever was left on is reset).
  if (!options_.terminal.back_colour_erase &&
      (options_.terminal.colours != ColourDepth::kNone || foreground_ != kDefaultColour)) {
    Fail("erase in colours on a terminal without bce (it would blank in the default colours)");
  }
  for (int column = from_column; column <= to_column; ++column) CellAt(row, column) = Blank();
}

// Rows brought in by a shift on a terminal without bce get the default colours, and no error is
// raised for it. CheckReading compares the background of blanks too, so the presenter has to paint
// them where colours matter.
VtCell VtModel::Blank() const {
  if (!options_.terminal.back_colour_erase) return {U' ', kDefaultColour, kDefaultColour};
  return {U' ', foreground_, background_};
}

Frame BlankFrame(int columns, int rows, std::uint8_t attribute) {
  Frame frame;
  frame.columns = columns;
  frame.rows = rows;
  frame.cells.assign(static_cast<std::size_t>(columns * rows), Cell{0x20, attribute});
  return frame;
}

// Cuts the text off at the right edge and leaves the cursor alone. The row and the starting column
// must lie within the frame. Each byte becomes one glyph, as a code page 437 value and not as
// UTF-8.
void PutText(Frame& frame, int row, int column, std::string_view text, std::uint8_t attribute) {
  for (const char ch : text) {
    if (column > frame.columns) break;
    frame.At(row, column++) = {static_cast<std::uint8_t>(ch), attribute};
  }
}

// The window rows moved up by `shift` (down when negative); rows moved in are blank.
Frame ShiftedFrame(const Frame& frame, int shift) {
  // Starting from a copy keeps the last row, which lies outside the window, and the cursor.
  Frame moved = frame;
  const int window = frame.rows - 1;
  for (int row = 1; row <= window; ++row) {
    for (int column = 1; column <= frame.columns; ++column) {
      const int from = row + shift;
      // With a shift of 4, row 1 takes row 5, row 20 takes row 24, and rows 21 to 24 become blank.
      moved.At(row, column) = from >= 1 && from <= window ? frame.At(from, column) : Cell{};
    }
  }
  return moved;
}

char32_t ExpectedCharacter(Charset charset, std::uint8_t glyph) {
  // The same ranges that VtModel::Glyph refuses on a code page 437 terminal. An ASCII replacement
  // is expected there, though the code page has a picture for them.
  const bool acted_on = glyph < 0x20 || (glyph >= 0x7F && glyph < 0xA0);
  switch (charset) {
    case Charset::kUtf8:
      return Cp437ToUnicode(glyph);
    case Charset::kCp437:
      return acted_on ? static_cast<char32_t>(Cp437ToAscii(glyph)) : Cp437ToUnicode(glyph);
    case Charset::kAscii:
      return static_cast<char32_t>(Cp437ToAscii(glyph));
  }
  return U'?';
}

// Swaps the red and blue bits and keeps green and bright: PC 12, bright red, becomes 9. The mask
// keeps the index inside the table.
int ExpectedAnsiColour(int pc_colour) {
  // PC: blue 1, green 2, red 4, bright 8. ANSI: red 1, green 2, blue 4, bright 8.
  static constexpr int kAnsi[16] = {0, 4, 2, 6, 1, 5, 3, 7, 8, 12, 10, 14, 9, 13, 11, 15};
  return kAnsi[pc_colour & 15];
}

// The colours a cell should end up with, given what the terminal can show.
ExpectedColours ExpectedCellColours(std::uint8_t attribute, ColourDepth depth) {
  switch (depth) {
    case ColourDepth::kNone:
      return {};  // whatever the terminal's own are: nothing else was ever asked for
    case ColourDepth::kEight:  // no bright background to show
      return {ExpectedAnsiColour(ForegroundOf(attribute)),
              ExpectedAnsiColour(BackgroundOf(attribute) & 7)};
    case ColourDepth::kSixteen:
      break;
  }
  return {ExpectedAnsiColour(ForegroundOf(attribute)), ExpectedAnsiColour(BackgroundOf(attribute))};
}

VtOptions OptionsFor(const TerminalTraits& traits, int columns, int rows) {
  return {columns, rows, traits};
}

namespace {

// Counts all the faults but keeps the text of the first eight, so a screen that is wrong
// throughout still gives a readable message.
class FaultList {
 public:
  void Add(const std::string& text) {
    if (++count_ <= kShown) text_ += "\n  " + text;
  }
  testing::AssertionResult Result() const {
    if (count_ == 0) return testing::AssertionSuccess();
    return testing::AssertionFailure() << count_ << " faults:" << text_;
  }

 private:
  static constexpr int kShown = 8;
  int count_ = 0;
  std::string text_;
};

std::string Position(int row, int column) {
  return std::to_string(row) + "," + std::to_string(column);
}

std::string CellText(char32_t character, int foreground, int background) {
  return "U+" + std::to_string(static_cast<unsigned>(character)) + " fg " +
         std::to_string(foreground) + " bg " + std::to_string(background);
}

}  // namespace

// An unknown coordinate is reported as 0. Wanted positions are clamped to at least 1, so a cursor
// that has to be seen but stands in an unknown place is a fault.
ScreenReading VtModel::Reading() const {
  return {
      options_.columns, options_.rows, cells_, row_known_ ? row_ : 0, column_known_ ? column_ : 0,
      cursor_visible_};
}

namespace {

// The faults of the reading against the frame, added to `faults`.
void CheckReading(const ScreenReading& screen, const Frame& frame, const TerminalTraits& traits,
                  int columns, int rows, FaultList& faults) {
  // The bounds are the caller's, so both the frame and the reading need at least this many rows
  // and columns.
  for (int row = 1; row <= rows; ++row) {
    for (int column = 1; column <= columns; ++column) {
      const Cell& want = frame.At(row, column);
      const VtCell& got = screen.At(row, column);
      const char32_t character = ExpectedCharacter(traits.charset, want.glyph);
      const auto [foreground, background] = ExpectedCellColours(want.attribute, traits.colours);
      // A blank shows no foreground, so a difference there is accepted; its background always
      // counts.
      if (got.character != character || got.background != background ||
          (character != U' ' && got.foreground != foreground)) {
        faults.Add("cell " + Position(row, column) + ": want " +
                   CellText(character, foreground, background) + ", got " +
                   CellText(got.character, got.foreground, got.background));
      }
    }
  }
  // A frame's cursor may stand one past the last column; column 81 of 80 is expected at 80, where
  // a terminal can show it.
  const int cursor_row = std::clamp(frame.cursor_row, 1, rows);
  const int cursor_column = std::clamp(frame.cursor_column, 1, columns);
  // Where a hidden cursor stands is nobody's business until it shows again; one the
  // terminal cannot hide stands where the model has it.
  const bool shown = frame.cursor_visible || !traits.cursor_hiding;
  if (shown && (screen.cursor_row != cursor_row || screen.cursor_column != cursor_column)) {
    faults.Add("cursor at " + Position(screen.cursor_row, screen.cursor_column) + ", want " +
               Position(cursor_row, cursor_column));
  }
  // A terminal without cursor hiding must show its cursor even when the frame hides it.
  if (screen.cursor_visible != shown) faults.Add("cursor visibility");
}

}  // namespace

// Judges only what can be seen on the screen; ShowsFrame also checks the cursor style and
// autowrap, which a reading does not hold.
testing::AssertionResult ReadingShowsFrame(const ScreenReading& screen, const Frame& frame,
                                             const TerminalTraits& traits, int columns, int rows) {
  FaultList faults;
  CheckReading(screen, frame, traits, columns, rows, faults);
  return faults.Result();
}

testing::AssertionResult ShowsFrame(const VtModel& model, const Frame& frame,
                                      const TerminalTraits& traits, int columns, int rows) {
  FaultList faults;
  CheckReading(model.Reading(), frame, traits, columns, rows, faults);
  // The shape matters only while the cursor shows, so it may be out of date behind a hidden one.
  if (frame.cursor_visible) {
    const bool block = frame.cursor_shape == CursorShape::kBlock;
    if (traits.cursor_style == CursorStyleControl::kDecscusr &&
        model.dec_cursor_style() != (block ? 1 : 3)) {
      faults.Add("DECSCUSR style " + std::to_string(model.dec_cursor_style()));
    }
    if (traits.cursor_style == CursorStyleControl::kLinuxConsole &&
        model.linux_cursor_size() != (block ? 4 : 2)) {
      faults.Add("Linux cursor size " + std::to_string(model.linux_cursor_size()));
    }
  }
  // The wanted mode is the opposite of the trait: where autowrap has to be off it must be off, and
  // elsewhere it must still be on.
  if (model.autowrap() == traits.autowrap_off) {
    faults.Add(traits.autowrap_off ? "autowrap on" : "autowrap changed");
  }
  return faults.Result();
}

// The tables are indexed by the enumerators' values, so their order has to follow the enums.
// Charset, bce, cursor style and colours are always named; the other traits only where they depart
// from the usual.
std::string Describe(const TerminalTraits& traits) {
  static constexpr const char* kCharsets[] = {"utf-8", "cp437", "ascii"};
  static constexpr const char* kStyles[] = {"no shape", "DECSCUSR", "linux"};
  static constexpr const char* kDepths[] = {"no colours", "8 colours", "16 colours"};
  return std::string(kCharsets[static_cast<int>(traits.charset)]) +
         (traits.back_colour_erase ? ", bce, " : ", no bce, ") +
         kStyles[static_cast<int>(traits.cursor_style)] + ", " +
         kDepths[static_cast<int>(traits.colours)] +
         (traits.scroll_region ? "" : ", no scroll region") +
         (traits.line_feed_keeps_column ? ", LF keeps the column" : "") +
         (traits.erase_line ? "" : ", no EL") + (traits.erase_display ? "" : ", no ED") +
         (traits.erase_characters ? "" : ", no ECH") + (traits.column_address ? "" : ", no CHA") +
         (traits.cursor_hiding ? "" : ", no DECTCEM") +
         (traits.autowrap_off ? "" : ", autowrap left on") + (traits.scroll_up ? ", SU" : "") +
         (traits.scroll_down ? ", SD" : "") + (traits.insert_lines ? ", IL" : "") +
         (traits.delete_lines ? ", DL" : "");
}

// Capabilities without a parameter keep the defaults of TerminalTraits; EntryKinds overwrites them
// afterwards.
TerminalTraits TerminalKind(Charset charset, bool back_colour_erase, CursorStyleControl style,
                            ColourDepth colours, bool line_feed_keeps_column, bool scroll_region) {
  TerminalTraits traits;
  traits.charset = charset;
  traits.back_colour_erase = back_colour_erase;
  traits.cursor_style = style;
  traits.colours = colours;
  traits.line_feed_keeps_column = line_feed_keeps_column;
  traits.scroll_region = scroll_region;
  return traits;
}

// All combinations of charset, bce, cursor style, colours and line feed make 3 * 2 * 3 * 3 * 2 =
// 108 kinds. Four without a scroll region and the eight of EntryKinds bring it to 120, so a test
// looping over them should stay cheap per kind.
std::vector<TerminalTraits> AllTerminalKinds() {
  std::vector<TerminalTraits> all;
  for (const Charset charset : {Charset::kUtf8, Charset::kCp437, Charset::kAscii}) {
    for (const bool bce : {false, true}) {
      for (const CursorStyleControl style :
           {CursorStyleControl::kNone, CursorStyleControl::kDecscusr,
            CursorStyleControl::kLinuxConsole}) {
        for (const ColourDepth colours :
             {ColourDepth::kSixteen, ColourDepth::kEight, ColourDepth::kNone}) {
          for (const bool line_feed_keeps_column : {false, true}) {
            all.push_back(TerminalKind(charset, bce, style, colours, line_feed_keeps_column));
          }
        }
      }
    }
  }
  for (const bool bce : {false, true}) {
    for (const bool line_feed_keeps_column : {false, true}) {
      all.push_back(TerminalKind(Charset::kUtf8, bce, CursorStyleControl::kNone,
                                 ColourDepth::kEight, line_feed_keeps_column, false));
    }
  }
  for (const TerminalTraits& entry : EntryKinds()) all.push_back(entry);
  return all;
}

std::vector<TerminalTraits> EntryKinds() {
  // The rows below fill these by position, so a new capability has to go into the same place in
  // each of them.
  struct Capabilities {
    bool erase_line, erase_display, erase_characters, column_address, cursor_hiding,
        autowrap_off, scroll_up, scroll_down, insert_lines, delete_lines;
  };
  const auto kind = [](TerminalTraits traits, Capabilities c) {
    traits.erase_line = c.erase_line;
    traits.erase_display = c.erase_display;
    traits.erase_characters = c.erase_characters;
    traits.column_address = c.column_address;
    traits.cursor_hiding = c.cursor_hiding;
    traits.autowrap_off = c.autowrap_off;
    traits.scroll_up = c.scroll_up;
    traits.scroll_down = c.scroll_down;
    traits.insert_lines = c.insert_lines;
    traits.delete_lines = c.delete_lines;
    return traits;
  };
  constexpr auto kUtf8 = Charset::kUtf8;
  constexpr auto kNoShape = CursorStyleControl::kNone;
  return {
      // vt100: no colours, no bce, no civis, no ech, no hpa, no shifts; wraps with xenl.
      kind(TerminalKind(kUtf8, false, kNoShape, ColourDepth::kNone, true),
           {true, true, false, false, false, false, false, false, false, false}),
      kind(TerminalKind(Charset::kAscii, false, kNoShape, ColourDepth::kNone, false),
           {true, true, false, false, false, false, false, false, false, false}),
      // vt220: the same with civis, ech, il and dl.
      kind(TerminalKind(kUtf8, false, kNoShape, ColourDepth::kNone, true),
           {true, true, true, false, true, false, false, false, true, true}),
      // tmux: sixteen colours without bce or ech; every shift.
      kind(TerminalKind(kUtf8, false, CursorStyleControl::kDecscusr, ColourDepth::kSixteen, true),
           {true, true, false, true, true, false, true, true, true, true}),
      // The Linux console: eight colours with bce; il and dl, no SU or SD.
      kind(TerminalKind(kUtf8, true, CursorStyleControl::kLinuxConsole, ColourDepth::kEight, true),
           {true, true, true, true, true, false, false, false, true, true}),
      // xterm with every shift, and the same with SU and SD alone.
      kind(TerminalKind(kUtf8, true, kNoShape, ColourDepth::kSixteen, false),
           {true, true, true, true, true, false, true, true, true, true}),
      kind(TerminalKind(kUtf8, true, kNoShape, ColourDepth::kSixteen, true),
           {true, true, true, true, true, false, true, true, false, false}),
      // am without xenl and no scroll region (ansi): autowrap off, shifts of no use.
      kind(TerminalKind(kUtf8, false, kNoShape, ColourDepth::kEight, false, false),
           {true, true, true, true, false, true, true, true, true, true}),
  };
}

// The entering bytes go to the model before any frame does, so the resets and modes they set are
// in force at the first Show.
PresenterSession::PresenterSession(TerminalTraits traits, int columns, int rows)
    : traits_(traits),
      presenter_(traits),
      model_(OptionsFor(traits, columns, rows)) {
  Feed(presenter_.EnterSession(columns, rows));
}

// Returns the bytes so that tests can count them. The model has already taken them in, so Shows
// may be asked straight away.
std::string PresenterSession::Show(const Frame& frame) {
  std::string out;
  presenter_.Present(frame, out);
  Feed(out);
  return out;
}

// Both sides have to change together: the presenter drops what it believed to be on the screen,
// and the model its cells and cursor. Nothing is painted until the next Show.
void PresenterSession::Resize(int columns, int rows) {
  presenter_.Invalidate(columns, rows);
  model_.Resize(columns, rows);
}

// Reports once per group when the object goes out of scope, so it has to live inside the test
// whose failures it collects.
FirstFailures::~FirstFailures() {
  for (const auto& [group, failures] : groups_) {
    ADD_FAILURE_AT(file_, line_) << group << ": " << failures.first
                  << (failures.more > 0 ? "\n  and " + std::to_string(failures.more) +
                                              " more failures of this case"
                                        : std::string());
  }
}

// Keeps the position and message of a group's first failure and only counts the later ones: five
// failures give one message and "4 more". The result lets a caller stop a loop early.
bool FirstFailures::Check(const std::string& group, const testing::AssertionResult& result,
                          const std::string& where) {
  if (result) return true;
  const auto found = std::find_if(groups_.begin(), groups_.end(),
                                  [&](const auto& entry) { return entry.first == group; });
  if (found != groups_.end()) {
    ++found->second.more;
  } else {
    groups_.push_back({group, {where + ": " + result.message(), 0}});
  }
  return false;
}

// Cuts the frame down to the part a terminal of the model's size shows, so frames larger than the
// terminal can be checked as well.
testing::AssertionResult PresenterSession::Shows(const Frame& frame) const {
  Frame shown;
  CopyViewport(frame, ViewportOf(frame, model_.columns(), model_.rows()), shown);
  return ShowsFrame(model_, shown, traits_, shown.columns, shown.rows);
}

// Turns a refused sequence into a test failure and lets the test go on. The bytes after it are not
// applied, so a later Shows may fail as a consequence.
void PresenterSession::Feed(const std::string& bytes) {
  try {
    model_.Feed(bytes);
  } catch (const VtModelError& error) {
    ADD_FAILURE() << Describe(traits_) << ": " << error.what() << "\n  in " << Visible(bytes);
  }
}

}  // namespace grixzarn::test_support
