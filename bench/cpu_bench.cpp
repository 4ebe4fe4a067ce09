// CPU figures: one menu key end to end inside the process (the editor, the model drawn
// through a Console, the presenter's diff and encoding) beside ncurses' doupdate presenting
// the same pair of frames to a pipe; the integer parser; the key decoder.
// Run: make bench, or build/bench/cpu_bench after configuring with -DGRIXZARN_BENCH=ON.
#include <benchmark/benchmark.h>
#define NCURSES_WIDECHAR 1
#include <curses.h>
#include <unistd.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <thread>
#include <utility>

#include "app/field_editors.h"
#include "app/main_menu.h"
#include "console/code_page_437.h"
#include "console/console.h"
#include "console/line_input/integer_parser.h"
#include "console/keys/key_decoder.h"
#include "console/presenter/presenter.h"
#include "console/text_screen.h"
#include "console/upper_case.h"
#include "settings/settings_record.h"

namespace grixzarn {
namespace {

// What the program finds for TERM=tmux-256color in a UTF-8 locale, keys read in raw mode.
TerminalTraits TmuxTraits() {
  TerminalTraits traits;
  traits.cursor_style = CursorStyleControl::kDecscusr;
  traits.line_feed_keeps_column = true;
  traits.keypad_on = "\x1b[?1h\x1b=";
  traits.keypad_off = "\x1b[?1l\x1b>";
  return traits;
}

// The menu key "a", pressed again and again.
class SameKeyInput : public KeyInput {
 public:
  KeyEvent NextKey(CallSite) override { return Ordinary('a'); }
  void DiscardTypeAhead() override {}
  bool redirected() const override { return false; }
};

SettingsRecord SavedRecord() {
  SettingsRecord record;
  record.DeathMatch = "OFF";
  record.Host = "ON ";
  record.Baud = "9600";
  record.DialMethod = "ATDT";
  record.Number = "5551234";
  record.Port = "2";
  record.SkillLevel = 2;
  record.Episode = 1;
  record.SavedGame = "OFF";
  record.LoadGame = "OFF";
  return record;
}

// One pass of the menu loop as the program runs it, without the terminal.
class MenuLoop {
 public:
  explicit MenuLoop(int columns = 80, int rows = 25)
      : screen_(columns, rows),
        console_(screen_, keys_),
        presenter_(TmuxTraits()),
        record_(SavedRecord()) {
    presenter_.EnterSession(screen_.columns(), screen_.rows());
    Redraw();
    presenter_.Present(screen_.frame(), out_);
  }
  // Reads the key, runs its editor, draws the menu again and presents the frame.
  const std::string& PressKey() {
    const std::string key = UpperCase(console_.ReadKey());
    if (const FieldEditor edit = FieldEditorFor(key[0])) edit(console_, record_);
    Redraw();
    out_.clear();
    presenter_.Present(screen_.frame(), out_);
    return out_;
  }
  const Frame& frame() const { return screen_.frame(); }

 private:
  void Redraw() {
    console_.ClearScreen();
    console_.SetColour(kWhite);
    DrawMainMenu(console_, record_);
  }

  TextScreen screen_;
  SameKeyInput keys_;
  Console console_;
  Presenter presenter_;
  SettingsRecord record_;
  std::string out_;
};

// A pipe whose far end is read and thrown away by a thread of its own.
class DrainedPipe {
 public:
  DrainedPipe() {
    if (pipe(fds_.data()) != 0) std::abort();
    drain_ = std::thread([this] {
      std::array<char, 65536> buffer{};
      for (ssize_t n; (n = read(fds_[0], buffer.data(), buffer.size())) > 0;) {
        drained_ += static_cast<std::size_t>(n);
      }
    });
  }
  ~DrainedPipe() {
    if (fds_[1] >= 0) close(fds_[1]);
    Finish();
  }
  DrainedPipe(const DrainedPipe&) = delete;
  DrainedPipe& operator=(const DrainedPipe&) = delete;
  int write_fd() const { return fds_[1]; }
  // For a FILE that owns the write end from now on.
  int release_write_fd() { return std::exchange(fds_[1], -1); }
  // Waits for the far end to read everything, once the write end is closed; the bytes.
  std::size_t Finish() {
    if (drain_.joinable()) {
      drain_.join();
      close(fds_[0]);
    }
    return drained_;
  }

