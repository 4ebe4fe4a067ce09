#pragma once
// The file calls the file services rest on, behind one seam so that tests can make any of
// them fail (an error at a chosen step, a short write) without a real failing disk, or stop
// them all at once, as the end of a killed process does. Each platform's layer (posix/,
// windows/) gives them in its own system's terms; nothing above this seam knows which.
//
// Every file call returns its result, or minus an error number on failure: the numbers of
// <cerrno>, and the three below where the C++ library names none. None sets or reads errno.

#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <cstdio>  // SEEK_SET, SEEK_CUR, SEEK_END
#include <string>
#include <string_view>
#include <vector>

namespace grixzarn {

using FileOffset = std::int64_t;  // a position in a file, or its length
using ByteCount = std::int64_t;   // bytes read or written, or minus an error number
using FileMode = std::uint32_t;   // the file's type and its permission bits, as below
using UserId = std::uint32_t;
using GroupId = std::uint32_t;
using ProcessNumber = std::int64_t;

// An owner or group that ChangeOwner leaves as it is.
inline constexpr UserId kKeepOwner = 0xFFFFFFFFu;
inline constexpr GroupId kKeepGroup = 0xFFFFFFFFu;

// The file's type in FileMode, with the values every Unix has given them; the low twelve
// bits are the permission bits.
inline constexpr FileMode kFileTypeMask = 0170000;
inline constexpr FileMode kRegularFile = 0100000;
inline constexpr FileMode kDirectoryFile = 0040000;
inline constexpr FileMode kLinkFile = 0120000;
inline constexpr FileMode kPermissionBits = 07777;

constexpr bool IsRegularFile(FileMode mode) { return (mode & kFileTypeMask) == kRegularFile; }
constexpr bool IsDirectory(FileMode mode) { return (mode & kFileTypeMask) == kDirectoryFile; }
constexpr bool IsLink(FileMode mode) { return (mode & kFileTypeMask) == kLinkFile; }

// What Stat and StatOpen tell of a file.
struct FileStatus {
  std::uint64_t device = 0;  // the volume; with the file number, which file this is
  std::uint64_t file_number = 0;
  FileMode mode = 0;
  std::uint64_t links = 0;
  UserId owner = 0;
  GroupId group = 0;
  FileOffset size = 0;
  std::int64_t modified_seconds = 0;  // since 1970, UTC
};

// How Open opens: one access mode and any of the rest.
using OpenFlags = std::uint32_t;
inline constexpr OpenFlags kOpenReadOnly = 0;
inline constexpr OpenFlags kOpenWriteOnly = 1;
inline constexpr OpenFlags kOpenReadWrite = 2;
inline constexpr OpenFlags kOpenAccessMask = 3;
inline constexpr OpenFlags kOpenCreate = 1u << 2;
inline constexpr OpenFlags kOpenExclusive = 1u << 3;     // with kOpenCreate: a new file only
inline constexpr OpenFlags kOpenTruncate = 1u << 4;
inline constexpr OpenFlags kOpenNonBlocking = 1u << 5;   // a FIFO or device does not hold it
inline constexpr OpenFlags kOpenNoTerminal = 1u << 6;    // never the controlling terminal
inline constexpr OpenFlags kOpenDirectory = 1u << 7;     // a directory only
inline constexpr OpenFlags kOpenNoFollow = 1u << 8;      // a link itself is refused

// Error numbers the C++ library does not name on every platform: a quota exceeded, a drive
// with no medium (not ready), a medium the file system finds damaged.
#ifdef EDQUOT
inline constexpr int kErrorQuota = EDQUOT;
#else
inline constexpr int kErrorQuota = 0x4001;
#endif
#ifdef ENOMEDIUM
inline constexpr int kErrorNoMedium = ENOMEDIUM;
#else
inline constexpr int kErrorNoMedium = 0x4002;
#endif
#ifdef EUCLEAN
inline constexpr int kErrorDamagedMedium = EUCLEAN;
#else
inline constexpr int kErrorDamagedMedium = 0x4003;
#endif

// What GetAttribute and RemoveAttribute answer for a name the file does not carry: ENODATA
// on Linux, ENOATTR on the BSDs and macOS.
#if defined(ENOATTR)
inline constexpr int kNoSuchAttribute = ENOATTR;
#elif defined(ENODATA)
inline constexpr int kNoSuchAttribute = ENODATA;
#else
inline constexpr int kNoSuchAttribute = 0x4004;
#endif

class FileSystem {
 public:
  virtual ~FileSystem() = default;

  virtual int Open(const std::string& path, OpenFlags flags, FileMode mode) = 0;  // a descriptor
  virtual ByteCount Read(int fd, void* buffer, std::size_t count) = 0;
  virtual ByteCount Write(int fd, const void* buffer, std::size_t count) = 0;
  // One positioned write; the descriptor's offset stays where it was.
  virtual ByteCount WriteAt(int fd, const void* buffer, std::size_t count, FileOffset offset) = 0;
  virtual FileOffset Seek(int fd, FileOffset offset, int whence) = 0;
  virtual int Truncate(int fd, FileOffset length) = 0;
  virtual int Sync(int fd) = 0;
  virtual int StatOpen(int fd, FileStatus& status) = 0;
  virtual int ChangeMode(int fd, FileMode mode) = 0;
  // An owner of kKeepOwner or a group of kKeepGroup is left as it is.
  virtual int ChangeOwner(int fd, UserId owner, GroupId group) = 0;
  // Takes the exclusive advisory lock of the open file, without waiting: -EWOULDBLOCK while
  // another opening holds it. The lock goes with the last descriptor of that opening, so the
  // system releases it when the process ends, however.
  virtual int TryLock(int fd) = 0;
  // Extended attributes (POSIX ACLs among them). -ENOTSUP where the file system keeps none.
  virtual int ListAttributes(int fd, std::vector<std::string>& names) = 0;
  virtual int GetAttribute(int fd, const std::string& name, std::string& value) = 0;
  virtual int SetAttribute(int fd, const std::string& name, std::string_view value) = 0;
  virtual int RemoveAttribute(int fd, const std::string& name) = 0;
  virtual int Close(int fd) = 0;

  virtual int Stat(const std::string& path, FileStatus& status) = 0;      // follows links
  virtual int LinkStat(const std::string& path, FileStatus& status) = 0;  // the link itself
  virtual int ReadLink(const std::string& path, std::string& target) = 0;
  virtual int Rename(const std::string& from, const std::string& to) = 0;
  virtual int Unlink(const std::string& path) = 0;
  // The entry names of a directory, "." and ".." left out.
  virtual int ListDirectory(const std::string& path, std::vector<std::string>& names) = 0;

  // What names the temporary files of a save: this process and a number no other process
  // can guess.
  virtual ProcessNumber ProcessId() = 0;
  virtual std::uint64_t UnpredictableNumber() = 0;
};

}  // namespace grixzarn
