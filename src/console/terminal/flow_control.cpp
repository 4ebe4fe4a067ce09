#include "console/terminal/flow_control.h"

#include <algorithm>

namespace grixzarn {

namespace {

FlowControl::Clock::duration TimeFor(double bytes, int bytes_per_second) {
  return std::chrono::duration_cast<FlowControl::Clock::duration>(
      std::chrono::duration<double>(bytes / bytes_per_second));
}

}  // namespace

FlowControl::FlowControl(FlowSettings settings) : settings_(settings) {}

std::string_view FlowControl::Probe(Clock::time_point now) {
  return answered_ ? std::string_view() : After(now);
}

std::string_view FlowControl::After(Clock::time_point now) {
  if (!settings_.ask_position || gave_up_ || awaited_count_ == kMostAwaited) return {};
  return Ask(now, false);
}

bool FlowControl::MaySend(Clock::time_point now) {
  const bool may = !(Awaiting(now) && Holding()) &&
                   (settings_.line_bytes_per_second == 0 || now >= line_free_at_);
  if (!may) held_back_ = true;
  return may;
}

std::string_view FlowControl::Sending(std::size_t bytes, Clock::time_point now, bool may_ask) {
  held_back_ = false;
  if (bytes == 0) return {};
  Add(bytes, now);
  if (!may_ask || !settings_.ask_position || gave_up_ || Holding() ||
      awaited_count_ == kMostAwaited || in_flight_ < static_cast<double>(kBytesWorthAsking)) {
    return {};
  }
  return Ask(now, true);
}

void FlowControl::Answered(int answers) {
  if (answers <= 0) return;
  answered_ = true;
  const std::size_t taken = std::min(static_cast<std::size_t>(answers), awaited_count_);
  std::copy(awaited_.begin() + static_cast<std::ptrdiff_t>(taken),
            awaited_.begin() + static_cast<std::ptrdiff_t>(awaited_count_), awaited_.begin());
  awaited_count_ -= taken;
  // The terminal has shown everything up to the request answered last.
  if (awaited_count_ == 0) in_flight_ = 0;
}

bool FlowControl::Awaiting(Clock::time_point now) {
  if (awaited_count_ > 0 && now >= awaited_.front().deadline) {
    awaited_count_ = 0;
    gave_up_ = true;
  }
  return awaited_count_ > 0;
}

std::optional<FlowControl::Clock::time_point> FlowControl::deadline() const {
  if (awaited_count_ > 0) return awaited_.front().deadline;
  if (held_back_ && settings_.line_bytes_per_second > 0) return line_free_at_;
  return std::nullopt;
}

void FlowControl::Add(std::size_t bytes, Clock::time_point now) {
  in_flight_ = InFlight(now) + static_cast<double>(bytes);
  in_flight_at_ = now;
  if (settings_.line_bytes_per_second > 0) {
    line_free_at_ = std::max(now, line_free_at_) +
                    TimeFor(static_cast<double>(bytes), settings_.line_bytes_per_second);
  }
}

std::string_view FlowControl::Ask(Clock::time_point now, bool holds) {
  Add(kPositionRequest.size(), now);
  awaited_[awaited_count_++] = {
      now + TimeFor(in_flight_, SlowestBytesPerSecond()) + kAnswerMargin, holds};
  return kPositionRequest;
}

bool FlowControl::Holding() const {
  const auto end = awaited_.begin() + static_cast<std::ptrdiff_t>(awaited_count_);
  return std::any_of(awaited_.begin(), end, [](const Request& request) { return request.holds; });
}

double FlowControl::InFlight(Clock::time_point now) const {
  const double elapsed = std::chrono::duration<double>(now - in_flight_at_).count();
  return std::max(0.0, in_flight_ - std::max(0.0, elapsed) * SlowestBytesPerSecond());
}

int FlowControl::SlowestBytesPerSecond() const {
  const int line = settings_.line_bytes_per_second;
  return line > 0 && line < kSlowLineBytesPerSecond ? line : kSlowLineBytesPerSecond;
}

}  // namespace grixzarn
