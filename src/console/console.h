#pragma once
// The console the program draws on and reads keys from: the text screen in colour, single
// keys, the echo of a line being typed, and the normal end. Typed lines are read by line
// input on top of it.
//
// Every byte of output passes through here. Screen text goes to the screen, or, when standard
// output is redirected, to plain output instead; the real screen still shows what belongs to
// it alone (clearing, the echo of a typed line, the typing cursor, the bell, the last row).

#include <chrono>
#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "console/byte_sink.h"
#include "console/call_site.h"
#include "console/entry_view.h"
#include "console/key_input.h"
#include "console/plain_echo.h"
#include "console/text_screen.h"
#include "console/text_target.h"

namespace grixzarn {

// Brings the real screen up to date with the model.
using ShowScreen = std::function<void()>;

// Who reads plain output. Redirected standard output sits beside a real screen, which still
// shows the echo of a typed line. A terminal that shows plain lines only is the screen itself:
// the echo goes there as well. Bells, its own and those in screen text for it, ring in the
// screen model either way, to be sent with a frame of what it shows.
enum class PlainReader { kRedirectedOutput, kPlainTerminal };

// The cursor shows only while a line is typed; its shape tells the editing mode.
enum class TypingCursor { kHidden, kOverwrite, kInsert };

class Console : public TextTarget {
 public:
  // Without `plain_output` screen text goes into the screen model. With it, screen text goes
  // there instead, byte by byte, each 0x0A preceded by 0x0D and each 0x0D followed by 0x0A,
  // with no wrapping; the screen model then holds only what the real screen shows.
  Console(TextScreen& screen, KeyInput& keys, ByteSink plain_output = {},
          ShowScreen show_screen = {}, PlainReader reader = PlainReader::kRedirectedOutput);

  // Clears the real screen, also when screen text goes to plain output.
  void ClearScreen();
  void SetColour(int foreground);

  // TextTarget: screen text.
  void WriteItem(std::string_view bytes) override;
  void LineEnd() override;

  // One key, no echo: its byte, or 0x00 for an extended key (its scan code is dropped).
  std::string ReadKey(CallSite where = CallSite::current());
  // One key with its scan code, for line entry.
  KeyEvent ReadKeyEvent(CallSite where = CallSite::current());
  // The next key if one comes within `most`, for a program that waits on something else
  // (see KeyInput::KeyWithin).
  std::optional<KeyEvent> ReadKeyWithin(std::chrono::milliseconds most);
  void DiscardTypeAhead();
  bool input_redirected() const { return keys_.redirected(); }
  // Standard output is not the console. A plain terminal is the console, plain as it is.
  bool output_redirected() const {
    return plain_output_ && reader_ == PlainReader::kRedirectedOutput;
  }

  // Line entry, always on the real screen. The echo starts at the cursor; EchoEntry shows the
  // entry's text and puts the cursor at `position`. FinishEcho puts the cursor after the text
  // and hands the line to screen text: the screen shows it already, plain output receives it
  // (and the echo's row ends there, so the next echo starts on a fresh one). On a plain
  // terminal the echo is the line itself, as PlainEcho writes it.
  void BeginEcho();
  void EchoEntry(std::string_view text, std::size_t position);
  void FinishEcho(std::string_view line);
  void SetTypingCursor(TypingCursor cursor);
  // Rings the bell of the real screen: the screen model's, which its terminal sends with the
  // next frame, one bell for a burst of them.
  void Bell();
  // The last screen row, outside the window and never written by screen text: the glyphs in
  // the current colours, the rest of the row blank.
  void PaintLastRow(std::string_view glyphs);
  int columns() const { return screen_.columns(); }

  // Shows the screen now. Reading a key does this by itself whenever it has to wait; only
  // a pause that waits for no key needs it.
  void ShowNow();

  // Normal end: writes nothing, waits for nothing, leaves the screen as it is; exit code 0.
  [[noreturn]] void EndProgram();

 private:
  void SendPlain(std::string_view bytes);
  bool plain_terminal() const { return plain_output_ && reader_ == PlainReader::kPlainTerminal; }

  TextScreen& screen_;
  KeyInput& keys_;
  ByteSink plain_output_;
  ShowScreen show_screen_;
  PlainReader reader_;
  std::optional<EntryView> echo_;
  // A plain terminal's row so far, and the echo of the entry typed on it.
  std::string plain_row_;
  std::optional<PlainEcho> plain_echo_;
};

}  // namespace grixzarn
