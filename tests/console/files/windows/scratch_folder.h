#pragma once
// A fresh folder under the system's temporary folder for one test, removed with everything
// in it when the test ends; file names within it are UTF-8 as on the seam.

#include <string>
#include <string_view>

namespace grixzarn::test_support {

class ScratchFolder {
 public:
  ScratchFolder();
  ~ScratchFolder();
  ScratchFolder(const ScratchFolder&) = delete;
  ScratchFolder& operator=(const ScratchFolder&) = delete;

  const std::string& path() const { return path_; }
  std::string PathOf(std::string_view name) const { return path_ + "\\" + std::string(name); }
  void Put(std::string_view name, std::string_view bytes) const;
  // The whole file, or "<none>" where there is none.
  std::string Contents(std::string_view name) const;
  // The file's attributes (GetFileAttributesW), 0xFFFFFFFF where there is none.
  unsigned long AttributesOf(std::string_view name) const;

 private:
  std::string path_;
};

}  // namespace grixzarn::test_support
