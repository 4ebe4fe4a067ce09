#pragma once
// The console the program draws on and reads keys from: the text screen in colour, single
// keys, and the normal end. Typed lines are read by line input on top of it.

#include <functional>
#include <source_location>
#include <string>
#include <string_view>

#include "console/key_input.h"
#include "console/text_screen.h"
#include "console/text_target.h"

namespace grixzarn {

// Takes the screen's text when standard output is redirected (a file or a pipe).
using RedirectedOutput = std::function<void(std::string_view bytes)>;
// Brings the real screen up to date with the model.
using ShowScreen = std::function<void()>;

class Console : public TextTarget {
 public:
  // With redirected output, screen text also goes there byte by byte, each 0x0A preceded by
  // 0x0D and each 0x0D followed by 0x0A, with no wrapping; the screen model is kept as well.
  Console(TextScreen& screen, KeyInput& keys, RedirectedOutput redirected_output = {},
          ShowScreen show_screen = {});

  void ClearScreen();
  void SetColour(int foreground);

  // TextTarget: the screen.
  void WriteItem(std::string_view bytes) override;
  void LineEnd() override;

  // One key, no echo: its byte, or 0x00 for an extended key (its scan code is dropped).
  std::string ReadKey(std::source_location where = std::source_location::current());
  // One key with its scan code, for line entry.
  KeyEvent ReadKeyEvent(std::source_location where = std::source_location::current());
  // Shows the screen now. Reading a key does this by itself whenever it has to wait; only
  // a pause that waits for no key needs it.
  void ShowNow();

  // Normal end: writes nothing, waits for nothing, leaves the screen as it is; exit code 0.
  [[noreturn]] void EndProgram();

  TextScreen& screen() { return screen_; }
  KeyInput& keys() { return keys_; }
  bool output_redirected() const { return static_cast<bool>(redirected_output_); }
  // Sends bytes to redirected standard output only (line entry sends its finished line).
  void WriteRedirected(std::string_view bytes);

 private:
  TextScreen& screen_;
  KeyInput& keys_;
  RedirectedOutput redirected_output_;
  ShowScreen show_screen_;
};

}  // namespace grixzarn
