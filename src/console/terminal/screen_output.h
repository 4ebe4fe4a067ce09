#pragma once
// How the screen model reaches a terminal, whatever the terminal can show of it: the cells of
// a full screen, or the plain lines of a terminal without cursor addressing. What every
// terminal gets alike is done here once: the bells owed since the last frame ring with the
// next one, once a burst (BellBurst), and the end shows the last frame, whatever held
// frames back before it.

#include <chrono>
#include <string>

#include "console/terminal/bell_burst.h"
#include "console/text_screen.h"

namespace grixzarn {

class ScreenOutput {
 public:
  using Clock = std::chrono::steady_clock;

  explicit ScreenOutput(TextScreen& screen) : screen_(screen) {}
  virtual ~ScreenOutput() = default;
  ScreenOutput(const ScreenOutput&) = delete;
  ScreenOutput& operator=(const ScreenOutput&) = delete;

  // Sets the terminal up for the session; also how a session resumes after the terminal was
  // given back (a stop).
  void Begin();
  // Brings the terminal up to date with the model, in one write, unless the terminal may
  // not take a frame now (MaySend): the model's latest state then goes out at a later call.
  // The bells rung since the last frame ring once with it, however many there were, and not
  // again in the same burst: a paste of refused keys is one bell, not a storm of them.
  void Show();
  // The terminal changed size: the next frame paints all of it that fits.
  void Resized();
  // Shows the last frame, whatever MaySend says, and gives the terminal back. Harmless to
  // repeat.
  void End();
  // The bytes End would send after the frame last shown, for a crash handler.
  virtual std::string CrashRestoreBytes() const { return {}; }

 protected:
  TextScreen& screen() const { return screen_; }

 private:
  // What Begin sends, and End after the last frame.
  virtual void Enter() {}
  virtual void Leave() {}
  virtual void TakeSize() {}
  // Whether a frame may go out at `now`.
  virtual bool MaySend(Clock::time_point /*now*/) { return true; }
  // Sends the model's frame, with the bell when `ring`; `ending`: the last frame.
  virtual void Send(bool ring, bool ending, Clock::time_point now) = 0;

  TextScreen& screen_;  // not const: showing takes the bells it rang
  BellBurst bells_;
  bool begun_ = false;
  bool ending_ = false;
};

}  // namespace grixzarn
