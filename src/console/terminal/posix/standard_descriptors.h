#pragma once
// The three standard descriptors, made safe to rely on before anything else is opened.

namespace grixzarn {

// Puts /dev/null on each of standard input, output and error that is closed. Left closed, the
// next descriptor the program opens (its wake pipe, a file) would take the number and be read
// as the keyboard or written as the screen. So closed input reads as an empty file and
// closed output goes nowhere. Call first thing in main.
void OpenClosedStandardDescriptors();

}  // namespace grixzarn
