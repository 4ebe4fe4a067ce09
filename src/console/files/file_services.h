#pragma once
// The file operations of the program, DOS style: each either does its job or raises the
// RunError that ends the program, naming the caller's site. Files are named relative to one
// directory (the current one when the program runs) and found there in any letter case.
//
// A RunError leaves the failing file open (except after "Disk full" from a write, and in
// Close: that file is closed first), so that the failure report is written before anything
// is flushed; CloseAllOpenFiles then closes what is left.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <source_location>
#include <span>
#include <string>
#include <string_view>

#include "console/files/error_mapping.h"
#include "console/files/file_system.h"
#include "console/run_error.h"

namespace grixzarn {

// An open file, by its number in the registry of FileServices.
struct FileHandle {
  int number = 0;
  friend bool operator==(const FileHandle&, const FileHandle&) = default;
};

// Buffered output is written out when this much is waiting, and at closing.
inline constexpr std::size_t kOutputBufferSize = 512;

class FileServices {
 public:
  explicit FileServices(FileSystem& file_system, std::string directory = ".");
  // A safety net only: closes whatever is still open, silently; an unfinished replacement
  // is discarded.
  ~FileServices();
  FileServices(const FileServices&) = delete;
  FileServices& operator=(const FileServices&) = delete;

  // Opens the file read-write without cutting it, creating it empty when missing. Where
  // read-write is refused, it opens write-only, and where that is refused too, read-only;
  // neither fallback is reported. A name that is not a regular file is refused.
  FileHandle OpenRandom(std::string_view name,
                        std::source_location where = std::source_location::current());

  // Opens the file for output. An existing file must accept writing (it is checked but not
  // cut); the output goes to a new file beside it which takes its place, with its permission
  // bits, only at Close, so a failure on the way leaves the old file whole. When that file
  // cannot be made, the output goes into the old file, cut just before the first bytes are
  // written (or at closing). A symbolic link keeps pointing at the file it names.
  FileHandle OpenOutput(std::string_view name,
                        std::source_location where = std::source_location::current());

  void Seek(FileHandle file, std::uint64_t offset,
            std::source_location where = std::source_location::current());
  // Reads until `into` is full or the file ends; returns how many bytes were read.
  std::size_t Read(FileHandle file, std::span<std::uint8_t> into,
                   std::source_location where = std::source_location::current());
  // Writes every byte at once. Storing fewer is "Disk full", with the file closed first.
  void Write(FileHandle file, std::span<const std::uint8_t> bytes,
             std::source_location where = std::source_location::current());
  // Collects output in the file's buffer, writing it out whenever it fills.
  void WriteBuffered(FileHandle file, std::string_view bytes,
                     std::source_location where = std::source_location::current());
  // Writes out buffered output, syncs what was written and closes; an output file takes
  // its place under its name. The file is closed and forgotten even when this fails.
  void Close(FileHandle file, std::source_location where = std::source_location::current());

  // For the end of the program: closes every file still open, flushing buffered output.
  // A file whose flush fails is closed and forgotten first, then `report` gets the failure
  // ("Disk full" or "Device I/O error"); it is reported once. An unfinished output file was
  // interrupted by a failure: it is discarded, so the file it would replace stays whole.
  void CloseAllOpenFiles(const std::function<void(const RunError&)>& report,
                         std::source_location where = std::source_location::current());

  std::size_t open_file_count() const { return open_files_.size(); }

 private:
  struct OpenFile {
    int descriptor = -1;
    std::string path;             // the file written; for a replacement, the new file
    std::string replaces;         // for a replacement, the file it takes the place of
    OpenMode mode = OpenMode::kRandom;
    bool readable = false;
    int write_refusal = 0;        // the errno that refused writing; 0 when writable
    bool cut_pending = false;     // an existing output file not yet cut
    bool written = false;         // bytes went out since opening: sync them at closing
    std::string output;           // buffered bytes not yet written
  };
  struct Failure {
    FileStep step;
    int error_number;             // 0: fewer bytes stored than asked, without an errno
  };

  std::string PathOf(std::string_view name);
  std::string LinkTarget(const std::string& path, std::source_location where);
  void RefuseIfNotRegular(const std::string& path, std::source_location where);
  RunErrorCode CreateFailure(const std::string& directory, int error_number,
                             OpenMode mode);
  int CreateReplacement(const std::string& target, const struct stat* existing,
                        std::string& path);
  FileHandle Register(OpenFile file);
  OpenFile& Find(FileHandle file);

  std::optional<Failure> SendOut(OpenFile& file, std::span<const std::uint8_t> bytes,
                                 std::size_t& sent);
  void WriteOut(FileHandle handle, OpenFile& file, std::source_location where);
  [[noreturn]] void Fail(FileHandle handle, OpenFile& file, const Failure& failure,
                         std::source_location where);
  std::optional<Failure> FlushAndClose(OpenFile& file);
  void Discard(OpenFile& file);
  [[noreturn]] static void Raise(RunErrorCode code, std::source_location where);
  static RunErrorCode CodeOf(const Failure& failure, OpenMode mode);

  FileSystem& file_system_;
  std::string directory_;
  std::map<int, OpenFile> open_files_;
  int last_number_ = 0;
};

}  // namespace grixzarn
