/*
 * Paces output by estimating how much the terminal has yet to show. Sent bytes are counted in
 * Sending, which may return a position request for the caller to send too; Answered matches
 * replies to requests, oldest first, and learns the round trip and rate from them. Those
 * measurements set the deadlines after which Awaiting gives up. MaySend holds output back while a
 * frame's request is unanswered or the line is still busy, and deadline tells when waiting ends.
 */
#include "console/terminal/flow_control.h"

#include <algorithm>

namespace grixzarn {

namespace {

FlowControl::Clock::duration TimeFor(double bytes, double bytes_per_second) {
  return std::chrono::duration_cast<FlowControl::Clock::duration>(
      std::chrono::duration<double>(bytes / bytes_per_second));
}

}  // namespace

FlowControl::FlowControl(FlowSettings settings)
    : settings_(settings), rate_(SlowestBytesPerSecond()) {}

std::string_view FlowControl::Probe(Clock::time_point now) {
  return answered_ ? std::string_view() : After(now);
}

// A request made here does not hold frames back; only the one from Sending does.
std::string_view FlowControl::After(Clock::time_point now) {
  if (!settings_.ask_position || gave_up_ || awaited_count_ == kMostAwaited) return {};
  return Ask(now, false);
}

bool FlowControl::MaySend(Clock::time_point now) {
  // Awaiting comes first because it drops expired requests, which Holding would otherwise still
  // count.
  const bool may = !(Awaiting(now) && Holding()) &&
                   (settings_.line_bytes_per_second == 0 || now >= line_free_at_);
  if (!may) held_back_ = true;
  return may;
}

std::string_view FlowControl::Sending(std::size_t bytes, Clock::time_point now, bool may_ask) {
  held_back_ = false;
  if (bytes == 0) return {};
  Add(bytes, now);
  // At most one frame request is outstanding, and only once the estimated backlog, these bytes
  // included, reaches the threshold.
  if (!may_ask || !settings_.ask_position || gave_up_ || FrameRequestAwaited() ||
      awaited_count_ == kMostAwaited || in_flight_ < static_cast<double>(kBytesWorthAsking)) {
    return {};
  }
  return Ask(now, true);
}

void FlowControl::Answered(int answers, Clock::time_point now) {
  const std::size_t taken = std::min(static_cast<std::size_t>(std::max(answers, 0)),
                                     awaited_count_);
  if (taken == 0) return;  // late, or nobody asked: it tells nothing
  answered_ = true;
  for (std::size_t i = 0; i < taken; ++i) {
    const Request& request = awaited_[i];
    const Clock::duration trip = std::max(now - request.sent, Clock::duration::zero());
    // Only bytes since the previous answered request count. With 1000 shown and a request through
    // 5000, a 0.5 s trip means 4000 bytes at 8000 a second. The rate never falls, as a trip also
    // contains the line's delay.
    const std::size_t outstanding = request.bytes_through - bytes_shown_;
    bytes_shown_ = request.bytes_through;
    // A small request's trip is the line's own; a large one's is mostly its bytes' time.
    if (outstanding < kBytesWorthAsking) round_trip_ = trip;
    const double seconds = std::chrono::duration<double>(trip).count();
    if (seconds > 0) rate_ = std::max(rate_, static_cast<double>(outstanding) / seconds);
  }
  std::copy(awaited_.begin() + static_cast<std::ptrdiff_t>(taken),
            awaited_.begin() + static_cast<std::ptrdiff_t>(awaited_count_), awaited_.begin());
  awaited_count_ -= taken;
  // The terminal has shown everything up to the request answered last.
  if (awaited_count_ == 0) in_flight_ = 0;
  // Those still awaited are given up as the line now measured says, not as a line never
  // heard from would.
  for (std::size_t i = 0; i < awaited_count_; ++i) {
    Request& request = awaited_[i];
    // Taking the minimum means a new measurement can shorten a wait but never extend it.
    request.deadline =
        std::min(request.deadline, BoundFor(request.sent, request.bytes_through - bytes_shown_));
  }
}

FlowControl::Patience FlowControl::PatienceAt(Clock::time_point now) const {
  // On a line of 30 bytes a second with no round trip known, this gives 50 + 100 = 150 ms before
  // the adjustments below.
  Clock::duration patience = std::chrono::milliseconds(50);
  if (round_trip_) patience = std::max(patience, 2 * *round_trip_);
  // A few bytes' time on a slow line: a byte at 300 baud takes 33 ms.
  if (settings_.line_bytes_per_second > 0) patience += TimeFor(3, settings_.line_bytes_per_second);
  Patience result{patience, patience};
  if (awaited_count_ > 0 && now < awaited_.front().deadline) {
    result.escape = std::max(result.escape, Clock::duration(kAnswerPatience));
    result.sequence = std::max(result.sequence, Clock::duration(kAnswerPatience));
  }
  result.escape = std::min(result.escape, Clock::duration(kMostPatience));
  result.sequence = std::min(result.sequence, Clock::duration(kMostPatience));
  return result;
}

bool FlowControl::Awaiting(Clock::time_point now) {
  if (awaited_count_ > 0 && now >= awaited_.front().deadline) {
    // Giving up discards every request, so later replies find none to match, and gave_up_ stops
    // further asking.
    awaited_count_ = 0;
    gave_up_ = true;
  }
  return awaited_count_ > 0;
}

std::optional<FlowControl::Clock::time_point> FlowControl::deadline() const {
  std::optional<Clock::time_point> due;
  if (awaited_count_ > 0) due = awaited_.front().deadline;
  // A frame held for the line's own speed goes once the line is free, answer or none.
  if (held_back_ && settings_.line_bytes_per_second > 0 && (!due || line_free_at_ < *due)) {
    due = line_free_at_;
  }
  return due;
}

void FlowControl::Add(std::size_t bytes, Clock::time_point now) {
  bytes_sent_ += bytes;
  // InFlight must run before in_flight_at_ moves, or the time elapsed since the last send would be
  // lost.
  in_flight_ = InFlight(now) + static_cast<double>(bytes);
  in_flight_at_ = now;
  if (settings_.line_bytes_per_second > 0) {
    // Idle time earns no credit, and bytes queue behind earlier ones: at 100 bytes a second, 50
    // more on a line free in 0.2 s make it free in 0.7 s.
    line_free_at_ = std::max(now, line_free_at_) +
                    TimeFor(static_cast<double>(bytes), settings_.line_bytes_per_second);
  }
}

std::string_view FlowControl::Ask(Clock::time_point now, bool holds) {
  // Counted first, so bytes_sent_ covers the request itself. Callers have already checked that
  // awaited_ has room.
  Add(kPositionRequest.size(), now);
  awaited_[awaited_count_++] = {now, BoundFor(now, bytes_sent_ - bytes_shown_), bytes_sent_,
                                holds};
  return kPositionRequest;
}

FlowControl::Clock::time_point FlowControl::BoundFor(Clock::time_point sent,
                                                     std::size_t outstanding) const {
  // Until a round trip is known, the bound rests on the whole backlog at the slowest rate.
  // Afterwards twice the expected time is allowed: 4000 bytes at 8000 a second add 1 s to the
  // trips.
  if (!answered_ || !round_trip_) {
    return sent + TimeFor(in_flight_, SlowestBytesPerSecond()) + kFirstAnswerMargin;
  }
  const Clock::duration trips =
      std::max(Clock::duration(kLeastAwaited), kRoundTripsAwaited * *round_trip_);
  return sent + trips + TimeFor(2.0 * static_cast<double>(outstanding), rate_);
}

bool FlowControl::Holding() const {
  // A terminal never heard from may not answer at all: nothing waits for it.
  return answered_ && FrameRequestAwaited();
}

bool FlowControl::FrameRequestAwaited() const {
  const auto end = awaited_.begin() + static_cast<std::ptrdiff_t>(awaited_count_);
  return std::any_of(awaited_.begin(), end, [](const Request& request) { return request.holds; });
}

double FlowControl::InFlight(Clock::time_point now) const {
  const double elapsed = std::chrono::duration<double>(now - in_flight_at_).count();
  // The backlog is assumed to drain at the slowest rate since the last send, stopping at zero.
  return std::max(0.0, in_flight_ - std::max(0.0, elapsed) * SlowestBytesPerSecond());
}

int FlowControl::SlowestBytesPerSecond() const {
  const int line = settings_.line_bytes_per_second;
  // An unset speed (0) and anything faster than the constant both count as the constant.
  return line > 0 && line < kSlowLineBytesPerSecond ? line : kSlowLineBytesPerSecond;
}

}  // namespace grixzarn
