#pragma once
// A scripted key source for tests: keys are given up front, as if all typed ahead.

#include <chrono>
#include <cstddef>
#include <deque>
#include <functional>
#include <initializer_list>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

#include "console/call_site.h"
#include "console/key_event.h"
#include "console/key_input.h"
#include "console/run_error.h"
#include "support/printers.h"

namespace grixzarn::test_support {

// Keys for scripts, by the name on the keycap.
inline constexpr KeyEvent kEnterKey = Ordinary(0x0D);
inline constexpr KeyEvent kEscKey = Ordinary(0x1B);
inline constexpr KeyEvent kBackspaceKey = Ordinary(0x08);
inline constexpr KeyEvent kTabKey = Ordinary(0x09);
inline constexpr KeyEvent kCtrlCKey = Ordinary(0x03);
inline constexpr KeyEvent kCtrlTKey = Ordinary(0x14);
inline constexpr KeyEvent kInsertKey = Extended(scan::kInsert);
inline constexpr KeyEvent kDeleteKey = Extended(scan::kDelete);
inline constexpr KeyEvent kLeftKey = Extended(scan::kLeft);
inline constexpr KeyEvent kRightKey = Extended(scan::kRight);
inline constexpr KeyEvent kUpKey = Extended(scan::kUp);
inline constexpr KeyEvent kDownKey = Extended(scan::kDown);
inline constexpr KeyEvent kHomeKey = Extended(scan::kHome);
inline constexpr KeyEvent kEndKey = Extended(scan::kEnd);
inline constexpr KeyEvent kCtrlLeftKey = Extended(scan::kCtrlLeft);
inline constexpr KeyEvent kCtrlRightKey = Extended(scan::kCtrlRight);
inline constexpr KeyEvent kCtrlEndKey = Extended(scan::kCtrlEnd);

// The control key with a letter: Ctrl('A') is 0x01.
constexpr KeyEvent Ctrl(char letter) { return Ordinary(static_cast<std::uint8_t>(letter - '@')); }

// One step of a script: each byte of a text as an ordinary key, or one key.
struct KeySteps {
  KeySteps(const char* text) : KeySteps(std::string_view(text)) {}  // NOLINT: implicit on purpose
  KeySteps(std::string_view text) {                                  // NOLINT
    for (const char c : text) keys.push_back(Ordinary(static_cast<std::uint8_t>(c)));
  }
  KeySteps(KeyEvent key) : keys{key} {}  // NOLINT
  std::vector<KeyEvent> keys;
};

// Keys({"abc", kHomeKey, "x"}) types a, b, c, presses Home, types x.
inline std::vector<KeyEvent> Keys(std::initializer_list<KeySteps> steps) {
  std::vector<KeyEvent> keys;
  for (const KeySteps& step : steps) keys.insert(keys.end(), step.keys.begin(), step.keys.end());
  return keys;
}

// Thrown when the code under test waits for a key the script does not have.
struct ScriptEnded {};

class FakeKeyInput : public KeyInput {
 public:
  // As redirected standard input, the end of the script is the end of the input.
  explicit FakeKeyInput(std::vector<KeyEvent> keys, bool redirected = false)
      : pending_(keys.begin(), keys.end()), redirected_(redirected) {}

  KeyEvent NextKey(CallSite where) override {
    if (on_wait_) on_wait_();
    if (pending_.empty()) {
      if (redirected_) throw RunError(RunErrorCode::kInputPastEndOfFile, where);
      throw ScriptEnded{};
    }
    const KeyEvent key = pending_.front();
    pending_.pop_front();
    return key;
  }
  // The script goes on, as keys typed while the program waits on something else; nothing
  // comes once it is used up.
  std::optional<KeyEvent> KeyWithin(std::chrono::milliseconds) override {
    if (on_wait_) on_wait_();
    if (pending_.empty()) return std::nullopt;
    const KeyEvent key = pending_.front();
    pending_.pop_front();
    return key;
  }
  void DiscardTypeAhead() override {
    ++discards_;
    pending_.clear();
  }
  bool redirected() const override { return redirected_; }

  // Called before every key is handed out, to look at the screen while a line is typed.
  void OnWait(std::function<void()> on_wait) { on_wait_ = std::move(on_wait); }
  int discards() const { return discards_; }
  std::size_t pending() const { return pending_.size(); }

 private:
  std::deque<KeyEvent> pending_;
  bool redirected_;
  int discards_ = 0;
  std::function<void()> on_wait_;
};

}  // namespace grixzarn::test_support
