#pragma once
// Turns the bytes a terminal sends into the keys a PC keyboard would give.

#include <array>
#include <chrono>
#include <cstdint>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

#include "console/key_event.h"
#include "console/keys/key_sequences.h"
#include "console/keys/type_ahead.h"
#include "console/terminal_traits.h"

namespace grixzarn {

// A push parser: bytes go in with the time they were read, keys come out. It does no I/O and
// reads no clock, so whether an ESC stands alone is decided by the times passed in, never by
// how the reads happened to split the input (over SSH a sequence can arrive byte by byte).
//
// Ordinary keys give their byte with scan code 0: 0x7F and 0x08 both give Backspace 0x08, NUL
// gives Ctrl-2 (an extended key, so it never reads as Ctrl-Break). Escape sequences give the
// PC's extended key, character 0 and its scan code: first by the terminal's own key strings,
// then by the fixed table of common forms; one that is no key of ours is read through its
// final byte and dropped whole. ESC followed by a letter or digit is that Alt key, ESC Tab
// is Shift-Tab, ESC before any other byte is Esc and then that byte's key. With
// Charset::kUtf8 a typed character gives its code page 437 byte, or nothing when it has none;
// with the other character sets bytes from 0x80 up pass as they are.
//
// What the terminal sends that no key sends is read whole and dropped, whatever its length,
// in constant memory: control strings (OSC ESC ], DCS ESC P, SOS ESC X, PM ESC ^, APC ESC _)
// up to BEL or ST (ESC \), mouse reports (X10 ESC [ M and three bytes, SGR ESC [ < ... M or
// m, urxvt ESC [ b ; x ; y M), focus reports (ESC [ I, ESC [ O), and replies to queries
// (cursor position ESC [ r ; c R, device attributes ESC [ ? ... c, modes ESC [ ... $ y).
// A control string ends only at its terminator: a pause inside it ends nothing, so a string
// that arrives slowly never spills into keys. An ESC that comes with the string's bytes is
// part of it (a terminal quoting a sequence in its answer), and ends it only as ESC \. An ESC
// after a pause as long as a sequence may take ends it as ST too, or else was typed after a
// string left open (a cut-off reply): it begins a sequence, or is the Esc key once its time
// is up. Nothing of a string is ever a key. Where an introducer stands alone until its time
// is up (ESC P typed as Alt-Shift-P), it was a key.
class KeyDecoder {
 public:
  using Clock = std::chrono::steady_clock;
  // Longest gap between the bytes of one sequence, until SetPatience says otherwise; an ESC
  // followed by nothing for this long is the Esc key. Also the least either may be.
  static constexpr std::chrono::milliseconds kEscapeTimeout{50};
  // Longest key string taken from a terminfo entry.
  static constexpr std::size_t kLongestKeyString = 16;
  // Longest body of a DCS that is read for what it reports; longer ones are only dropped.
  static constexpr std::size_t kLongestReport = 8;

  explicit KeyDecoder(Charset charset, std::vector<KeyString> key_strings = {});

  // How long a lone ESC waits for a byte that makes it a sequence (`escape`), and how long
  // the bytes of a sequence begun may be apart (`sequence`): longer on a distant or slow line,
  // whose keys and answers can arrive split. Neither is ever below kEscapeTimeout.
  void SetPatience(Clock::duration escape, Clock::duration sequence);
  // Takes bytes read from the terminal at time `now`; decoded keys queue up inside, as many
  // as TypeAhead holds. Anything pending whose time was up by `now` is decided first.
  void Feed(std::string_view bytes, Clock::time_point now);
  // Decides what is pending once its time is up (see SetPatience): a lone ESC becomes the Esc
  // key, ESC O becomes Alt-O, an unfinished sequence or UTF-8 character is dropped, an ESC
  // that came with a string ends it. A control string has no time limit.
  void Expire(Clock::time_point now);
  // When Expire should next be called; nullopt when nothing waits on time.
  std::optional<Clock::time_point> deadline() const;
  // True while the body of a control string is read, which waits for its end however long.
  bool in_control_string() const {
    return state_ == State::kString || state_ == State::kStringQuoted;
  }

