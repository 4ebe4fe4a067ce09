// Run: cmake -S . -B build -DGRIXZARN_BENCH=ON && cmake --build build &&
// build/bench/presenter_bench
#include <benchmark/benchmark.h>

#include <string>
#include <string_view>

#include "console/presenter/presenter.h"

namespace grixzarn {
namespace {

// Nothing is wrapped or clipped, so the caller must keep the text inside the row. The cast turns
// '\xCD' into glyph 205 even where char is signed.
void Put(Frame& frame, int row, int column, std::string_view text, std::uint8_t attribute) {
  for (const char ch : text) frame.At(row, column++) = {static_cast<std::uint8_t>(ch), attribute};
}

// A settings menu of 27 lines seen from `first_line`, with one value that changes.
Frame Menu(int first_line, char value) {
  Frame frame;
  for (int row = 1; row < frame.rows; ++row) {
    const int line = first_line + row - 1;
    if (line > 27) break;
    if (line <= 3) {
      Put(frame, row, 1, std::string(62, line == 2 ? ' ' : '\xCD'), MakeAttribute(kYellow, kBlack));
      continue;
    }
    const char key[] = {'(', static_cast<char>('A' + line % 26), ')', '\0'};
    Put(frame, row, 1, key, MakeAttribute(kLightCyan, kBlack));
    Put(frame, row, 5, "Setting number ", MakeAttribute(kLightGrey, kBlack));
    Put(frame, row, 20, std::to_string(line), MakeAttribute(kLightGrey, kBlack));
    Put(frame, row, 24, "[", MakeAttribute(kLightGrey, kBlack));
    const char shown[] = {' ', value, ' ', ']', '\0'};
    Put(frame, row, 26, shown, MakeAttribute(kWhite, kBlack));
  }
  frame.cursor_row = 24;
  return frame;
}

Frame ChoiceMenu() {
  Frame frame = Menu(9, '3');
  for (int row = 20; row <= 23; ++row) {
    const char choice[] = {' ', ' ', static_cast<char>('0' + row - 19), '\0'};
    Put(frame, row, 1, choice, MakeAttribute(kLightGrey, kBlack));
    Put(frame, row, 6, "a choice", MakeAttribute(kLightGrey, kBlack));
  }
  Put(frame, 24, 1, "Choice (1-4):", MakeAttribute(kYellow, kBlack));
  frame.cursor_column = 15;
  frame.cursor_visible = true;
  return frame;
}

TerminalTraits TraitsOf(const benchmark::State& state) {
  TerminalTraits traits;
  traits.back_colour_erase = state.range(0) != 0;
  traits.cursor_style = CursorStyleControl::kDecscusr;
  traits.line_feed_keeps_column = true;
  return traits;
}

// Presents the two frames in turn, as the program does between keys.
void PresentInTurn(benchmark::State& state, const Frame& first, const Frame& second) {
  Presenter presenter(TraitsOf(state));
  std::string out = presenter.EnterSession(80, 25);
  presenter.Present(first, out);
  std::size_t bytes = 0;
  // The first frame has just been presented, so the loop begins with the second; otherwise its
  // opening pass would compare equal frames.
  bool which = false;
  for (auto _ : state) {
    // The first pass also drops the bytes of the session's start and the first frame, keeping them
    // out of the average.
    out.clear();
    presenter.Present(which ? first : second, out);
    which = !which;
    bytes += out.size();
    benchmark::DoNotOptimize(out.data());
  }
  state.counters["bytes"] =
      benchmark::Counter(static_cast<double>(bytes), benchmark::Counter::kAvgIterations);
}

void MenuRedraw(benchmark::State& state) { PresentInTurn(state, Menu(5, '3'), Menu(5, '4')); }
void ScrolledPair(benchmark::State& state) { PresentInTurn(state, Menu(5, '3'), ChoiceMenu()); }

void FirstFrame(benchmark::State& state) {
  Presenter presenter(TraitsOf(state));
  const Frame menu = Menu(5, '3');
  std::string out = presenter.EnterSession(80, 25);
  std::size_t bytes = 0;
  for (auto _ : state) {
    out.clear();
    // The menu is the same every time, so without this the later passes would have no change to
    // present.
    presenter.Invalidate(80, 25);
    presenter.Present(menu, out);
    bytes += out.size();
    benchmark::DoNotOptimize(out.data());
  }
  state.counters["bytes"] =
      benchmark::Counter(static_cast<double>(bytes), benchmark::Counter::kAvgIterations);
}

// The argument is bce: 0 for a terminal without it, 1 for one with it.
BENCHMARK(MenuRedraw)->Arg(0)->Arg(1);
BENCHMARK(ScrolledPair)->Arg(0)->Arg(1);
BENCHMARK(FirstFrame)->Arg(0)->Arg(1);

}  // namespace
}  // namespace grixzarn
