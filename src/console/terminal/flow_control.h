#pragma once
// Keeps frames from piling up on a line slower than the program. On a slow link every frame
// sent while the one before is still on its way would be stale by the time it shows; only
// the latest state needs drawing. A program cannot see its line on a pty (the bytes still
// in flight are reported nowhere, and draining returns at once), but the terminal answers a
// position request (DSR 6, CSI 6 n) only after it has shown everything sent before it. So
// after enough bytes a position is asked for, and no frame goes out until the answer comes:
// the keys are still read and the model kept up to date, and the latest state is sent once.
// Where the terminal's settings give the line a speed below 38400 baud, frames are also
// paced by it.
//
// A terminal that does not answer must cost nothing. Until a terminal has answered once, no
// request holds a frame back; a session asks once before its first frame (Probe), and the
// end waits for that answer no longer than a distant line could take for it. Once the
// terminal has answered, every answer tells its round trip and a rate its line carried at
// least: a request is awaited a few round trips (with a floor) and the time its bytes take
// at that rate, twice over, and given up after that, and then nothing is asked any more.
// The same round trip and the line's speed tell how far apart the bytes of one key's
// sequence may arrive (Patience). Answers come in the order of the requests.
//
// Pure: the caller passes the time, sends the bytes and reports the answers it read.

#include <array>
#include <chrono>
#include <cstddef>
#include <optional>
#include <string_view>

namespace grixzarn {

struct FlowSettings {
  // Position requests are worth sending: the terminal answers them (its entry has u7) and
  // the answers come back to this program (its keys are read from that terminal).
  bool ask_position = false;
  // The line's bytes a second where the terminal's settings set its output speed below
  // 38400 baud (ten bits a byte); 0 where they do not, as on every pty by default.
  int line_bytes_per_second = 0;
};

class FlowControl {
 public:
  using Clock = std::chrono::steady_clock;

  // The request, and the rate at which the bytes still to be shown are reckoned: the
  // slowest line this program is meant for, 2400 baud.
  static constexpr std::string_view kPositionRequest = "\x1b[6n";
  static constexpr int kSlowLineBytesPerSecond = 240;
  // A position is asked for once the bytes a slow line could still be carrying reach a
  // second's worth; small frames (a toggle at typing speed) never ask.
  static constexpr std::size_t kBytesWorthAsking = 240;
  // Before the first answer: beyond the time the outstanding bytes take at that rate, how
  // long an answer may take on its way back over a distant line.
  static constexpr std::chrono::milliseconds kFirstAnswerMargin{2000};
  // Once the terminal has answered: an answer is awaited this many round trips, and never
  // less than the floor, beyond twice the time its bytes take at the rate measured.
  static constexpr int kRoundTripsAwaited = 4;
  static constexpr std::chrono::milliseconds kLeastAwaited{250};
  // The longest the bytes of one sequence may be apart however far the line is, and the
  // least while an answer is awaited (whose bytes may come split by the line).
  static constexpr std::chrono::milliseconds kMostPatience{1000};
  static constexpr std::chrono::milliseconds kAnswerPatience{250};

  // How far apart the bytes of a sequence may come (see KeyDecoder::SetPatience).
  struct Patience {
    Clock::duration escape;    // a lone ESC waits this long for more
    Clock::duration sequence;  // between the bytes of a sequence begun
  };

  explicit FlowControl(FlowSettings settings);

  // The request to send after the session's modes, before its first frame, while the
  // terminal has not answered once: empty once it has, or where asking is not worth it.
  std::string_view Probe(Clock::time_point now);
  // The request to send after a question of another kind (the cursor style) that the
  // terminal answers as input: answers come in order, so the end that waits for this one
  // leaves neither for the shell. Holds no frame back; empty where asking is not allowed.
  std::string_view After(Clock::time_point now);
  // Whether a frame may go out now: not while an answer is awaited within its bound, nor
  // while the line is still busy at its own speed with the bytes sent before. An answer
  // that did not come within its bound is given up, and the terminal is not asked again.
  bool MaySend(Clock::time_point now);
  // `bytes` go out at `now`. Returns what to send after them: the position request when
  // enough bytes may be on their way and asking is allowed (not after the last frame before
  // the terminal is given back, whose answer nobody would read), else nothing.
  std::string_view Sending(std::size_t bytes, Clock::time_point now, bool may_ask);
  // Answers read from the terminal at `now`, each to the oldest request awaited; any
  // beyond those are late ones, ignored. Each tells the line's round trip and rate.
  void Answered(int answers, Clock::time_point now);
  // The patience for a key's sequence at `now`: the least a local terminal needs (a lone
  // Esc acts at once there), more with the measured round trip (twice it), with a slow
  // line's byte time, and while an answer is awaited; never more than kMostPatience.
  Patience PatienceAt(Clock::time_point now) const;
  // The round trip the latest small request took, once one was answered.
  std::optional<Clock::duration> round_trip() const { return round_trip_; }

  // An answer is awaited and its bound has not passed. Once the bound of the oldest has
  // passed, the terminal is given up: it does not answer, or more slowly than any line this
  // program is meant for.
  bool Awaiting(Clock::time_point now);
  // When MaySend may next change its mind about a frame it held back, or an awaited answer
  // is given up; nullopt when nothing waits on time.
  std::optional<Clock::time_point> deadline() const;
  // The terminal has not answered within a bound: no more requests.
  bool gave_up() const { return gave_up_; }

 private:
  // The bytes a slow line could still be carrying at `now`.
  double InFlight(Clock::time_point now) const;
  int SlowestBytesPerSecond() const;
  // Counts the bytes sent at `now`.
  void Add(std::size_t bytes, Clock::time_point now);
  // Sends a request that holds frames back or not, after the bytes counted.
  std::string_view Ask(Clock::time_point now, bool holds);
  // A frame's request is among those awaited, and the terminal has answered before.
  bool Holding() const;
  bool FrameRequestAwaited() const;

  // When a request sent at `sent`, with `outstanding` bytes not yet known to be shown, is
  // given up.
  Clock::time_point BoundFor(Clock::time_point sent, std::size_t outstanding) const;

  struct Request {
    Clock::time_point sent;
    Clock::time_point deadline;
    std::size_t bytes_through;  // every byte sent up to and with the request
    bool holds;                 // no frame goes out while it is awaited (once answered)
  };
  // At most a probe, the request after a question and a frame's request are awaited at once.
  static constexpr std::size_t kMostAwaited = 3;

  FlowSettings settings_;
  std::array<Request, kMostAwaited> awaited_{};  // the oldest first
  std::size_t awaited_count_ = 0;
  bool answered_ = false;  // the terminal has answered once
  bool gave_up_ = false;
  bool held_back_ = false;  // a frame was refused and waits to be sent
  Clock::time_point line_free_at_{};  // at the line's own speed, where it has one
  double in_flight_ = 0;              // at the slow rate, as of in_flight_at_
  Clock::time_point in_flight_at_{};
  std::size_t bytes_sent_ = 0;
  std::size_t bytes_shown_ = 0;  // through the request answered last
  std::optional<Clock::duration> round_trip_;
  double rate_ = 0;  // bytes a second the line carried at least, by the answers
};

}  // namespace grixzarn
