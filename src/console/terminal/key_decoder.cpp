#include "console/terminal/key_decoder.h"

#include "console/code_page_437.h"

namespace grixzarn {

namespace {

constexpr std::uint8_t kEsc = 0x1B;
constexpr std::uint8_t kBackspace = 0x08;
constexpr std::uint8_t kDel = 0x7F;

constexpr bool IsParameterByte(std::uint8_t byte) { return byte >= 0x30 && byte <= 0x3F; }
constexpr bool IsIntermediateByte(std::uint8_t byte) { return byte >= 0x20 && byte <= 0x2F; }
constexpr bool IsFinalByte(std::uint8_t byte) { return byte >= 0x40 && byte <= 0x7E; }
constexpr bool IsContinuationByte(std::uint8_t byte) { return (byte & 0xC0) == 0x80; }

}  // namespace

KeyDecoder::KeyDecoder(Charset charset) : charset_(charset) {}

void KeyDecoder::Feed(std::string_view bytes, Clock::time_point now) {
  Expire(now);
  if (bytes.empty()) return;  // no byte arrived: a pending deadline stays where it was
  for (const char c : bytes) Step(static_cast<std::uint8_t>(c));
  last_byte_time_ = now;
}

void KeyDecoder::Expire(Clock::time_point now) {
  const auto due = deadline();
  if (due && now >= *due) CutShort();
}

std::optional<KeyDecoder::Clock::time_point> KeyDecoder::deadline() const {
  if (state_ == State::kGround) return std::nullopt;
  return last_byte_time_ + kEscapeTimeout;
}

KeyEvent KeyDecoder::TakeKey() {
  const KeyEvent key = keys_.front();
  keys_.pop_front();
  return key;
}

void KeyDecoder::Clear() {
  keys_.clear();
  state_ = State::kGround;
  escape_prefix_ = false;
}

void KeyDecoder::Step(std::uint8_t byte) {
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
    case State::kUtf8:
      return InUtf8(byte);
  }
}

void KeyDecoder::Ground(std::uint8_t byte) {
  if (byte == kEsc) {
    state_ = State::kEscape;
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
  } else if (byte == '[') {
    StartSequence(State::kCsiEntry, SequenceForm::kCsi);
  } else if (byte == 'O') {
    StartSequence(State::kSs3Entry, SequenceForm::kSs3);
  } else {
    EmitPrefixEscape();
    EscapeThen(byte);
  }
}

// ECMA-48 CSI: parameter bytes, intermediate bytes, one final byte. Two exceptions for keys:
// the Linux console's ESC [ [ X, and rxvt's Shift forms "CSI n $", whose '$' ends the sequence
// (as an intermediate byte it appears only in replies to queries this program never sends).
// A byte that cannot continue a sequence (a control byte, or anything from 0x7F up) cuts it
// short and is then read as a key of its own.
void KeyDecoder::InCsi(std::uint8_t byte) {
  if (state_ == State::kLinuxFunction) {
    if (IsFinalByte(byte)) return FinishSequence(byte);
  } else if (state_ == State::kCsiEntry && byte == '[') {
    state_ = State::kLinuxFunction;
    sequence_.form = SequenceForm::kLinuxFunction;
    return;
  } else if (IsFinalByte(byte) || byte == '$') {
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
  if (IsFinalByte(byte)) return FinishSequence(byte);
  if (IsParameterByte(byte)) {
    sequence_.AddParameterByte(byte);
    state_ = State::kSs3;
    return;
  }
  CutShort();
  Ground(byte);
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
  if (const auto key = KeyForSequence(sequence_)) Emit(*key);
}

void KeyDecoder::EscapeThen(std::uint8_t byte) {
  state_ = State::kGround;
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
    case State::kCsi:
    case State::kLinuxFunction:
    case State::kSs3:
    case State::kUtf8:
      return;  // a broken sequence or character: no key can be trusted from it
  }
}

void KeyDecoder::EmitPrefixEscape() {
  if (escape_prefix_) Emit(Ordinary(kEsc));
  escape_prefix_ = false;
}

}  // namespace grixzarn
