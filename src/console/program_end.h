#pragma once
// The two ways out of the program that are not failures. Each is thrown from where the
// program ends and caught by the handler around the program flow, so every exit path
// unwinds through the same steps (files closed, terminal given back).

namespace grixzarn {

// The normal end: EndProgram, exit code 0.
struct ProgramEnd {
  int exit_code = 0;
};

// A break typed during a line entry, after "*Break*" has been written.
struct BreakEnding {};

// An ending asked from outside while the program waited for a key (the link dropped, or
// SIGTERM, SIGINT or SIGQUIT from another process): no file is written, exit code
// 128 plus the signal number.
struct SignalEnding {
  int signal_number = 0;
};

}  // namespace grixzarn
