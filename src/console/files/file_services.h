#pragma once
// The file operations of the program, DOS style: each either does its job or raises the
// RunError that ends the program, naming the caller's site. Files are named relative to one
// directory (the current one when the program runs) and found there in any letter case.
//
// A RunError leaves the failing file open (except after "Disk full" from a write, and in
// Close: that file is closed first), so that the failure report is written before anything
// is flushed; CloseAllOpenFiles then closes what is left.

#include <chrono>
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
#include "console/files/output_replacement.h"
#include "console/run_error.h"

namespace grixzarn {

// An open file, by its number in the registry of FileServices.
struct FileHandle {
  int number = 0;
  friend bool operator==(const FileHandle&, const FileHandle&) = default;
};

// Called between tries while another process holds a lock that is waited for, with how long
// it has been waited for so far: waits a moment. Ending the wait is up to it (it may throw).
using LockWait = std::function<void(std::chrono::steady_clock::duration waited)>;

class FileServices;

// An exclusive advisory lock on a file, held until this goes (or the process ends: the
// system releases it then). Empty where the file could not be locked.
class FileLock {
 public:
  FileLock() = default;
  FileLock(FileLock&& other) noexcept;
  FileLock& operator=(FileLock&& other) noexcept;
  ~FileLock();

  bool held() const { return services_ != nullptr; }

 private:
  friend class FileServices;
  FileLock(FileServices& services, int number) : services_(&services), number_(number) {}
  void Release();

  FileServices* services_ = nullptr;
  int number_ = 0;
};

class FileServices {
 public:
  explicit FileServices(FileSystem& file_system, std::string directory = ".");
  // A safety net only: closes whatever is still open, silently; unfinished output is
  // discarded. Locks must have gone first.
  ~FileServices();
  FileServices(const FileServices&) = delete;
  FileServices& operator=(const FileServices&) = delete;

  // Opens the file read-write without cutting it, creating it empty when missing. Where
  // read-write is refused, it opens write-only, and where that is refused too, read-only;
  // neither fallback is reported. A name that is not a regular file is refused. A file this
  // process holds the lock of is opened through the lock's descriptor, so that it needs no
  // other.
  FileHandle OpenRandom(std::string_view name, CallSite where = CallSite::current());

  // Opens the file for output; what is added is kept until Close, which makes it the file's
  // content in one step (see OutputReplacement). Opening clears the new files that earlier
  // saves, stopped dead, left beside it. A symbolic link keeps pointing at the file it names.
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

  // Takes the lock of the file (found in any letter case, created empty when missing, opened
  // as by OpenRandom), calling `wait` between tries while another process holds it. The
  // lock's descriptor is the one OpenRandom then uses for the file. Where the file cannot be
  // opened or the system keeps no locks there, the lock is empty and nothing waits: what
  // follows reports its own failures.
  FileLock Lock(std::string_view name, const LockWait& wait);

  std::size_t open_file_count() const { return open_files_.size(); }

 private:
  friend class FileLock;
  struct OpenFile {
    int descriptor = -1;
    std::string path;
    OpenMode mode = OpenMode::kRandom;
    bool readable = false;
    int write_refusal = 0;     // the errno that refused writing; 0 when writable
    bool written = false;      // bytes went out since opening: sync them at closing
    bool borrowed = false;     // the descriptor is a lock's, which closes it
    std::optional<OutputReplacement> output;  // an output file
  };
  struct HeldLock {
    std::string name;          // as it was asked for
    std::string path;
    OpenFile opening;          // how the file was opened for it
  };

  // The path the file `name` has in the directory; a listing that fails is reported as the
  // opening's failure, since a name in another letter case may be what it hides.
  std::string PathOf(std::string_view name, OpenMode mode, CallSite where);
  int FindPath(std::string_view name, std::string& path);  // 0, or -errno of the listing
  std::string LinkTarget(const std::string& path, CallSite where);
  void RefuseIfNotRegular(const std::string& path, CallSite where);
  // Opens `path` as OpenRandom does; -errno when that fails, `created_failed` telling that
  // making the missing file was refused.
  int OpenForRandomAccess(const std::string& path, OpenFile& file, bool& created_failed);
  void Unlock(int number);
  FileHandle Register(OpenFile file);
  OpenFile& Find(FileHandle file);

  std::optional<FileFailure> FinishFile(OpenFile& file);
  [[noreturn]] void Fail(FileHandle handle, OpenFile& file, const FileFailure& failure,
                         CallSite where);
  void Discard(OpenFile& file);

  FileSystem& file_system_;
  std::string directory_;
  std::map<int, OpenFile> open_files_;
  std::map<int, HeldLock> locks_;
  int last_number_ = 0;
};

}  // namespace grixzarn
