#pragma once
// The one failure of the program: a code with its message and the place it was raised from.
// Only the service layer raises it; one handler around the program flow reports it.

#include <array>
#include <cstdint>
#include <exception>
#include <optional>
#include <string_view>

#include "console/call_site.h"

namespace grixzarn {

enum class RunErrorCode : std::uint8_t {
  kOutOfMemory = 7,
  kOutOfStringSpace = 14,
  kDeviceFault = 25,
  kFileNotFound = 53,
  kDeviceIoError = 57,
  kDiskFull = 61,
  kInputPastEndOfFile = 62,
  kTooManyFiles = 67,
  kDeviceUnavailable = 68,
  kPermissionDenied = 70,
  kDiskNotReady = 71,
  kDiskMediaError = 72,
  kPathFileAccessError = 75,
  kPathNotFound = 76,
  kUnprintableError = 255,
};

// The message of a code; "Unprintable error" for a code without a text of its own.
std::string_view RunErrorMessage(int code);

// Where a failing operation was called, as the segment:offset pair of the report. Derived
// from the calling site alone, so the same call site gives the same address in every run.
struct ErrorAddress {
  std::uint16_t segment = 0;
  std::uint16_t offset = 0;
  static ErrorAddress Of(const CallSite& where);
  friend bool operator==(const ErrorAddress&, const ErrorAddress&) = default;
};

// What the system answered, for whoever debugs a failure: the step that was refused and its
// errno. The report shows only the message; the cause travels with the error beside it.
struct RunErrorCause {
  std::string_view step;  // "rename", "write", ...: a name that lives as long as the program
  int error_number = 0;   // 0: fewer bytes stored than asked, with no errno to tell why
  friend bool operator==(const RunErrorCause&, const RunErrorCause&) = default;
};

// A std::exception, so that one no handler expected names itself ("Disk full (write: No space
// left on device) at settings_store.cpp:61"). The text is composed into the error itself:
// raising "Out of memory" allocates nothing.
class RunError : public std::exception {
 public:
  explicit RunError(RunErrorCode code, CallSite where = CallSite::current())
      : code_(code), where_(where) {
    ComposeWhat();
  }
  RunError(RunErrorCode code, RunErrorCause cause, CallSite where = CallSite::current())
      : code_(code), cause_(cause), where_(where) {
    ComposeWhat();
  }

  // The message, the refused step and its errno's text, and the file and line raised from.
  const char* what() const noexcept override { return what_.data(); }

  RunErrorCode code() const { return code_; }
  std::string_view message() const { return RunErrorMessage(static_cast<int>(code_)); }
  // Empty for failures that are not the system's answer (input past its end, say).
  const std::optional<RunErrorCause>& cause() const { return cause_; }
  const CallSite& where() const { return where_; }
  ErrorAddress address() const { return ErrorAddress::Of(where_); }

 private:
  void ComposeWhat() noexcept;

  RunErrorCode code_;
  std::optional<RunErrorCause> cause_;
  CallSite where_;
  std::array<char, 160> what_{};
};

}  // namespace grixzarn
