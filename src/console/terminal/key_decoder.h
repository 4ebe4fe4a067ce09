#pragma once
// Turns the bytes a terminal sends into the keys a PC keyboard would give.

#include <chrono>
#include <cstdint>
#include <deque>
#include <optional>
#include <string_view>

#include "console/key_event.h"
#include "console/terminal/key_sequences.h"
#include "console/terminal/terminal_traits.h"

namespace grixzarn {

// A push parser: bytes go in with the time they were read, keys come out. It does no I/O and
// reads no clock, so whether an ESC stands alone is decided by the times passed in, never by
// how the reads happened to split the input (over SSH a sequence can arrive byte by byte).
//
// Ordinary keys give their byte with scan code 0: 0x7F and 0x08 both give Backspace 0x08, NUL
// gives Ctrl-2 (an extended key, so it never reads as Ctrl-Break). Escape sequences give the
// PC's extended key, character 0 and its scan code; one that is no key of ours is read through
// its final byte and dropped whole. ESC followed by a letter or digit is that Alt key, ESC Tab
// is Shift-Tab, ESC before any other byte is Esc and then that byte's key. With
// Charset::kUtf8 a typed character gives its code page 437 byte, or nothing when it has none;
// with the other character sets bytes from 0x80 up pass as they are.
class KeyDecoder {
 public:
  using Clock = std::chrono::steady_clock;
  // Longest gap between the bytes of one sequence; an ESC followed by nothing for this long is
  // the Esc key.
  static constexpr std::chrono::milliseconds kEscapeTimeout{50};

  explicit KeyDecoder(Charset charset);

  // Takes bytes read from the terminal at time `now`; decoded keys queue up inside. Anything
  // pending whose time was up by `now` is decided first.
  void Feed(std::string_view bytes, Clock::time_point now);
  // Decides what is pending once its time is up (kEscapeTimeout after its last byte): a lone
  // ESC becomes the Esc key, ESC O becomes Alt-O, an unfinished sequence or UTF-8 character is
  // dropped.
  void Expire(Clock::time_point now);
  // When Expire should next be called; nullopt when nothing is pending.
  std::optional<Clock::time_point> deadline() const;

  bool has_key() const { return !keys_.empty(); }
  // Pre: has_key().
  KeyEvent TakeKey();
  // Drops queued keys and anything pending (type-ahead discarded).
  void Clear();

 private:
  enum class State : std::uint8_t {
    kGround,
    kEscape,         // ESC
    kCsiEntry,       // ESC [
    kCsi,            // ESC [ and at least one more byte
    kLinuxFunction,  // ESC [ [
    kSs3Entry,       // ESC O
    kSs3,            // ESC O and at least one parameter byte
    kUtf8,           // the lead byte of a multi-byte character and some of its continuation
  };

  void Step(std::uint8_t byte);
  void Ground(std::uint8_t byte);
  void AfterEscape(std::uint8_t byte);
  void InCsi(std::uint8_t byte);
  void InSs3(std::uint8_t byte);
  void InUtf8(std::uint8_t byte);
  void StartUtf8(std::uint8_t lead);
  void StartSequence(State state, SequenceForm form);
  void FinishSequence(std::uint8_t final);
  // ESC followed by a byte that begins no sequence.
  void EscapeThen(std::uint8_t byte);
  // Decides what is pending as if nothing more will come.
  void CutShort();
  void EmitPrefixEscape();
  void Emit(KeyEvent key) { keys_.push_back(key); }

  Charset charset_;
  State state_ = State::kGround;
  // An earlier ESC stands before the pending one: Esc typed, or rxvt's Alt on a sequence key.
  bool escape_prefix_ = false;
  EscapeSequence sequence_;
  char32_t utf8_code_ = 0;
  char32_t utf8_minimum_ = 0;  // smallest code of this length: shorter forms are overlong
  int utf8_remaining_ = 0;
  Clock::time_point last_byte_time_{};
  std::deque<KeyEvent> keys_;
};

}  // namespace grixzarn
