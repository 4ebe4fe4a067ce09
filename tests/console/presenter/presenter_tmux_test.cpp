// The presenter's output shown by a real terminal emulator, tmux, and read back cell by cell,
// so that the model terminal of the other tests is not its own judge.

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "console/presenter/presenter.h"
#include "console/presenter/program_frames.h"
#include "console/presenter/vt_model.h"

namespace grixzarn {
namespace {

using test_support::ScreenReading;
using test_support::VtCell;

struct CommandResult {
  int status = -1;
  std::string output;
};

CommandResult Run(const std::string& command) {
  CommandResult result;
  FILE* pipe = popen(command.c_str(), "r");
  if (pipe == nullptr) return result;
  char buffer[4096];
  for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;)
    result.output.append(buffer, n);
  result.status = pclose(pipe);
  return result;
}

bool TmuxInstalled() { return Run("command -v tmux >/dev/null 2>&1").status == 0; }

// Reads what `tmux capture-pane -e` prints: lines of UTF-8 text with SGR sequences, the
// colours carrying over from line to line, blanks in the default colours left out at the
// ends of lines.
class CaptureReader {
 public:
  CaptureReader(int columns, int rows) : screen_{columns, rows, {}, 0, 0, false} {
    screen_.cells.assign(static_cast<std::size_t>(columns * rows), VtCell{U' ', -1, -1});
  }

  std::optional<std::string> Read(const std::string& text) {
    int row = 1;
    int column = 1;
    for (std::size_t at = 0; at < text.size();) {
      const auto byte = static_cast<unsigned char>(text[at]);
      if (byte == '\n') {
        ++row;
        column = 1;
        ++at;
      } else if (byte == 0x1B) {
        const std::size_t end = text.find('m', at);
        if (end == std::string::npos || text[at + 1] != '[')
          return "unknown sequence at " + std::to_string(at);
        if (auto fault = Sgr(text.substr(at + 2, end - at - 2))) return fault;
        at = end + 1;
      } else {
        const int length = byte < 0x80 ? 1 : byte < 0xE0 ? 2 : byte < 0xF0 ? 3 : 4;
        char32_t character = length == 1 ? byte : byte & (0x7Fu >> length);
        for (int i = 1; i < length; ++i) {
          character = (character << 6) |
                      (static_cast<unsigned char>(text[at + static_cast<std::size_t>(i)]) & 0x3Fu);
        }
        at += static_cast<std::size_t>(length);
        if (row > screen_.rows || column > screen_.columns) return "text beyond the screen";
        // Read as a terminal of eight colours shows it: bold text in the bright half.
        const int foreground = bold_ && foreground_ >= 0 && foreground_ < 8 ? foreground_ + 8
                                                                             : foreground_;
        screen_.cells[static_cast<std::size_t>((row - 1) * screen_.columns + column - 1)] = {
            character, foreground, background_};
        ++column;
      }
    }
    return std::nullopt;
  }
  ScreenReading& screen() { return screen_; }

 private:
  std::optional<std::string> Sgr(const std::string& parameters) {
    std::vector<int> values;
    std::size_t at = 0;
    do {
      const std::size_t end = parameters.find(';', at);
      const std::string part =
          parameters.substr(at, end == std::string::npos ? std::string::npos : end - at);
      values.push_back(part.empty() ? 0 : std::atoi(part.c_str()));
      at = end == std::string::npos ? end : end + 1;
    } while (at != std::string::npos);
    for (std::size_t i = 0; i < values.size(); ++i) {
      const int v = values[i];
      if (v == 0) {
        foreground_ = background_ = -1;
        bold_ = false;
      } else if (v == 1 || v == 22) {
        bold_ = v == 1;
      } else if (v >= 30 && v <= 37) {
        foreground_ = v - 30;
      } else if (v >= 90 && v <= 97) {
        foreground_ = v - 90 + 8;
      } else if (v >= 40 && v <= 47) {
        background_ = v - 40;
      } else if (v >= 100 && v <= 107) {
        background_ = v - 100 + 8;
      } else if (v == 39) {
        foreground_ = -1;
      } else if (v == 49) {
        background_ = -1;
      } else if ((v == 38 || v == 48) && i + 2 < values.size() && values[i + 1] == 5) {
        (v == 38 ? foreground_ : background_) = values[i + 2];
        i += 2;
      } else {
        return "SGR parameter " + std::to_string(v);
      }
    }
    return std::nullopt;
  }

