// Tests that skip, for tests/tools/skip_summary_check.py: one with a reason over two lines, one
// with none, and one that runs.
#include <gtest/gtest.h>

TEST(SkipProbe, SkipsWithAReason) { GTEST_SKIP() << "a reason\nover two lines"; }
TEST(SkipProbe, SkipsWithoutAReason) { GTEST_SKIP(); }
TEST(SkipProbe, Runs) { SUCCEED(); }
