#pragma once
// Where an operation was called from: the place a failure report's address is derived from.
// Taken as a default argument, `CallSite where = CallSite::current()`, it names the caller's
// line, as std::source_location would. Our own type because not every toolchain we build
// with has that one: clang 14 over libstdc++ 12 (the fuzz build) lacks the builtin the
// library needs, and g++ 12 lacks __builtin_COLUMN. Each gets the same file, line and column.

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
    return CallSite(where.file_name(), where.line(), where.column());
  }
#else
  static constexpr CallSite current(const char* file = __builtin_FILE(),
                                    std::uint_least32_t line = __builtin_LINE(),
                                    std::uint_least32_t column = __builtin_COLUMN()) noexcept {
    return CallSite(file, line, column);
  }
#endif

  constexpr const char* file_name() const noexcept { return file_; }
  constexpr std::uint_least32_t line() const noexcept { return line_; }
  constexpr std::uint_least32_t column() const noexcept { return column_; }

 private:
  constexpr CallSite(const char* file, std::uint_least32_t line, std::uint_least32_t column)
      : file_(file), line_(line), column_(column) {}

  const char* file_;
  std::uint_least32_t line_;
  std::uint_least32_t column_;
};

}  // namespace grixzarn