 private:
  std::array<int, 2> fds_{-1, -1};
  std::size_t drained_ = 0;
  std::thread drain_;
};

void WriteAll(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t n = write(fd, bytes.data(), bytes.size());
    if (n <= 0) std::abort();
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
}

// The argument: 0 leaves the bytes in memory, 1 writes them to a pipe as ncurses does.
void MenuKeyEndToEnd(benchmark::State& state) {
  MenuLoop loop;
  DrainedPipe pipe;
  const bool to_pipe = state.range(0) != 0;
  std::size_t bytes = 0;
  for (auto _ : state) {
    const std::string& out = loop.PressKey();
    if (to_pipe) WriteAll(pipe.write_fd(), out);
    bytes += out.size();
    benchmark::DoNotOptimize(out.data());
  }
  state.counters["bytes"] =
      benchmark::Counter(static_cast<double>(bytes), benchmark::Counter::kAvgIterations);
}
BENCHMARK(MenuKeyEndToEnd)->Arg(0)->Arg(1);

// The same key on larger screens: its cost should not grow with them. Arguments: columns,
// rows.
void MenuKeyOnScreenOfSize(benchmark::State& state) {
  MenuLoop loop(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
  for (auto _ : state) benchmark::DoNotOptimize(loop.PressKey().data());
}
BENCHMARK(MenuKeyOnScreenOfSize)->Args({80, 25})->Args({300, 100})->Args({1000, 1000});

// PC colour numbers to the terminal's: red and blue swap places.
short TerminalColour(int pc) {
  return static_cast<short>((pc & 0x08) | ((pc & 0x01) << 2) | (pc & 0x02) | ((pc & 0x04) >> 2));
}

WINDOW* WindowOf(const Frame& frame) {
  WINDOW* window = newwin(frame.rows, frame.columns, 0, 0);
  for (int row = 1; row <= frame.rows; ++row) {
    for (int column = 1; column <= frame.columns; ++column) {
      const Cell& cell = frame.At(row, column);
      const int pair = alloc_pair(TerminalColour(ForegroundOf(cell.attribute)),
                                  TerminalColour(BackgroundOf(cell.attribute)));
      const wchar_t glyph[] = {static_cast<wchar_t>(Cp437ToUnicode(cell.glyph)), L'\0'};
      cchar_t wide;
      setcchar(&wide, glyph, A_NORMAL, static_cast<short>(pair), nullptr);
      mvwadd_wch(window, row - 1, column - 1, &wide);
    }
  }
  return window;
}

// ncurses presenting the two frames of a menu key in turn: the same diff and encoding
// work as the presenter's part of MenuKeyEndToEnd, with none of the model's.
void NcursesDoupdate(benchmark::State& state) {
  MenuLoop loop;
  // Frames of the loop's steady state: the first one's blanks are in another foreground,
  // which ncurses, comparing colours strictly, would paint again every time.
  loop.PressKey();
  const Frame before = loop.frame();
  loop.PressKey();
  const Frame after = loop.frame();

  DrainedPipe pipe;
  FILE* out = fdopen(pipe.release_write_fd(), "w");
  FILE* in = std::fopen("/dev/null", "r");
  setenv("LINES", "25", 1);
  setenv("COLUMNS", "80", 1);
  SCREEN* screen = newterm("tmux-256color", out, in);
  if (screen == nullptr) {
    state.SkipWithError("no terminfo entry for tmux-256color");
    return;
  }
  typeahead(-1);  // the presenter looks at no input either
  start_color();
  std::array<WINDOW*, 2> windows{WindowOf(before), WindowOf(after)};
  touchwin(windows[0]);
  wnoutrefresh(windows[0]);
  doupdate();
  std::fflush(out);
  std::size_t which = 1;
  for (auto _ : state) {
    touchwin(windows[which]);
    wnoutrefresh(windows[which]);
    doupdate();
    which ^= 1;
  }
  for (WINDOW* window : windows) delwin(window);
  delscreen(screen);
  std::fclose(out);
  std::fclose(in);
  // Everything sent, the first frame included: over many iterations the average per frame.
  state.counters["bytes"] = benchmark::Counter(static_cast<double>(pipe.Finish()),
                                               benchmark::Counter::kAvgIterations);
}
BENCHMARK(NcursesDoupdate);

// Answers typed at the prompts: plain, signed, radix forms, exponents, refused.
constexpr std::array<std::string_view, 8> kTypedLines = {
    "3", "  -12", "&H1F", "1.5E2", "32767%", "4 2", "abc", "99999"};

void ParseIntegerLine(benchmark::State& state) {
  std::size_t next = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(ParseInteger(kTypedLines[next]));
    next = (next + 1) % kTypedLines.size();
  }
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()));
}
BENCHMARK(ParseIntegerLine);

// Typing as it arrives from a terminal: letters, Enter, arrows, a Ctrl-arrow, a function
// key, Backspace as DEL, a UTF-8 letter.
constexpr std::string_view kTypedBytes =
    "c3\r\x1b[A\x1b[B\x1b[1;5D\x1bOP\x7f\xc3\xa9q";

void DecodeKeys(benchmark::State& state) {
  KeyDecoder decoder(Charset::kUtf8);
  const auto now = KeyDecoder::Clock::now();
  int keys = 0;
  for (auto _ : state) {
    decoder.Feed(kTypedBytes, now);
    while (decoder.has_key()) {
      benchmark::DoNotOptimize(decoder.TakeKey());
      ++keys;
    }
  }
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(kTypedBytes.size()));
  state.counters["keys"] = benchmark::Counter(keys, benchmark::Counter::kIsRate);
}
BENCHMARK(DecodeKeys);

}  // namespace
}  // namespace grixzarn
