/*
 * Gives a test its own directory under the temporary folder and removes it with its contents when
 * the object is destroyed. Files are read and written with standard streams, independent of the
 * file services being tested.
 */
#include "file_test_directory.h"

#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>

namespace grixzarn::test_support {

TestDirectory::TestDirectory() {
  const char* base = std::getenv("TMPDIR");
  // An unset or empty TMPDIR falls back to /tmp.
  std::string pattern = std::string(base != nullptr && *base != '\0' ? base : "/tmp") +
                        "/grixzarn-test-XXXXXX";
  // mkdtemp replaces the six X characters in place, so the string must be writable and is kept
  // only after success.
  if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
  path_ = pattern;
}

TestDirectory::~TestDirectory() {
  // Errors are collected and dropped, because a destructor must not throw.
  std::error_code ignored;
  // Give back write permission that a test took away, so that everything can be removed.
  std::filesystem::permissions(path_, std::filesystem::perms::owner_all,
                               std::filesystem::perm_options::add, ignored);
  std::filesystem::remove_all(path_, ignored);
}

void TestDirectory::WriteFile(std::string_view name, std::string_view bytes) const {
  std::ofstream out(PathOf(name), std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  if (!out) throw std::runtime_error("cannot write test file");
}

std::optional<std::string> TestDirectory::ReadFile(std::string_view name) const {
  std::ifstream in(PathOf(name), std::ios::binary);
  // Tells a file that cannot be opened from an empty one, which gives "".
  if (!in) return std::nullopt;
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::vector<std::string> TestDirectory::Names(std::string_view subdirectory) const {
  std::vector<std::string> names;
  const std::string listed = subdirectory.empty() ? path_ : PathOf(subdirectory);
  for (const auto& entry : std::filesystem::directory_iterator(listed)) {
    names.push_back(entry.path().filename().string());
  }
  // Directory iteration has no set order; sorting lets tests compare with fixed lists.
  std::sort(names.begin(), names.end());
  return names;
}

bool RunningAsRoot() { return ::geteuid() == 0; }

pid_t EndedProcessId() {
  const pid_t child = ::fork();
  if (child == 0) ::_exit(0);
  // Waiting reaps the child, so the returned id no longer names a process, until the system reuses
  // it.
  if (child < 0 || ::waitpid(child, nullptr, 0) != child) throw std::runtime_error("no child");
  return child;
}

}  // namespace grixzarn::test_support
