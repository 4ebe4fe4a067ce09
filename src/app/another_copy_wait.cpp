/*
 * Each call, made between tries of the lock, paints the notice once it is due and then waits
 * briefly for a key, which doubles as the pause before the next try.
 */
#include "app/another_copy_wait.h"

#include <cstdint>
#include <string_view>

#include "console/program_end.h"

namespace grixzarn {

namespace {

constexpr std::string_view kAnotherCopySaving =
    "Another copy is saving these files: waiting for it (Ctrl-C stops)";
constexpr std::string_view kBreakText = "*Break*";
constexpr std::uint8_t kCtrlC = 0x03;

}  // namespace

AnotherCopyWait::~AnotherCopyWait() {
  // A wait that ended before the notice leaves the row untouched.
  if (told_) console_.PaintLastRow({});
}

void AnotherCopyWait::operator()(std::chrono::steady_clock::duration waited) {
  if (!told_ && waited >= kTellAfter) {
    console_.PaintLastRow(kAnotherCopySaving);
    told_ = true;
  }
  // A key that doesn't match is dropped here and the call returns, so the lock may be tried again
  // early.
  const auto key = console_.ReadKeyWithin(kTryEvery);
  if (key && (*key == Ordinary(kCtrlC) || *key == kCtrlBreak)) {
    console_.DiscardTypeAhead();
    Write(console_, kBreakText);
    // Unwinding skips the save in RunProgramFlow and runs the destructor, which clears the notice.
    throw BreakEnding{};
  }
}

}  // namespace grixzarn