  bool has_key() const { return !keys_.empty(); }
  // Pre: has_key().
  KeyEvent TakeKey() { return keys_.Pop(); }
  // Drops queued keys (type-ahead discarded). A sequence, string or character begun is read
  // to its end as it comes and dropped too, so that its rest is not taken for keys.
  void Clear();
  // Bells owed for keys dropped because the type-ahead was full.
  int TakeBells() { return keys_.TakeBells(); }
  // The cursor style the terminal reported since the last call, if it reported one: the
  // answer to DECRQSS for DECSCUSR, DCS 1 $ r Ps SP q ST, read and dropped like every other
  // control string, but for this.
  std::optional<int> TakeCursorStyleReport() { return std::exchange(cursor_style_report_, {}); }
  // Cursor position reports (CSI r ; c R) read since the last call: the terminal's answers to
  // a position request, counted whenever they come and however the reads split them, even
  // while type-ahead is dropped. xterm's F3 with a modifier is spelt the same and counts too.
  int TakeAnswers() { return std::exchange(answers_, 0); }

 private:
  enum class State : std::uint8_t {
    kGround,
    kEscape,         // ESC
    kCsiEntry,       // ESC [
    kCsi,            // ESC [ and at least one more byte
    kLinuxFunction,  // ESC [ [
    kSs3Entry,       // ESC O
    kSs3,            // ESC O and at least one parameter byte
    kMouse,          // ESC [ M and fewer than three bytes of an X10 mouse report
    kStringEntry,    // ESC and the introducer of a control string
    kString,         // inside a control string
    kStringEscape,   // ESC inside a control string, after a pause: typed, unless ST follows
    kStringQuoted,   // ESC that came with the string's bytes: part of it, unless ST follows
    kUtf8,           // the lead byte of a multi-byte character and some of its continuation
  };

  void Step(std::uint8_t byte);
  void Ground(std::uint8_t byte);
  void AfterEscape(std::uint8_t byte);
  void InCsi(std::uint8_t byte);
  void InSs3(std::uint8_t byte);
  void InString(std::uint8_t byte);
  // A control string ended at its terminator: what it reports is taken.
  void EndString();
  void AddToStringHead(std::uint8_t byte);
  void InUtf8(std::uint8_t byte);
  void StartUtf8(std::uint8_t lead);
  void StartSequence(State state, SequenceForm form);
  void FinishSequence(std::uint8_t final);
  // ESC followed by a byte that begins no sequence.
  void EscapeThen(std::uint8_t byte);
  // Decides what is pending as if nothing more will come.
  void CutShort();
  void EmitPrefixEscape();
  void Emit(KeyEvent key) {
    if (!dropping_begun_) keys_.Push(key, now_);
  }
  // The terminal's own key string equal to the bytes of the sequence read, if any.
  std::optional<KeyEvent> KeyStringKey() const;
  void Record(std::uint8_t byte);

  Charset charset_;
  std::vector<KeyString> key_strings_;
  State state_ = State::kGround;
  // An earlier ESC stands before the pending one: Esc typed, or rxvt's Alt on a sequence key.
  bool escape_prefix_ = false;
  // What was begun before Clear yields nothing: set until the decoder is back in kGround.
  bool dropping_begun_ = false;
  EscapeSequence sequence_;
  // The bytes of the sequence being read, from its ESC, to match the key strings.
  std::array<char, kLongestKeyString> raw_{};
  std::size_t raw_size_ = 0;  // kLongestKeyString + 1 once longer than any key string
  std::uint8_t introducer_ = 0;  // of the control string being read
  // The first bytes of its body; kLongestReport + 1 once longer.
  std::array<char, kLongestReport> string_head_{};
  std::size_t string_head_size_ = 0;
  std::optional<int> cursor_style_report_;
  int mouse_bytes_left_ = 0;
  char32_t utf8_code_ = 0;
  char32_t utf8_minimum_ = 0;  // smallest code of this length: shorter forms are overlong
  int utf8_remaining_ = 0;
  Clock::time_point last_byte_time_{};
  Clock::time_point string_byte_time_{};  // when the string's latest byte came
  Clock::duration escape_patience_ = kEscapeTimeout;
  Clock::duration sequence_patience_ = kEscapeTimeout;
  Clock::time_point now_{};
  TypeAhead keys_;
  int answers_ = 0;
};

}  // namespace grixzarn
