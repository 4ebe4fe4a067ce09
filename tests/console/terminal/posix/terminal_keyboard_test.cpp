#include "console/terminal/posix/terminal_keyboard.h"

#include <gtest/gtest.h>
#include <pty.h>
#include <signal.h>
#include <unistd.h>

#include <string>

#include "console/terminal/flow_control.h"
#include "console/terminal/posix/session_keys.h"
#include "console/terminal/posix/signal_watch.h"
#include "console/terminal/posix/terminal_hold.h"
#include "console/text_screen.h"
#include "support/printers.h"
#include "support/visible_bytes.h"

namespace grixzarn {
namespace {

using test_support::Visible;

// A pty: the keyboard reads the terminal's side, the test writes what the terminal sends.
class Pty {
 public:
  Pty() {
    if (openpty(&sender_, &terminal_, nullptr, nullptr, nullptr) != 0) sender_ = terminal_ = -1;
  }
  ~Pty() {
    if (sender_ >= 0) close(sender_);
    if (terminal_ >= 0) close(terminal_);
  }
  bool open() const { return sender_ >= 0; }
  int terminal() const { return terminal_; }
  void Send(const std::string& bytes) const {
    ASSERT_EQ(write(sender_, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
  }

 private:
  int sender_ = -1;
  int terminal_ = -1;
};

// The end of a session waits for the answer to its last position request, so that the shell
// does not read it as typed; it ends on the answer, and also the moment the user ends the
// program, whatever is still unread.
TEST(SessionKeys, TheEndsWaitForAnAnswerEndsOnTheAnswerOrOnAnEndingSignal) {
  for (const bool answered : {true, false}) {
    SCOPED_TRACE(answered ? "the answer comes" : "SIGTERM comes");
    Pty pty;
    ASSERT_TRUE(pty.open());
    Terminal terminal(pty.terminal());
    terminal.EnterRawMode();
    SignalWatch signals;
    TextScreen screen;
    Display display(terminal, screen, {}, {true, 0});
    FlowControl& flow = display.flow();
    ASSERT_EQ(flow.Sending(2400, FlowControl::Clock::now(), true), FlowControl::kPositionRequest);
    TerminalKeyboard reader(terminal, Charset::kUtf8, {});
    TerminalHold hold(signals, nullptr, nullptr, nullptr);
    SessionKeys keyboard(reader, hold, signals, screen, &display);
    if (answered) {
      pty.Send("x\x1b[24;1R");
    } else {
      ASSERT_EQ(raise(SIGTERM), 0);
    }
    keyboard.AwaitAnswer();
    // Returned long before the answer's bound of about eleven seconds.
    EXPECT_EQ(flow.Awaiting(FlowControl::Clock::now()), !answered)
        << (answered ? "the answer was not taken" : "the wait outlasted the signal to its bound");
    if (answered) {
      EXPECT_EQ(keyboard.NextKey(CallSite::current()), Ordinary('x'))
          << "a key typed before the answer waits as type-ahead";
    }
  }
}

// Keys typed before the program took the terminal went through its cooked settings (ICRNL
// made Enter a line feed): they are read as typed, and only they.
TEST(TerminalKeyboard, KeysTypedAheadInCookedModeAreReadAsTyped) {
  Pty pty;
  ASSERT_TRUE(pty.open());
  pty.Send("g123\rq");  // the pty's own settings are cooked, with ICRNL
  Terminal terminal(pty.terminal());
  terminal.EnterRawMode();
  SignalWatch signals;
  TextScreen screen;
  TerminalKeyboard reader(terminal, Charset::kUtf8, {});
  TerminalHold hold(signals, nullptr, nullptr, nullptr);
  SessionKeys keyboard(reader, hold, signals, screen, nullptr);
  std::string keys;
  for (int i = 0; i < 6; ++i) {
    keys += static_cast<char>(keyboard.NextKey(CallSite::current()).character);
  }
  EXPECT_EQ(Visible(keys), Visible("g123\rq"));
  pty.Send("\n");  // Ctrl-J, typed once the terminal is raw
  EXPECT_EQ(keyboard.NextKey(CallSite::current()), Ordinary('\n'));
}

TEST(Terminal, UndoesTheCrNlTranslationOfTheSettingsTheKeysWentThrough) {
  const struct {
    tcflag_t iflag;
    const char* read;
    const char* typed;
  } cases[] = {
      {ICRNL, "a\nb", "a\rb"},
      {INLCR, "a\rb", "a\nb"},
      {ICRNL | INLCR, "\n\r", "\r\n"},
      {ICRNL | IGNCR, "a\nb", "a\nb"},  // CR was dropped: the line feed was typed
      {0, "a\r\nb", "a\r\nb"},
  };
  for (const auto& c : cases) {
    std::string bytes = c.read;
    UndoInputTranslation(bytes.data(), bytes.size(), c.iflag);
    EXPECT_EQ(Visible(bytes), Visible(c.typed)) << "iflag " << c.iflag;
  }
}

}  // namespace
}  // namespace grixzarn
