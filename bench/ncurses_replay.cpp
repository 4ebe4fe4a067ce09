// Shows a recorded series of screens through ncurses, one per key, so that the bytes its
// optimiser sends for the same screens can be set beside the program's. Reads the screens
// file measure.py writes: per screen "frame <row> <column> <shown>", the rows' text (UTF-8),
// then each row's foreground and background colours as two hex digits a cell, "--" for the
// terminal's default. The first screen is shown at once, each later one after a key; the
// last one is followed by endwin.
#define NCURSES_WIDECHAR 1
#include <curses.h>

#include <clocale>
#include <cstdio>
#include <cwchar>
#include <fstream>
#include <iostream>
#include <string>
#include <vector>

namespace {

struct Screen {
  int cursor_row = 1;
  int cursor_column = 1;
  bool cursor_shown = false;
  std::vector<std::wstring> text;
  std::vector<std::string> foreground;
  std::vector<std::string> background;
};

std::wstring Widen(const std::string& utf8) {
  std::wstring wide;
  std::mbstate_t state{};
  const char* p = utf8.data();
  const char* end = p + utf8.size();
  while (p < end) {
    wchar_t ch = 0;
    const std::size_t n = std::mbrtowc(&ch, p, static_cast<std::size_t>(end - p), &state);
    if (n == 0 || n > static_cast<std::size_t>(end - p)) break;
    wide += ch;
    p += n;
  }
  return wide;
}

int ColourAt(const std::string& colours, std::size_t column) {
  const std::string hex = colours.substr(2 * column, 2);
  return hex == "--" ? -1 : std::stoi(hex, nullptr, 16);
}

std::vector<Screen> ReadScreens(const char* path, int rows) {
  std::ifstream in(path);
  std::vector<Screen> screens;
  std::string line;
  while (std::getline(in, line)) {
    Screen screen;
    int shown = 0;
    if (std::sscanf(line.c_str(), "frame %d %d %d", &screen.cursor_row, &screen.cursor_column,
                    &shown) != 3) {
      break;
    }
    screen.cursor_shown = shown != 0;
    for (int row = 0; row < rows && std::getline(in, line); ++row) screen.text.push_back(Widen(line));
    for (int row = 0; row < rows && std::getline(in, line); ++row) screen.foreground.push_back(line);
    for (int row = 0; row < rows && std::getline(in, line); ++row) screen.background.push_back(line);
    screens.push_back(std::move(screen));
  }
  return screens;
}

void Draw(const Screen& screen) {
  for (std::size_t row = 0; row < screen.text.size(); ++row) {
    const std::wstring& text = screen.text[row];
    for (std::size_t column = 0; column < text.size(); ++column) {
      // A terminal without colours has the default pair alone.
      const int pair = has_colors() ? alloc_pair(ColourAt(screen.foreground[row], column),
                                                 ColourAt(screen.background[row], column))
                                    : 0;
      const wchar_t glyph[] = {text[column], L'\0'};
      cchar_t cell;
      setcchar(&cell, glyph, A_NORMAL, static_cast<short>(pair), nullptr);
      // The bottom right cell reports an error (the cursor cannot go past it) but is set.
      mvwadd_wch(stdscr, static_cast<int>(row), static_cast<int>(column), &cell);
    }
  }
  curs_set(screen.cursor_shown ? 1 : 0);
  wmove(stdscr, screen.cursor_row - 1, screen.cursor_column - 1);
  wrefresh(stdscr);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::cerr << "usage: ncurses_replay SCREENS\n";
    return 2;
  }
  std::setlocale(LC_ALL, "");
  initscr();
  cbreak();
  noecho();
  // Let the optimiser scroll and insert or delete lines: its best for screens that move.
  idlok(stdscr, TRUE);
  if (has_colors()) {
    start_color();
    use_default_colors();
  }
  const std::vector<Screen> screens = ReadScreens(argv[1], LINES);
  for (std::size_t i = 0; i < screens.size(); ++i) {
    if (i > 0) wgetch(stdscr);
    Draw(screens[i]);
  }
  endwin();
  return screens.empty() ? 1 : 0;
}
