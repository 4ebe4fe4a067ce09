// The key decoder fed arbitrary terminal bytes: the keys do not depend on how reads split
// the input, only on the time between bytes; a lone ESC becomes Esc; and where no byte can
// begin a sequence, each byte gives exactly one key.

#include <fuzzer/FuzzedDataProvider.h>

#include <algorithm>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "console/terminal/key_decoder.h"
#include "console/terminal/terminal_traits.h"
#include "fuzz_support.h"

using grixzarn::Charset;
using grixzarn::KeyDecoder;
using grixzarn::KeyEvent;
using grixzarn::fuzzing::Printable;
using grixzarn::fuzzing::Require;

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

// Feeds the pieces a short gap apart, then lets what is pending time out.
std::vector<KeyEvent> Decode(Charset charset, const std::vector<std::string_view>& pieces) {
  KeyDecoder decoder(charset);
  Clock::time_point now = kStart;
  for (const std::string_view piece : pieces) {
    decoder.Feed(piece, now);
    decoder.Expire(now);  // nothing can be due yet
    now += kShortGap;
  }
  if (const auto deadline = decoder.deadline()) decoder.Expire(*deadline);
  Require(!decoder.deadline(), "nothing is pending once its time is up");
  return TakeAll(decoder);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  FuzzedDataProvider input(data, size);
  const Charset charset =
      input.PickValueInArray({Charset::kUtf8, Charset::kCp437, Charset::kAscii});
  const std::string bytes = input.ConsumeRandomLengthString(4096);
  const std::string shown = Printable(bytes);

  const std::vector<KeyEvent> whole = Decode(charset, {bytes});

  // Split at points the fuzzer chooses.
  std::vector<std::string_view> pieces;
  std::size_t at = 0;
  while (at < bytes.size()) {
    const std::size_t length =
        input.remaining_bytes() > 0 ? input.ConsumeIntegralInRange<std::size_t>(1, 16) : bytes.size();
    pieces.push_back(std::string_view(bytes).substr(at, length));
    at += length;
  }
  Require(Decode(charset, pieces) == whole, "the split of the reads changes no key", shown);

  std::vector<std::string_view> single_bytes;
  for (std::size_t i = 0; i < bytes.size(); ++i) single_bytes.push_back(std::string_view(bytes).substr(i, 1));
  Require(Decode(charset, single_bytes) == whole, "bytes one by one give the same keys", shown);

  // A pause longer than the timeout cuts the input into two inputs of their own.
  const std::size_t cut = bytes.empty() ? 0 : whole.size() % (bytes.size() + 1);
  {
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
  return 0;
}
