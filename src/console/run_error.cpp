/*
 * Turns an error code and its call site into readable text and a repeatable segment:offset
 * address. The constructors in the header finish with ComposeWhat, which looks up the message and
 * formats it into the error's own buffer, so what() merely returns a pointer. The address is
 * worked out from the call site on each request.
 */
#include "console/run_error.h"

#include <array>
#include <cstdio>
#include <cstring>
#include <utility>

#include "console/base_name.h"

namespace grixzarn {

namespace {

constexpr std::array<std::pair<int, std::string_view>, 15> kMessages{{
    {7, "Out of memory"},
    {14, "Out of string space"},
    {25, "Device fault"},
    {53, "File not found"},
    {57, "Device I/O error"},
    {61, "Disk full"},
    {62, "Input past end of file"},
    {67, "Too many files"},
    {68, "Device unavailable"},
    {70, "Permission denied"},
    {71, "Disk not ready"},
    {72, "Disk-media error"},
    {75, "Path/File access error"},
    {76, "Path not found"},
    {255, "Unprintable error"},
}};

// FNV-1a: small, and the same for the same bytes on every run and machine.
constexpr std::uint32_t Fnv1a(std::string_view bytes, std::uint32_t hash = 2166136261u) {
  for (char c : bytes) {
    hash ^= static_cast<std::uint8_t>(c);
    hash *= 16777619u;
  }
  return hash;
}

}  // namespace

// A linear search; the result views a string literal, so it stays valid for the whole run.
std::string_view RunErrorMessage(int code) {
  for (const auto& [known, message] : kMessages) {
    if (known == code) return message;
  }
  return "Unprintable error";
}

// Runs after code_, cause_ and where_ are set, since it reads all three. Text beyond what_'s 159
// characters is cut off, still terminated. Views need not end in a null byte, hence the explicit
// sizes.
void RunError::ComposeWhat() noexcept {
  const std::string_view text = message();
  const std::string_view file = BaseName(where_.file_name());
  const auto line = static_cast<unsigned long>(where_.line());
  const int text_size = static_cast<int>(text.size());
  const int file_size = static_cast<int>(file.size());
  if (!cause_) {
    std::snprintf(what_.data(), what_.size(), "%.*s at %.*s:%lu", text_size, text.data(),
                  file_size, file.data(), line);
    return;
  }
  const char* answer = cause_->error_number == 0 ? "fewer bytes stored than asked"
                                                 : std::strerror(cause_->error_number);
  std::snprintf(what_.data(), what_.size(), "%.*s (%.*s: %s) at %.*s:%lu", text_size,
                text.data(), static_cast<int>(cause_->step.size()), cause_->step.data(), answer,
                file_size, file.data(), line);
}

ErrorAddress ErrorAddress::Of(const CallSite& where) {
  // The file's base name keeps the address independent of where the tree was built; the
  // segment names the file, the offset the line within it.
  const std::uint32_t file = Fnv1a(BaseName(where.file_name()));
  // Folds the high half into the low one: 0x12345678 gives 0x1234 ^ 0x5678 = 0x444C. Different
  // files can share a segment.
  const auto segment = static_cast<std::uint16_t>(file ^ (file >> 16));
  return {segment, static_cast<std::uint16_t>(where.line())};
}

}  // namespace grixzarn
