#include "console/terminal/flow_control.h"

#include <termios.h>

#include <algorithm>

namespace grixzarn {

namespace {

constexpr int kBitsPerByte = 10;  // a start bit, eight data bits, a stop bit
// Output speeds from here up are those of a pty or a fast link: nothing to pace.
constexpr speed_t kUnpacedSpeed = B38400;

FlowControl::Clock::duration TimeFor(double bytes, int bytes_per_second) {
  return std::chrono::duration_cast<FlowControl::Clock::duration>(
      std::chrono::duration<double>(bytes / bytes_per_second));
}

}  // namespace

FlowControl::FlowControl(FlowSettings settings) : settings_(settings) {}

bool FlowControl::MaySend(Clock::time_point now) {
  const bool may =
      !Awaiting(now) && (settings_.line_bytes_per_second == 0 || now >= line_free_at_);
  if (!may) held_back_ = true;
  return may;
}

std::string_view FlowControl::Sending(std::size_t bytes, Clock::time_point now, bool may_ask) {
  held_back_ = false;
  if (bytes == 0) return {};
  const auto add = [&](std::size_t count) {
    in_flight_ = InFlight(now) + static_cast<double>(count);
    in_flight_at_ = now;
    if (settings_.line_bytes_per_second > 0) {
      line_free_at_ = std::max(now, line_free_at_) +
                      TimeFor(static_cast<double>(count), settings_.line_bytes_per_second);
    }
  };
  add(bytes);
  if (!may_ask || !settings_.ask_position || gave_up_ || awaiting_ ||
      in_flight_ < static_cast<double>(kBytesWorthAsking)) {
    return {};
  }
  add(kPositionRequest.size());
  awaiting_ = true;
  answer_deadline_ = now + TimeFor(in_flight_, SlowestBytesPerSecond()) + kAnswerMargin;
  return kPositionRequest;
}

void FlowControl::Answered(int answers) {
  if (answers <= 0 || !awaiting_) return;
  // The terminal has shown everything up to the request, and nothing was sent after it.
  awaiting_ = false;
  in_flight_ = 0;
}

bool FlowControl::Awaiting(Clock::time_point now) {
  if (awaiting_ && now >= answer_deadline_) {
    awaiting_ = false;
    gave_up_ = true;
  }
  return awaiting_;
}

std::optional<FlowControl::Clock::time_point> FlowControl::deadline() const {
  if (awaiting_) return answer_deadline_;
  if (held_back_ && settings_.line_bytes_per_second > 0) return line_free_at_;
  return std::nullopt;
}

double FlowControl::InFlight(Clock::time_point now) const {
  const double elapsed = std::chrono::duration<double>(now - in_flight_at_).count();
  return std::max(0.0, in_flight_ - std::max(0.0, elapsed) * SlowestBytesPerSecond());
}

int FlowControl::SlowestBytesPerSecond() const {
  const int line = settings_.line_bytes_per_second;
  return line > 0 && line < kSlowLineBytesPerSecond ? line : kSlowLineBytesPerSecond;
}

int LineBytesPerSecond(int fd) {
  termios settings{};
  if (tcgetattr(fd, &settings) != 0) return 0;
  static constexpr struct {
    speed_t speed;
    int baud;
  } kSpeeds[] = {{B50, 50},     {B75, 75},     {B110, 110},   {B134, 134},   {B150, 150},
                 {B200, 200},   {B300, 300},   {B600, 600},   {B1200, 1200}, {B1800, 1800},
                 {B2400, 2400}, {B4800, 4800}, {B9600, 9600}, {B19200, 19200}};
  static_assert(B19200 < kUnpacedSpeed);
  const speed_t speed = cfgetospeed(&settings);
  for (const auto& [known, baud] : kSpeeds) {
    if (speed == known) return std::max(1, baud / kBitsPerByte);
  }
  return 0;  // B0 (hang up), 38400 and faster, or a speed this table does not know
}

}  // namespace grixzarn