  ScreenReading screen_;
  int foreground_ = -1;
  int background_ = -1;
  bool bold_ = false;
};

// A folder of its own for one tmux run: the server's socket (which tmux leaves behind when the
// server is killed) and the bytes to show. Removed with everything in it.
class RunFolder {
 public:
  RunFolder() {
    char path[] = "/tmp/grixzarn-tmux-XXXXXX";
    if (mkdtemp(path) != nullptr) path_ = path;
  }
  ~RunFolder() {
    if (!path_.empty()) std::filesystem::remove_all(path_);
  }
  RunFolder(const RunFolder&) = delete;
  RunFolder& operator=(const RunFolder&) = delete;

  bool made() const { return !path_.empty(); }
  std::string Path(const std::string& name) const { return path_ + "/" + name; }
  // Writes a file in the folder; its path, or "" when it could not be written.
  std::string Write(const std::string& name, const std::string& bytes) const {
    std::ofstream file(Path(name), std::ios::binary);
    file << bytes;
    return file.good() ? Path(name) : std::string();
  }

 private:
  std::string path_;
};

// Shows the bytes in a fresh tmux pane and reads the frame's columns x rows back. The pane is
// one column wider than the frame: capture-pane leaves out the blanks at the end of a line,
// background and all, so once the cursor is read a marker goes into that extra column.
// With `raw_output` the pane's tty passes line feeds as they are; without, it turns them
// into CR LF (ONLCR), as a terminal left in its usual mode does.
testing::AssertionResult ReadInTmux(const std::string& bytes, int columns, int rows,
                                      bool raw_output, ScreenReading& reading) {
  const RunFolder folder;
  if (!folder.made()) return testing::AssertionFailure() << "no temporary folder";
  std::string markers = "\x1b[0m";
  for (int row = 1; row <= rows; ++row) {
    markers += "\x1b[" + std::to_string(row) + ";" + std::to_string(columns + 1) + "H|";
  }
  const std::string shown_file = folder.Write("shown", bytes);
  const std::string marker_file = folder.Write("markers", markers);
  if (shown_file.empty() || marker_file.empty())
    return testing::AssertionFailure() << "no temporary file";

  const std::string tmux = "env LANG=C.UTF-8 tmux -u -f /dev/null -S " + folder.Path("socket");
  const std::string pane = std::string(raw_output ? "stty -opost; " : "") + "cat " + shown_file +
                           "; " + tmux + " wait-for -S shown; " + tmux + " wait-for mark; cat " +
                           marker_file + "; " + tmux + " wait-for -S marked; sleep 60";
  const std::string start = tmux + " new-session -d -x " + std::to_string(columns + 1) + " -y " +
                            std::to_string(rows) + " '" + pane + "' </dev/null && timeout 20 " +
                            tmux + " wait-for shown";
  const CommandResult started = Run(start);
  const CommandResult cursor = Run(tmux + " display -p '#{cursor_x} #{cursor_y} #{cursor_flag}'");
  const CommandResult marked =
      Run(tmux + " wait-for -S mark && timeout 20 " + tmux + " wait-for marked");
  const CommandResult captured = Run(tmux + " capture-pane -p -e -N");
  Run(tmux + " kill-server 2>/dev/null");
  if (started.status != 0 || cursor.status != 0 || marked.status != 0 || captured.status != 0) {
    return testing::AssertionFailure() << "tmux did not run: " << start;
  }

  CaptureReader reader(columns + 1, rows);
  if (const auto fault = reader.Read(captured.output)) {
    return testing::AssertionFailure() << "capture unreadable: " << *fault;
  }
  const ScreenReading& wide = reader.screen();
  reading = {columns, rows, {}, 0, 0, false};
  for (int row = 1; row <= rows; ++row) {
    if (wide.At(row, columns + 1).character != U'|') {
      return testing::AssertionFailure() << "no marker on row " << row;
    }
    for (int column = 1; column <= columns; ++column) reading.cells.push_back(wide.At(row, column));
  }
  int x = -1, y = -1, visible = 0;
  if (std::sscanf(cursor.output.c_str(), "%d %d %d", &x, &y, &visible) != 3) {
    return testing::AssertionFailure() << "cursor unreadable: " << cursor.output;
  }
  reading.cursor_column = x + 1;
  reading.cursor_row = y + 1;
  reading.cursor_visible = visible != 0;
  return testing::AssertionSuccess();
}

// Marks down a diagonal, so that the cursor goes one row down to the next column, and marks
// in the last column down to the bottom-right cell, the cursor past it.
Frame Diagonal() {
  Frame frame = test_support::MenuFrame(5);
  for (int row = 1; row <= 20; ++row) {
    test_support::PutText(frame, row, 30 + row, "*", MakeAttribute(row % 16, kBlack));
  }
  return frame;
}

Frame LastColumn() {
  Frame frame = test_support::MenuFrame(5);
  for (int row = 1; row <= frame.rows; ++row) {
    test_support::PutText(frame, row, frame.columns, "\xBA", MakeAttribute(kWhite, row % 8));
  }
  frame.cursor_row = frame.rows;
  frame.cursor_column = frame.columns + 1;
  frame.cursor_visible = true;
  return frame;
}

TEST(PresenterInTmux, ShowsEachFrameOfASessionExactly) {
  if (!TmuxInstalled())
    GTEST_SKIP() << "tmux is not installed: the presenter is not checked in a real terminal";
  const std::vector<Frame> frames = {test_support::MenuFrame(5),
                                     test_support::ChoiceMenuFrame(),
                                     test_support::MenuFrame(5, 2),
                                     test_support::ShiftedFrame(test_support::MenuFrame(5), -7),
                                     Diagonal(),
                                     LastColumn(),
                                     test_support::MenuFrame(5)};
  // A line feed keeps the column only where the pane's tty is raw.
  using enum ColourDepth;
  using test_support::TerminalKind;
  constexpr auto kUtf8 = Charset::kUtf8;
  constexpr auto kPlain = CursorStyleControl::kNone;
  std::vector<std::pair<TerminalTraits, bool>> cases = {
      {TerminalKind(kUtf8, true, CursorStyleControl::kDecscusr, kSixteen, false), false},
      {TerminalKind(kUtf8, true, CursorStyleControl::kDecscusr, kSixteen, true), true},
      {TerminalKind(kUtf8, false, kPlain, kSixteen, false), false},
      {TerminalKind(Charset::kAscii, false, kPlain, kSixteen, true), true},
      {TerminalKind(kUtf8, true, kPlain, kEight, true), true},           // like screen
      {TerminalKind(kUtf8, false, kPlain, kNone, true), true},           // like vt220
      {TerminalKind(kUtf8, false, kPlain, kEight, true, false), true},   // like ansi
  };
  // The erases, shifts and modes of real entries: vt100, vt220, tmux, the Linux console.
  for (const TerminalTraits& entry : test_support::EntryKinds()) {
    cases.emplace_back(entry, entry.line_feed_keeps_column);
  }
  for (const auto& [traits, raw_output] : cases) {
    Presenter presenter(traits);
    std::string bytes = presenter.EnterSession(80, 25);
    for (std::size_t i = 0; i < frames.size(); ++i) {
      presenter.Present(frames[i], bytes);
      ScreenReading reading;
      ASSERT_TRUE(ReadInTmux(bytes, 80, 25, raw_output, reading));
      EXPECT_TRUE(test_support::ReadingShowsFrame(reading, frames[i], traits, 80, 25))
          << "frame " << i << ", " << test_support::Describe(traits) << (raw_output ? ", raw" : ", onlcr");
    }
  }
}

}  // namespace
}  // namespace grixzarn
