/*
 * Makes a uniquely named folder on disk, lets a test write and read files in it by name, and
 * deletes it on destruction. The narrow path_ is the only state; each method widens it again
 * before it touches the disk.
 */
#include "console/files/windows/scratch_folder.h"

#include <windows.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>

#include "console/files/windows/file_system.h"

namespace grixzarn::test_support {

ScratchFolder::ScratchFolder() {
  const std::filesystem::path base = std::filesystem::temp_directory_path();
  for (unsigned attempt = 0; attempt < 100; ++attempt) {
    const std::filesystem::path folder =
        base / ("grixzarn-" + std::to_string(GetCurrentProcessId()) + "-" +
                std::to_string(GetTickCount64()) + "-" + std::to_string(attempt));
    // Creation fails on a name already taken, so success means this object made the folder; any
    // failure moves on to the next attempt number.
    if (CreateDirectoryW(folder.wstring().c_str(), nullptr)) {
      path_ = NarrowName(folder.wstring());
      return;
    }
  }
  throw std::runtime_error("no scratch folder could be made");
}

ScratchFolder::~ScratchFolder() {
  // Given an error code, a listing that cannot start yields no entries and a failed removal does
  // not throw out of the destructor.
  std::error_code ignored;
  // Read-only files are made writable first: removal would be refused otherwise.
  for (const auto& entry : std::filesystem::directory_iterator(WideName(path_), ignored)) {
    SetFileAttributesW(entry.path().wstring().c_str(), FILE_ATTRIBUTE_NORMAL);
  }
  std::filesystem::remove_all(WideName(path_), ignored);
}

void ScratchFolder::Put(std::string_view name, std::string_view bytes) const {
  // Binary mode keeps "\n" from being written as "\r\n".
  std::ofstream out(std::filesystem::path(WideName(PathOf(name))), std::ios::binary);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

std::string ScratchFolder::Contents(std::string_view name) const {
  std::ifstream in(std::filesystem::path(WideName(PathOf(name))), std::ios::binary);
  // An empty file still opens and gives "", which tells it from a missing one.
  if (!in) return "<none>";
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

unsigned long ScratchFolder::AttributesOf(std::string_view name) const {
  return GetFileAttributesW(WideName(PathOf(name)).c_str());
}

}  // namespace grixzarn::test_support
