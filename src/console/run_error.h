#pragma once
// The one failure of the program: a code with its message and the place it was raised from.
// Only the service layer raises it; one handler around the program flow reports it.

#include <cstdint>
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

class RunError {
 public:
  explicit RunError(RunErrorCode code, CallSite where = CallSite::current())
      : code_(code), where_(where) {}

  RunErrorCode code() const { return code_; }
  std::string_view message() const { return RunErrorMessage(static_cast<int>(code_)); }
  const CallSite& where() const { return where_; }
  ErrorAddress address() const { return ErrorAddress::Of(where_); }

 private:
  RunErrorCode code_;
  CallSite where_;
};

}  // namespace grixzarn
