#include "console/keys/key_decoder.h"

#include <algorithm>
#include <utility>

#include "console/code_page_437.h"

namespace grixzarn {

namespace {

constexpr std::uint8_t kEsc = 0x1B;
constexpr std::uint8_t kBel = 0x07;
constexpr std::uint8_t kBackspace = 0x08;
constexpr std::uint8_t kDel = 0x7F;
constexpr int kMouseReportBytes = 3;  // button, column, row, each 32 plus its value

// The second byte of the opening delimiters of ECMA-48's control strings (5.6): OSC, DCS,
// SOS, PM, APC.
constexpr bool IntroducesControlString(std::uint8_t byte) {
  return byte == ']' || byte == 'P' || byte == 'X' || byte == '^' || byte == '_';
}

constexpr bool IsParameterByte(std::uint8_t byte) { return byte >= 0x30 && byte <= 0x3F; }
constexpr bool IsIntermediateByte(std::uint8_t byte) { return byte >= 0x20 && byte <= 0x2F; }
constexpr bool IsFinalByte(std::uint8_t byte) { return byte >= 0x40 && byte <= 0x7E; }
constexpr bool IsContinuationByte(std::uint8_t byte) { return (byte & 0xC0) == 0x80; }

}  // namespace

KeyDecoder::KeyDecoder(Charset charset, std::vector<KeyString> key_strings)
    : charset_(charset), key_strings_(std::move(key_strings)) {}

void KeyDecoder::Feed(std::string_view bytes, Clock::time_point now) {
  Expire(now);
  if (bytes.empty()) return;  // no byte arrived: a pending deadline stays where it was
  now_ = now;
  for (const char c : bytes) Step(static_cast<std::uint8_t>(c));
  last_byte_time_ = now;
}

void KeyDecoder::Expire(Clock::time_point now) {
  const auto due = deadline();
  if (!due || now < *due) return;
  now_ = now;
  CutShort();
  if (state_ == State::kGround) dropping_begun_ = false;
}

void KeyDecoder::SetPatience(Clock::duration escape, Clock::duration sequence) {
  const Clock::duration least = kEscapeTimeout;
  escape_patience_ = std::max(escape, least);
  sequence_patience_ = std::max(sequence, least);
}

std::optional<KeyDecoder::Clock::time_point> KeyDecoder::deadline() const {
  if (state_ == State::kGround || in_control_string()) return std::nullopt;
  return last_byte_time_ + (state_ == State::kEscape ? escape_patience_ : sequence_patience_);
}

void KeyDecoder::Clear() {
  keys_.Clear();
  dropping_begun_ = state_ != State::kGround;
}

void KeyDecoder::Step(std::uint8_t byte) {
  if (state_ == State::kGround) dropping_begun_ = false;
  switch (state_) {
    case State::kGround:
      return Ground(byte);
    case State::kEscape:
      return AfterEscape(byte);
    case State::kCsiEntry:
    case State::kCsi:
    case State::kLinuxFunction:
      return InCsi(byte);
    case State::kSs3Entry:
    case State::kSs3:
      return InSs3(byte);
    case State::kMouse:
      if (--mouse_bytes_left_ == 0) state_ = State::kGround;
      return;
    case State::kStringEntry:
    case State::kString:
    case State::kStringEscape:
    case State::kStringQuoted:
      return InString(byte);
    case State::kUtf8:
      return InUtf8(byte);
  }
}

void KeyDecoder::Ground(std::uint8_t byte) {
  if (byte == kEsc) {
    state_ = State::kEscape;
    raw_size_ = 0;
    Record(byte);
  } else if (byte == 0x00) {
    Emit(Extended(scan::kCtrl2));
  } else if (byte == kDel) {
    Emit(Ordinary(kBackspace));
  } else if (byte >= 0x80 && charset_ == Charset::kUtf8) {
    StartUtf8(byte);
  } else {
    Emit(Ordinary(byte));
  }
}

void KeyDecoder::AfterEscape(std::uint8_t byte) {
  if (byte == kEsc) {
    // Two ESCs in a row: the first is Esc unless a sequence follows the second.
    EmitPrefixEscape();
    escape_prefix_ = true;
    raw_size_ = 0;
    Record(byte);
  } else if (byte == '[') {
    StartSequence(State::kCsiEntry, SequenceForm::kCsi);
    Record(byte);
  } else if (byte == 'O') {
    StartSequence(State::kSs3Entry, SequenceForm::kSs3);
    Record(byte);
  } else if (IntroducesControlString(byte)) {
    EmitPrefixEscape();
    introducer_ = byte;
    string_head_size_ = 0;
    string_byte_time_ = now_;
    state_ = State::kStringEntry;
  } else {
    EmitPrefixEscape();
    EscapeThen(byte);
  }
}

// ECMA-48 CSI: parameter bytes, intermediate bytes, one final byte. Exceptions for what
// terminals send: the Linux console's ESC [ [ X; rxvt's Shift forms "CSI n $", whose '$'
// ends the sequence after one parameter (elsewhere it is an intermediate byte, as in the
// mode reports "CSI n ; m $ y"); and the X10 mouse report ESC [ M, whose three bytes follow
// raw. A byte that cannot continue a sequence (a control byte, or anything from 0x7F up)
// cuts it short and is then read as a key of its own.
void KeyDecoder::InCsi(std::uint8_t byte) {
  Record(byte);
  if (state_ == State::kLinuxFunction) {
    if (IsFinalByte(byte)) return FinishSequence(byte);
  } else if (state_ == State::kCsiEntry && byte == '[') {
    state_ = State::kLinuxFunction;
    sequence_.form = SequenceForm::kLinuxFunction;
    return;
  } else if (state_ == State::kCsiEntry && byte == 'M') {
    state_ = State::kMouse;
    mouse_bytes_left_ = kMouseReportBytes;
    return;
  } else if (IsFinalByte(byte) ||
             (byte == '$' && sequence_.parameter_count == 1 && !sequence_.foreign)) {
    return FinishSequence(byte);
  } else if (IsParameterByte(byte)) {
    sequence_.AddParameterByte(byte);
    state_ = State::kCsi;
    return;
  } else if (IsIntermediateByte(byte)) {
    sequence_.foreign = true;  // no key's sequence has intermediate bytes
    state_ = State::kCsi;
    return;
  }
  CutShort();
  Ground(byte);
}

// SS3 carries one final byte; older xterms put a modifier parameter before it (ESC O 5 A).
void KeyDecoder::InSs3(std::uint8_t byte) {
  Record(byte);
  if (IsFinalByte(byte)) return FinishSequence(byte);
  if (IsParameterByte(byte)) {
    sequence_.AddParameterByte(byte);
    state_ = State::kSs3;
    return;
  }
  CutShort();
  Ground(byte);
}

// The body of a control string is dropped as it comes, all but its first few bytes, which
// tell a report; then its end is looked for. BEL ends any of them: xterm ends OSC so, and a
// terminal that ended a DCS so would otherwise leave the decoder waiting for an ST that never
// comes.
void KeyDecoder::InString(std::uint8_t byte) {
  const bool after_pause = (state_ == State::kString || state_ == State::kStringQuoted) &&
                           now_ - string_byte_time_ >= sequence_patience_;
  string_byte_time_ = now_;
  if (state_ == State::kStringEscape || state_ == State::kStringQuoted) {
    if (byte == '\\') {
      state_ = State::kGround;  // ST
      return EndString();
    }
    if (state_ == State::kStringQuoted && after_pause) {
      // The string was cut off after an ESC of its own: what comes now is typed.
      state_ = State::kGround;
      return Ground(byte);
    }
    if (state_ == State::kStringEscape) {
      // Typed after a string left open: the string is given up, the ESC begins a key.
      state_ = State::kEscape;
      raw_size_ = 0;
      Record(kEsc);
      return AfterEscape(byte);
    }
    // An ESC quoted in the string: part of its body, and so is what follows it, unless that
    // is another ESC, which may begin ST.
    AddToStringHead(kEsc);
    if (byte == kEsc) return;
    state_ = State::kString;
    return AddToStringHead(byte);
  }
  if (byte == kBel) {
    state_ = State::kGround;
    EndString();
  } else if (byte == kEsc) {
    state_ = after_pause ? State::kStringEscape : State::kStringQuoted;
  } else {
    state_ = State::kString;
    AddToStringHead(byte);
  }
}

void KeyDecoder::AddToStringHead(std::uint8_t byte) {
  if (string_head_size_ < kLongestReport) string_head_[string_head_size_] = static_cast<char>(byte);
  if (string_head_size_ <= kLongestReport) ++string_head_size_;
}

// DECRQSS's answer for DECSCUSR: "1$r", the style's digits, " q". "0$r" says the request was
// not understood.
void KeyDecoder::EndString() {
  if (introducer_ != 'P' || string_head_size_ > kLongestReport) return;
  std::string_view body(string_head_.data(), string_head_size_);
  if (!body.starts_with("1$r") || !body.ends_with(" q")) return;
  body = body.substr(3, body.size() - 5);
  if (body.empty() || body.size() > 2) return;
  int style = 0;
  for (const char digit : body) {
    if (digit < '0' || digit > '9') return;
    style = style * 10 + (digit - '0');
  }
  cursor_style_report_ = style;
}

void KeyDecoder::StartUtf8(std::uint8_t lead) {
  if (lead >= 0xC2 && lead <= 0xDF) {
    utf8_code_ = lead & 0x1Fu;
    utf8_remaining_ = 1;
    utf8_minimum_ = 0x80;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    utf8_code_ = lead & 0x0Fu;
    utf8_remaining_ = 2;
    utf8_minimum_ = 0x800;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    utf8_code_ = lead & 0x07u;
    utf8_remaining_ = 3;
    utf8_minimum_ = 0x10000;
  } else {
    return;  // a stray continuation byte or a byte that never begins a character
  }
  state_ = State::kUtf8;
}

void KeyDecoder::InUtf8(std::uint8_t byte) {
  if (!IsContinuationByte(byte)) {
    state_ = State::kGround;  // the unfinished character is dropped
    return Ground(byte);
  }
  utf8_code_ = (utf8_code_ << 6) | (byte & 0x3Fu);
  if (--utf8_remaining_ > 0) return;
  state_ = State::kGround;
  const bool surrogate = utf8_code_ >= 0xD800 && utf8_code_ <= 0xDFFF;
  if (utf8_code_ < utf8_minimum_ || surrogate || utf8_code_ > 0x10FFFF) return;
  if (const auto byte_437 = UnicodeToCp437(utf8_code_)) Emit(Ordinary(*byte_437));
}

void KeyDecoder::StartSequence(State state, SequenceForm form) {
  state_ = state;
  sequence_ = EscapeSequence{};
  sequence_.form = form;
  sequence_.escape_prefixed = escape_prefix_;
  escape_prefix_ = false;
}

void KeyDecoder::FinishSequence(std::uint8_t final) {
  sequence_.final = final;
  state_ = State::kGround;
  if (IsPositionReport(sequence_)) {
    // An ESC just before it was the Esc key, typed as the answer came.
    if (sequence_.escape_prefixed) Emit(Ordinary(kEsc));
    ++answers_;
    return;
  }
  // The terminal's own strings first; rxvt's Alt (a second ESC before one) only by the table.
  std::optional<KeyEvent> key;
  if (!sequence_.escape_prefixed) key = KeyStringKey();
  if (!key) key = KeyForSequence(sequence_);
  if (key) Emit(*key);
}

void KeyDecoder::EscapeThen(std::uint8_t byte) {
  state_ = State::kGround;
  raw_size_ = 1;  // the ESC
  Record(byte);
  if (const auto key = KeyStringKey()) return Emit(*key);
  if (const auto key = KeyAfterEscape(byte)) return Emit(*key);
  Emit(Ordinary(kEsc));
  Ground(byte);
}

void KeyDecoder::CutShort() {
  const State state = state_;
  state_ = State::kGround;
  switch (state) {
    case State::kGround:
      return;
    case State::kEscape:
      EmitPrefixEscape();
      return Emit(Ordinary(kEsc));
    case State::kCsiEntry:
    case State::kSs3Entry:
      // ESC [ or ESC O with nothing after: the ESC stood before an ordinary '[' or 'O'.
      if (sequence_.escape_prefixed) Emit(Ordinary(kEsc));
      return EscapeThen(state == State::kCsiEntry ? '[' : 'O');
    case State::kStringEntry:
      // ESC and an introducer alone: keys typed, ESC P being Alt-Shift-P.
      return EscapeThen(introducer_);
    case State::kStringEscape:
      // An ESC that is neither ST nor the start of a sequence: the Esc key, typed after a
      // string was left open (a cut-off reply, an introducer typed as a key and then more).
      return Emit(Ordinary(kEsc));
    case State::kStringQuoted:  // never due: part of a string, which waits for its end
    case State::kString:  // never due: a string waits for its end
    case State::kCsi:
    case State::kLinuxFunction:
    case State::kSs3:
    case State::kMouse:
    case State::kUtf8:
      return;  // a broken sequence or character: no key can be trusted from it
  }
}

std::optional<KeyEvent> KeyDecoder::KeyStringKey() const {
  if (raw_size_ > kLongestKeyString) return std::nullopt;
  const std::string_view read(raw_.data(), raw_size_);
  for (const KeyString& key_string : key_strings_) {
    if (key_string.bytes == read) return key_string.key;
  }
  return std::nullopt;
}

void KeyDecoder::Record(std::uint8_t byte) {
  if (raw_size_ < kLongestKeyString) raw_[raw_size_] = static_cast<char>(byte);
  if (raw_size_ <= kLongestKeyString) ++raw_size_;
}

void KeyDecoder::EmitPrefixEscape() {
  if (escape_prefix_) Emit(Ordinary(kEsc));
  escape_prefix_ = false;
}

}  // namespace grixzarn
