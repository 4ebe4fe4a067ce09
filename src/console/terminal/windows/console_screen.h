#pragma once
// The screen model shown on a Windows console through its VT processing (Windows 10 1809
// and later), by the presenter every terminal is drawn by: one write a frame, only what
// changed, the glyphs in UTF-8. Taking the console saves what the session changes (the
// output mode, the output code page, the cursor's size and visibility, the colours) and
// giving it back restores all of it, on every way out.

#include <optional>
#include <string>

#include "console/presenter/presenter.h"
#include "console/terminal/screen_output.h"
#include "console/text_screen.h"

namespace grixzarn {

struct ConsoleSize {
  int columns = 80;
  int rows = 25;
};

// The visible window of a console screen buffer (HANDLE); nothing where it is none.
std::optional<ConsoleSize> ConsoleWindowSize(void* output);

class ConsoleScreen : public ScreenOutput {
 public:
  ConsoleScreen(void* output, TextScreen& screen);
  ~ConsoleScreen() override { GiveBack(); }
  ConsoleScreen(const ConsoleScreen&) = delete;
  ConsoleScreen& operator=(const ConsoleScreen&) = delete;

  // Saves the console's state and turns VT processing on. False where the console refuses
  // it (an older console): then nothing is changed. Show then brings the console up to date
  // with the model, in one write; Resized repaints what fits of the window's new size.
  bool Take();
  // Shows the last frame (End) and gives the console back as it was found. Harmless to
  // repeat.
  void GiveBack() { End(); }
  // GiveBack for a crash, which can compose no frame: the colours reset, the whole screen
  // scrolling, autowrap on, the cursor shown, then the console's own settings back; nothing
  // allocated, nothing thrown.
  void GiveBackAfterCrash() const;

 private:
  struct Saved {
    unsigned long output_mode = 0;
    unsigned int output_code_page = 0;
    unsigned long cursor_size = 25;
    bool cursor_visible = true;
    unsigned short attributes = 0x07;
  };

  void Enter() override;
  void Leave() override;
  void TakeSize() override;
  void Send(bool ring, bool ending, Clock::time_point now) override;
  void Write(std::string_view bytes) const;
  void RestoreSettings(const Saved& saved) const;

  void* output_;
  std::optional<Presenter> presenter_;
  std::optional<Saved> saved_;  // while the session holds the console
  std::string out_;
};

}  // namespace grixzarn
