#include "console/run_error.h"

#include <gtest/gtest.h>

#include "console/call_site.h"

namespace grixzarn {
namespace {

// The address is the FNV-1a hash of the file's base name (folded to 16 bits) and the line:
// what tests/tools/where_failed.py decodes, and the same from every compiler.
TEST(ErrorAddress, NamesTheFileAndTheLineOfTheCallAndNothingMore) {
  const ErrorAddress here = ErrorAddress::Of(CallSite::current());
  EXPECT_EQ(here.segment, 0x86D3) << "the hash of \"run_error_test.cpp\"";
  EXPECT_EQ(here.offset, __LINE__ - 2);
  // Two calls at different columns of one line: compilers disagree on columns.
  const auto at = [](CallSite where) { return ErrorAddress::Of(where); };
  EXPECT_EQ(at(CallSite::current()), at(CallSite::current()));
}

}  // namespace
}  // namespace grixzarn
