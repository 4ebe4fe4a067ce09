// The unit tests' main: GoogleTest's own, and where GRIXZARN_SKIP_DIR names a folder, a
// listener that writes each skipped test there with its reason, so that `make test` can say
// at its end what did not run and why. A test only calls GTEST_SKIP() << "reason".
//
// Each process appends to a file of its own (ctest runs the tests side by side), one line a
// test: its name, a tab, the reason on one line.

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <string>
#include <utility>

namespace {

// The messages of the skips a result holds, joined; empty when none was given.
std::string SkipMessages(const testing::TestResult& result) {
  std::string reason;
  for (int i = 0; i < result.total_part_count(); ++i) {
    const testing::TestPartResult& part = result.GetTestPartResult(i);
    if (!part.skipped() || *part.message() == '\0') continue;
    if (!reason.empty()) reason += "; ";
    reason += part.message();
  }
  for (char& c : reason) {
    if (c == '\n' || c == '\t') c = ' ';
  }
  return reason;
}

class SkipRecorder : public testing::EmptyTestEventListener {
 public:
  explicit SkipRecorder(std::string path) : path_(std::move(path)) {}

  void OnTestEnd(const testing::TestInfo& test) override {
    if (!test.result()->Skipped()) return;
    std::string reason = SkipMessages(*test.result());
    if (reason.empty()) reason = "no reason given";
    std::ofstream(path_, std::ios::app)
        << test.test_suite_name() << '.' << test.name() << '\t' << reason << '\n';
  }

 private:
  std::string path_;
};

}  // namespace

int main(int argc, char** argv) {
  testing::InitGoogleTest(&argc, argv);
  if (const char* folder = std::getenv("GRIXZARN_SKIP_DIR"); folder != nullptr && *folder) {
    std::string path = std::string(folder) + "/unit-" + std::to_string(::getpid()) + ".tsv";
    testing::UnitTest::GetInstance()->listeners().Append(new SkipRecorder(std::move(path)));
  }
  return RUN_ALL_TESTS();
}
