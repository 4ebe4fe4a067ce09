#pragma once
// A fresh directory for one test, removed with everything in it afterwards.

#include <sys/types.h>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace grixzarn::test_support {

class TestDirectory {
 public:
  TestDirectory();
  ~TestDirectory();
  TestDirectory(const TestDirectory&) = delete;
  TestDirectory& operator=(const TestDirectory&) = delete;

  const std::string& path() const { return path_; }
  std::string PathOf(std::string_view name) const { return path_ + "/" + std::string(name); }

  void WriteFile(std::string_view name, std::string_view bytes) const;
  // Empty when there is no such file.
  std::optional<std::string> ReadFile(std::string_view name) const;
  // Every entry of the directory, or of one inside it, sorted.
  std::vector<std::string> Names(std::string_view subdirectory = {}) const;

 private:
  std::string path_;
};

// Root ignores file modes, so tests that rely on them cannot run as root.
bool RunningAsRoot();

// The id of a process that has ended: what a run killed earlier leaves in its file names.
pid_t EndedProcessId();

}  // namespace grixzarn::test_support
