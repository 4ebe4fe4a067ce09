// The key decoder fed arbitrary terminal bytes: the keys do not depend on how reads split
// the input, only on the time between bytes; a lone ESC becomes Esc; where no byte can
// begin a sequence, each byte gives exactly one key; and what terminals send besides keys
// (control strings, mouse and focus reports, replies to queries) never yields a key, however
// it is split, and a control string not even across a long pause; each answer to a position
// request is counted once.

#include <fuzzer/FuzzedDataProvider.h>

#include <algorithm>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "console/keys/key_decoder.h"
#include "console/terminal_traits.h"
#include "fuzz_support.h"
#include "support/visible_bytes.h"

using grixzarn::Charset;
using grixzarn::KeyDecoder;
using grixzarn::KeyEvent;
using grixzarn::fuzzing::Require;
using grixzarn::test_support::Visible;

namespace {

using Clock = KeyDecoder::Clock;
using std::chrono::milliseconds;

constexpr Clock::time_point kStart{std::chrono::hours(1)};
// Well inside the time one sequence may take between its bytes.
constexpr milliseconds kShortGap{1};

std::vector<KeyEvent> TakeAll(KeyDecoder& decoder) {
  std::vector<KeyEvent> keys;
  while (decoder.has_key()) keys.push_back(decoder.TakeKey());
  return keys;
}

// What the decoder made of its input: the keys, and the answers to position requests.
struct Decoded {
  std::vector<KeyEvent> keys;
  int answers = 0;
  friend bool operator==(const Decoded&, const Decoded&) = default;
};

// Feeds the pieces a short gap apart, then lets what is pending time out.
Decoded DecodeAll(Charset charset, const std::vector<std::string_view>& pieces) {
  KeyDecoder decoder(charset);
  Decoded decoded;
  Clock::time_point now = kStart;
  for (const std::string_view piece : pieces) {
    decoder.Feed(piece, now);
    decoder.Expire(now);  // nothing can be due yet
    decoded.answers += decoder.TakeAnswers();
    now += kShortGap;
  }
  if (const auto deadline = decoder.deadline()) decoder.Expire(*deadline);
  Require(!decoder.deadline(), "nothing is pending once its time is up");
  decoded.answers += decoder.TakeAnswers();
  decoded.keys = TakeAll(decoder);
  return decoded;
}

std::vector<KeyEvent> Decode(Charset charset, const std::vector<std::string_view>& pieces) {
  return DecodeAll(charset, pieces).keys;
}

std::string Number(FuzzedDataProvider& input) {
  return std::to_string(input.ConsumeIntegralInRange(0, 99999));
}

// Something a terminal sends that is no key, and where inside it a long pause may fall
// without ending it (0: nowhere).
struct Report {
  std::string bytes;
  std::size_t pause_from = 0;
  std::size_t pause_to = 0;
  bool answer = false;  // to a position request
};

Report AnyReport(FuzzedDataProvider& input) {
  Report report;
  std::string& r = report.bytes;
  switch (input.ConsumeIntegralInRange(0, 8)) {
    case 0: {  // OSC, DCS, SOS, PM or APC, ended by BEL or ST
      r = "\x1b";
      r += input.PickValueInArray({']', 'P', 'X', '^', '_'});
      std::string body = input.ConsumeRandomLengthString(512);
      for (char& c : body) {
        if (c == '\x1b' || c == '\a') c = 'x';
      }
      if (!body.empty()) {
        report.pause_from = r.size() + 1;  // after the body's first byte
        report.pause_to = r.size() + body.size();
      }
      r += body;
      r += input.ConsumeBool() ? "\a" : "\x1b\\";
      break;
    }
    case 1:  // X10 mouse: three bytes of 32 and more
      r = "\x1b[M";
      for (int i = 0; i < 3; ++i) r += static_cast<char>(input.ConsumeIntegralInRange(0x20, 0xFF));
      break;
    case 2:  // SGR mouse
      r = "\x1b[<" + Number(input) + ";" + Number(input) + ";" + Number(input) +
          (input.ConsumeBool() ? "M" : "m");
      break;
    case 3:  // urxvt mouse
      r = "\x1b[" + Number(input) + ";" + Number(input) + ";" + Number(input) + "M";
      break;
    case 4:
      r = input.ConsumeBool() ? "\x1b[I" : "\x1b[O";
      break;
    case 5:  // cursor position: the answer to a position request
      r = "\x1b[" + Number(input) + ";" + Number(input) + "R";
      report.answer = true;
      break;
    case 6:  // device attributes
      r = std::string("\x1b[") + (input.ConsumeBool() ? "?" : ">") + Number(input) + ";" +
          Number(input) + "c";
      break;
    case 7:  // a mode reported
      r = std::string("\x1b[") + (input.ConsumeBool() ? "?" : "") + Number(input) + ";" +
          Number(input) + "$y";
      break;
    default:  // status
      r = "\x1b[" + Number(input) + "n";
      break;
  }
  return report;
}

// Keys before it, the report, keys after it: the report adds no key and takes none away,
// and an answer to a position request is counted once, however the reads split it.
void CheckReportIsNoKey(FuzzedDataProvider& input, Charset charset) {
  std::string before = input.ConsumeRandomLengthString(32);
  std::erase(before, '\x1b');  // an ESC before the report could join it
  const Report report = AnyReport(input);
  const std::string after = input.ConsumeRandomLengthString(32);
  const std::string bytes = before + report.bytes + after;
  const std::string shown = Visible(bytes);

  std::vector<KeyEvent> expected = Decode(charset, {before});
  const Decoded tail = DecodeAll(charset, {after});
  expected.insert(expected.end(), tail.keys.begin(), tail.keys.end());

  std::vector<std::string_view> pieces;
  for (std::size_t at = 0; at < bytes.size();) {
    const std::size_t length = input.ConsumeIntegralInRange<std::size_t>(1, 16);
    pieces.push_back(std::string_view(bytes).substr(at, length));
    at += length;
  }
  const Decoded decoded = DecodeAll(charset, pieces);
  Require(decoded.keys == expected, "a report or reply yields no key", shown);
  Require(decoded.answers == tail.answers + (report.answer ? 1 : 0),
          "an answer to a position request is counted once, wherever the reads cut it", shown);

  if (report.pause_from != 0) {
    const std::size_t cut = before.size() + input.ConsumeIntegralInRange(report.pause_from,
                                                                          report.pause_to);
    KeyDecoder decoder(charset);
    decoder.Feed(std::string_view(bytes).substr(0, cut), kStart);
    const Clock::time_point later = kStart + std::chrono::seconds(5);
    decoder.Expire(later);
    decoder.Feed(std::string_view(bytes).substr(cut), later);
    decoder.Expire(later + KeyDecoder::kEscapeTimeout);
    Require(TakeAll(decoder) == expected, "a pause inside a control string ends nothing", shown);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  FuzzedDataProvider input(data, size);
  const Charset charset =
      input.PickValueInArray({Charset::kUtf8, Charset::kCp437, Charset::kAscii});
  const std::string bytes = input.ConsumeRandomLengthString(4096);
  const std::string shown = Visible(bytes);

  const Decoded decoded_whole = DecodeAll(charset, {bytes});
  const std::vector<KeyEvent>& whole = decoded_whole.keys;

  // Split at points the fuzzer chooses.
  std::vector<std::string_view> pieces;
  std::size_t at = 0;
  while (at < bytes.size()) {
    const std::size_t length =
        input.remaining_bytes() > 0 ? input.ConsumeIntegralInRange<std::size_t>(1, 16) : bytes.size();
    pieces.push_back(std::string_view(bytes).substr(at, length));
    at += length;
  }
  Require(DecodeAll(charset, pieces) == decoded_whole,
          "the split of the reads changes no key and no answer", shown);

  std::vector<std::string_view> single_bytes;
  for (std::size_t i = 0; i < bytes.size(); ++i) single_bytes.push_back(std::string_view(bytes).substr(i, 1));
  Require(DecodeAll(charset, single_bytes) == decoded_whole,
          "bytes one by one give the same keys and answers", shown);

  // A pause longer than the timeout cuts the input into two inputs of their own, unless it
  // falls inside a control string, which waits for its end.
  const std::size_t cut = bytes.empty() ? 0 : whole.size() % (bytes.size() + 1);
  KeyDecoder first_part(charset);
  first_part.Feed(std::string_view(bytes).substr(0, cut), kStart);
  if (!first_part.in_control_string()) {
    KeyDecoder decoder(charset);
    decoder.Feed(std::string_view(bytes).substr(0, cut), kStart);
    const Clock::time_point later = kStart + KeyDecoder::kEscapeTimeout + milliseconds(1);
    decoder.Feed(std::string_view(bytes).substr(cut), later);
    decoder.Expire(later + KeyDecoder::kEscapeTimeout);
    std::vector<KeyEvent> expected = Decode(charset, {std::string_view(bytes).substr(0, cut)});
    const std::vector<KeyEvent> second = Decode(charset, {std::string_view(bytes).substr(cut)});
    expected.insert(expected.end(), second.begin(), second.end());
    Require(TakeAll(decoder) == expected, "a long pause separates what comes before and after",
            shown);
  }

  // After everything is decided, a lone ESC is the Esc key and nothing else.
  {
    KeyDecoder decoder(charset);
    decoder.Feed(bytes, kStart);
    decoder.Expire(kStart + KeyDecoder::kEscapeTimeout);
    (void)TakeAll(decoder);
    const Clock::time_point later = kStart + 2 * KeyDecoder::kEscapeTimeout;
    decoder.Feed("\x1b", later);
    Require(!decoder.has_key(), "ESC waits for what may follow it", shown);
    decoder.Expire(later + KeyDecoder::kEscapeTimeout);
    Require(TakeAll(decoder) == std::vector<KeyEvent>{KeyEvent{0x1B, 0}},
            "a lone ESC becomes Esc", shown);
  }

  // Without ESC (and, in UTF-8, without bytes from 0x80 up) every byte is one key.
  const bool no_escape = bytes.find('\x1b') == std::string::npos;
  const bool single_byte_characters =
      charset != Charset::kUtf8 ||
      std::ranges::all_of(bytes, [](char c) { return static_cast<std::uint8_t>(c) < 0x80; });
  if (no_escape && single_byte_characters) {
    Require(whole.size() == bytes.size(), "every byte gives exactly one key", shown);
  }

  CheckReportIsNoKey(input, charset);
  return 0;
}
