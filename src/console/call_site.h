#pragma once
// Where an operation was called from: the place a failure report's address is derived from.
// Taken as a default argument, `CallSite where = CallSite::current()`, it names the caller's
// file and line, as std::source_location would. Our own type because not every toolchain we
// build with has that one: clang 14 over libstdc++ 12 (the fuzz build) lacks the builtin the
// library needs. No column: g++ and clang put a call's column at different tokens of it, and
// a report must name the same place whoever built the program.

#include <cstdint>
#if __has_include(<source_location>)
#include <source_location>
#endif

namespace grixzarn {

class CallSite {
 public:
#if defined(__cpp_lib_source_location)
  static constexpr CallSite current(
      std::source_location where = std::source_location::current()) noexcept {
    return CallSite(where.file_name(), where.line());
  }
#else
  static constexpr CallSite current(const char* file = __builtin_FILE(),
                                    std::uint_least32_t line = __builtin_LINE()) noexcept {
    return CallSite(file, line);
  }
#endif

  constexpr const char* file_name() const noexcept { return file_; }
  constexpr std::uint_least32_t line() const noexcept { return line_; }

 private:
  constexpr CallSite(const char* file, std::uint_least32_t line) : file_(file), line_(line) {}

  const char* file_;
  std::uint_least32_t line_;
};

}  // namespace grixzarn
