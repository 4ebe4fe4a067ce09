/*
 * Builds control sequences by appending to the caller's string, and computes sizes that must equal
 * the bytes appended, because moves are priced by them before being written.
 */
#include "console/presenter/presenter_sequences.h"

namespace grixzarn::sequences {

int DigitCount(int value) {
  int digits = 1;
  for (; value >= 10; value /= 10) ++digits;
  return digits;
}

void AppendDecimal(std::string& out, int value) {
  char digits[12];
  int size = 0;
  // Digits come out lowest first and are then written backwards; the loop runs at least once, so 0
  // gives one digit, which cursor style 0 needs.
  do {
    digits[size++] = static_cast<char>('0' + value % 10);
    value /= 10;
  } while (value > 0);
  while (size > 0) out += digits[--size];
}

void AppendCsiCount(std::string& out, int count, char final) {
  out += "\x1b[";
  if (count != 1) AppendDecimal(out, count);
  out += final;
}

int CsiCountSize(int count) { return 3 + (count != 1 ? DigitCount(count) : 0); }

void AppendCursorPosition(std::string& out, int row, int column) {
  out += "\x1b[";
  // Row 1 is left out only together with column 1: (1, 5) is sent as 1;5, the 6 bytes
  // CursorPositionSize gives.
  if (row != 1 || column != 1) {
    AppendDecimal(out, row);
    if (column != 1) {
      out += ';';
      AppendDecimal(out, column);
    }
  }
  out += 'H';
}

int CursorPositionSize(int row, int column) {
  if (row == 1 && column == 1) return 3;
  return 3 + DigitCount(row) + (column != 1 ? 1 + DigitCount(column) : 0);
}

void AppendScrollRegion(std::string& out, int top, int bottom) {
  out += "\x1b[";
  AppendDecimal(out, top);
  out += ';';
  AppendDecimal(out, bottom);
  out += 'r';
}

void AppendDecCursorStyle(std::string& out, int style) {
  out += "\x1b[";
  AppendDecimal(out, style);
  out += " q";
}

void AppendLinuxCursorSize(std::string& out, int size) {
  out += "\x1b[?";
  AppendDecimal(out, size);
  out += 'c';
}

}  // namespace grixzarn::sequences
