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
#include <span>
#include <string>
#include <string_view>

#include "console/call_site.h"
#include "console/files/error_mapping.h"
#include "console/files/file_system.h"
#include "console/run_error.h"

namespace grixzarn {

// An open file, by its number in the registry of FileServices.
struct FileHandle {
  int number = 0;
  friend bool operator==(const FileHandle&, const FileHandle&) = default;
};

// An exclusive advisory lock on a file, held until this goes (or the process ends: the
// system releases it then). Empty where the file could not be locked.
class FileLock {
 public:
  FileLock() = default;
  FileLock(FileLock&& other) noexcept;
  FileLock& operator=(FileLock&& other) noexcept;
  ~FileLock();

  bool held() const { return descriptor_ >= 0; }

 private:
  friend class FileServices;
  FileLock(FileSystem& file_system, int descriptor)
      : file_system_(&file_system), descriptor_(descriptor) {}
  void Release();

  FileSystem* file_system_ = nullptr;
  int descriptor_ = -1;
};

class FileServices {
 public:
  explicit FileServices(FileSystem& file_system, std::string directory = ".");
  // A safety net only: closes whatever is still open, silently; unfinished output is
  // discarded.
  ~FileServices();
  FileServices(const FileServices&) = delete;
  FileServices& operator=(const FileServices&) = delete;

  // Opens the file read-write without cutting it, creating it empty when missing. Where
  // read-write is refused, it opens write-only, and where that is refused too, read-only;
  // neither fallback is reported. A name that is not a regular file is refused.
  FileHandle OpenRandom(std::string_view name, CallSite where = CallSite::current());

  // Opens the file for output; what is added is kept until Close, which makes it the file's
  // content in one step. An existing file must accept writing (checked here). Normally the
  // content goes to a new file beside the old one that takes its place by a rename, so the
  // old file stays whole until then. The old file is written in place instead (cut, then
  // written) wherever a rename would lose what it has or cannot happen: a second hard link,
  // an owner or group the new file cannot be given, permission bits that cannot be set, a
  // directory that takes no new file or will not let the old name go (sticky, a mount).
  // Opening also clears the new files that earlier runs, stopped dead, left beside it. A
  // symbolic link keeps pointing at the file it names.
  FileHandle OpenOutput(std::string_view name, CallSite where = CallSite::current());

  void Seek(FileHandle file, std::uint64_t offset, CallSite where = CallSite::current());
  // Reads until `into` is full or the file ends; returns how many bytes were read.
  std::size_t Read(FileHandle file, std::span<std::uint8_t> into,
                   CallSite where = CallSite::current());
  // Writes all of `bytes` at `offset` in one positioned write. One that stores fewer ("Disk
  // full", with the file closed first) or fails first puts back what it may have changed, as
  // far as it can: the old bytes where they could be read, the old length where the file
  // grew. So the file holds the old bytes or the new ones, not a mix.
  void WriteAt(FileHandle file, std::uint64_t offset, std::span<const std::uint8_t> bytes,
               CallSite where = CallSite::current());
  // Adds to the content of an output file.
  void AddOutput(FileHandle file, std::string_view bytes, CallSite where = CallSite::current());
  // Writes out an output file's content, syncs what was written and closes; a new output
  // file then takes its place under its name. The file is closed and forgotten even when
  // this fails.
  void Close(FileHandle file, CallSite where = CallSite::current());

  // For the end of the program: closes every file still open. A random-access file whose
  // sync or close fails is closed and forgotten first, then `report` gets the failure ("Disk
  // full" or "Device I/O error"); it is reported once. An output file still open was
  // interrupted by a failure: it is discarded, so the file it was to become stays whole.
  void CloseAllOpenFiles(const std::function<void(const RunError&)>& report,
                         CallSite where = CallSite::current());

  // Waits for the lock of the file (found in any letter case, created empty when missing,
  // as by OpenRandom). The lock has a descriptor of its own, so the file's other openings
  // come and go as they do without it. Where the file cannot be opened or the system keeps
  // no locks there, the lock is empty and nothing waits: what follows reports its own
  // failures.
  FileLock Lock(std::string_view name);

  std::size_t open_file_count() const { return open_files_.size(); }

 private:
  struct OpenFile {
    int descriptor = -1;
    std::string path;             // the file written; for a replacement, the new file
    std::string replaces;         // for a replacement, the file it takes the place of
    OpenMode mode = OpenMode::kRandom;
    bool readable = false;
    int write_refusal = 0;        // the errno that refused writing; 0 when writable
    bool written = false;         // bytes went out since opening: sync them at closing
    std::string output;           // an output file's content, written at Close
  };
  struct Failure {
    FileStep step;
    int error_number;             // 0: fewer bytes stored than asked, without an errno
  };
  // What a positioned write may overwrite, for putting it back.
  struct Overwritten {
    std::optional<off_t> length;     // the file's length before
    std::optional<std::string> bytes;  // the bytes there before, where they could be read
  };

  std::string PathOf(std::string_view name);
  std::string LinkTarget(const std::string& path, CallSite where);
  void RefuseIfNotRegular(const std::string& path, CallSite where);
  RunErrorCode CreateFailure(const std::string& directory, int error_number,
                             OpenMode mode);
  int CreateReplacement(const std::string& target, mode_t mode, std::string& path);
  void RemoveLeftovers(const std::string& target, const std::string& own, int own_descriptor);
  bool TakesOverFrom(int descriptor, const struct stat& old);
  FileHandle Register(OpenFile file);
  OpenFile& Find(FileHandle file);

  Overwritten Before(const OpenFile& file, off_t offset, std::size_t count);
  void PutBack(const OpenFile& file, off_t offset, const Overwritten& before);
  std::optional<Failure> SendAll(int descriptor, std::string_view bytes);
  std::optional<Failure> SyncAndClose(int descriptor, bool sync);
  std::optional<Failure> FinishOutput(OpenFile& file);
  std::optional<Failure> WriteInPlace(int descriptor, std::string_view content);
  std::optional<Failure> SyncDirectory(const std::string& directory);
  std::optional<Failure> FinishFile(OpenFile& file);
  [[noreturn]] void Fail(FileHandle handle, OpenFile& file, const Failure& failure,
                         CallSite where);
  void Discard(OpenFile& file);
  [[noreturn]] static void Raise(RunErrorCode code, CallSite where);
  static RunErrorCode CodeOf(const Failure& failure, OpenMode mode);

  FileSystem& file_system_;
  std::string directory_;
  std::map<int, OpenFile> open_files_;
  int last_number_ = 0;
};

}  // namespace grixzarn
