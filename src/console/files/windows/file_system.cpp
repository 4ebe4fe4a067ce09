#include "console/files/windows/file_system.h"

#include <windows.h>
#include <bcrypt.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <limits>

#include "console/files/windows/system_errors.h"

namespace grixzarn {

namespace {

// Descriptors start above those of the standard streams, so that no file is taken for one.
constexpr int kFirstDescriptor = 3;

// The byte TryLock locks: past the end of any file this program writes, so that the lock
// keeps other copies out and no reader or writer of the file's bytes.
constexpr DWORD kLockOffsetHigh = 0x7FFFFFFF;
constexpr DWORD kLockOffsetLow = 0xFFFFFFFE;

// The FILETIME of 1970-01-01, in its 100 ns units since 1601.
constexpr std::int64_t kUnixEpoch = 116444736000000000;

int LastError() { return -ErrorNumberFor(GetLastError()); }

FileMode ModeFrom(DWORD attributes, bool link) {
  const bool directory = (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
  const bool read_only = (attributes & FILE_ATTRIBUTE_READONLY) != 0;
  const FileMode type = link ? kLinkFile : directory ? kDirectoryFile : kRegularFile;
  const FileMode permissions = (read_only ? 0444 : 0666) | (directory ? 0111 : 0);
  return type | permissions;
}

int StatusOf(HANDLE handle, bool link, FileStatus& status) {
  BY_HANDLE_FILE_INFORMATION info{};
  if (!GetFileInformationByHandle(handle, &info)) return LastError();
  status = {};
  status.device = info.dwVolumeSerialNumber;
  status.file_number = (std::uint64_t{info.nFileIndexHigh} << 32) | info.nFileIndexLow;
  // A device (NUL, CON, a serial port) or a pipe is no file the program writes.
  status.mode = GetFileType(handle) == FILE_TYPE_DISK ? ModeFrom(info.dwFileAttributes, link)
                                                      : 0020000 | 0666;
  status.links = info.nNumberOfLinks;
  status.size = static_cast<FileOffset>((std::uint64_t{info.nFileSizeHigh} << 32) |
                                        info.nFileSizeLow);
  const auto written = static_cast<std::int64_t>(
      (std::uint64_t{info.ftLastWriteTime.dwHighDateTime} << 32) |
      info.ftLastWriteTime.dwLowDateTime);
  status.modified_seconds = (written - kUnixEpoch) / 10000000;
  return 0;
}

// A handle on the entry itself for its status, taking nothing from anyone: no access to
// the data, every sharing allowed, a folder too (backup semantics).
int StatusOfPath(const std::string& path, bool of_link, FileStatus& status) {
  const DWORD flags = FILE_FLAG_BACKUP_SEMANTICS | (of_link ? FILE_FLAG_OPEN_REPARSE_POINT : 0);
  const HANDLE handle =
      CreateFileW(WideName(path).c_str(), FILE_READ_ATTRIBUTES,
                  FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                  OPEN_EXISTING, flags, nullptr);
  if (handle == INVALID_HANDLE_VALUE) return LastError();
  bool link = false;
  if (of_link) {
    FILE_ATTRIBUTE_TAG_INFO tag{};
    link = GetFileInformationByHandleEx(handle, FileAttributeTagInfo, &tag, sizeof tag) &&
           (tag.FileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0 &&
           tag.ReparseTag == IO_REPARSE_TAG_SYMLINK;
  }
  const int result = StatusOf(handle, link, status);
  CloseHandle(handle);
  return result;
}

// Moves the handle's file pointer, giving the new position.
bool MovePointer(HANDLE handle, FileOffset offset, DWORD method, FileOffset& at) {
  LARGE_INTEGER distance{};
  distance.QuadPart = offset;
  LARGE_INTEGER moved{};
  if (!SetFilePointerEx(handle, distance, &moved, method)) return false;
  at = moved.QuadPart;
  return true;
}

// The path from the root of its drive; the path as it is where that cannot be had.
std::wstring FullPath(const std::wstring& path) {
  const DWORD length = GetFullPathNameW(path.c_str(), 0, nullptr, nullptr);
  if (length == 0) return path;
  std::wstring full(length, L'\0');
  const DWORD written = GetFullPathNameW(path.c_str(), length, full.data(), nullptr);
  if (written == 0 || written >= length) return path;
  full.resize(written);
  return full;
}

// SplitMix64's finaliser: spreads every bit of the input over the whole result.
constexpr std::uint64_t Mix(std::uint64_t x) {
  x = (x ^ (x >> 30)) * 0xBF58476D1CE4E5B9u;
  x = (x ^ (x >> 27)) * 0x94D049BB133111EBu;
  return x ^ (x >> 31);
}

// A transfer of at most what one ReadFile or WriteFile call takes.
DWORD Chunk(std::size_t count) {
  return static_cast<DWORD>(std::min<std::size_t>(count, std::numeric_limits<DWORD>::max()));
}

}  // namespace

std::wstring WideName(std::string_view name) {
  if (name.empty()) return {};
  const int length = MultiByteToWideChar(CP_UTF8, 0, name.data(), static_cast<int>(name.size()),
                                         nullptr, 0);
  std::wstring wide(static_cast<std::size_t>(length), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, name.data(), static_cast<int>(name.size()), wide.data(),
                      length);
  return wide;
}

std::string NarrowName(std::wstring_view name) {
  if (name.empty()) return {};
  const int length = WideCharToMultiByte(CP_UTF8, 0, name.data(), static_cast<int>(name.size()),
                                         nullptr, 0, nullptr, nullptr);
  std::string narrow(static_cast<std::size_t>(length), '\0');
  WideCharToMultiByte(CP_UTF8, 0, name.data(), static_cast<int>(name.size()), narrow.data(),
                      length, nullptr, nullptr);
  return narrow;
}

WindowsFileSystem::~WindowsFileSystem() {
  for (void* handle : handles_) {
    if (handle != nullptr) CloseHandle(handle);
  }
}

void* WindowsFileSystem::HandleOf(int fd) const {
  const auto index = static_cast<std::size_t>(fd - kFirstDescriptor);
  return fd >= kFirstDescriptor && index < handles_.size() ? handles_[index] : nullptr;
}

int WindowsFileSystem::Open(const std::string& path, OpenFlags flags, FileMode mode) {
  DWORD access = 0;
  switch (flags & kOpenAccessMask) {
    case kOpenWriteOnly: access = GENERIC_WRITE; break;
    case kOpenReadWrite: access = GENERIC_READ | GENERIC_WRITE; break;
    default: access = GENERIC_READ; break;
  }
  const bool create = (flags & kOpenCreate) != 0;
  const bool truncate = (flags & kOpenTruncate) != 0;
  DWORD disposition = OPEN_EXISTING;
  if (create && (flags & kOpenExclusive) != 0) {
    disposition = CREATE_NEW;
  } else if (create) {
    disposition = OPEN_ALWAYS;  // cut below: CREATE_ALWAYS would reset the attributes
  } else if (truncate) {
    disposition = TRUNCATE_EXISTING;
  }
  DWORD attributes = (mode & 0222) == 0 ? FILE_ATTRIBUTE_READONLY : FILE_ATTRIBUTE_NORMAL;
  // A folder opens only with backup semantics; a link itself only as a reparse point.
  if ((flags & kOpenDirectory) != 0) attributes |= FILE_FLAG_BACKUP_SEMANTICS;
  if ((flags & kOpenNoFollow) != 0) attributes |= FILE_FLAG_OPEN_REPARSE_POINT;

  const HANDLE handle =
      CreateFileW(WideName(path).c_str(), access,
                  FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, disposition,
                  attributes, nullptr);
  if (handle == INVALID_HANDLE_VALUE) return LastError();
  BY_HANDLE_FILE_INFORMATION info{};
  const bool is_directory = GetFileInformationByHandle(handle, &info) &&
                            (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
  int refused = 0;
  if ((flags & kOpenDirectory) != 0 && !is_directory) refused = -ENOTDIR;
  if (create && truncate && disposition == OPEN_ALWAYS && !SetEndOfFile(handle)) {
    refused = LastError();
  }
  if (refused != 0) {
    CloseHandle(handle);
    return refused;
  }
  for (std::size_t i = 0; i < handles_.size(); ++i) {
    if (handles_[i] == nullptr) {
      handles_[i] = handle;
      return kFirstDescriptor + static_cast<int>(i);
    }
  }
  if (handles_.size() >= static_cast<std::size_t>(std::numeric_limits<int>::max() / 2)) {
    CloseHandle(handle);
    return -EMFILE;
  }
  handles_.push_back(handle);
  return kFirstDescriptor + static_cast<int>(handles_.size() - 1);
}

ByteCount WindowsFileSystem::Read(int fd, void* buffer, std::size_t count) {
  const HANDLE handle = HandleOf(fd);
  if (handle == nullptr) return -EBADF;
  DWORD got = 0;
  if (!ReadFile(handle, buffer, Chunk(count), &got, nullptr)) {
    // The end of a pipe is the end of the file.
    if (GetLastError() == ERROR_HANDLE_EOF || GetLastError() == ERROR_BROKEN_PIPE) return 0;
    return LastError();
  }
  return got;
}

ByteCount WindowsFileSystem::Write(int fd, const void* buffer, std::size_t count) {
  const HANDLE handle = HandleOf(fd);
  if (handle == nullptr) return -EBADF;
  DWORD put = 0;
  if (!WriteFile(handle, buffer, Chunk(count), &put, nullptr)) return LastError();
  return put;
}

// A positioned WriteFile moves the file pointer on a handle not opened for overlapped use:
// it is put back where it was, as pwrite leaves it.
ByteCount WindowsFileSystem::WriteAt(int fd, const void* buffer, std::size_t count,
                                     FileOffset offset) {
  const HANDLE handle = HandleOf(fd);
  if (handle == nullptr) return -EBADF;
  if (offset < 0) return -EINVAL;
  FileOffset was = 0;
  if (!MovePointer(handle, 0, FILE_CURRENT, was)) return LastError();
  OVERLAPPED at{};
  at.Offset = static_cast<DWORD>(static_cast<std::uint64_t>(offset) & 0xFFFFFFFFu);
  at.OffsetHigh = static_cast<DWORD>(static_cast<std::uint64_t>(offset) >> 32);
  DWORD put = 0;
  const bool written = WriteFile(handle, buffer, Chunk(count), &put, &at);
  const DWORD error = GetLastError();
  FileOffset back = 0;
  (void)MovePointer(handle, was, FILE_BEGIN, back);
  if (!written) return -ErrorNumberFor(error);
  return put;
}

FileOffset WindowsFileSystem::Seek(int fd, FileOffset offset, int whence) {
  const HANDLE handle = HandleOf(fd);
  if (handle == nullptr) return -EBADF;
  const DWORD method = whence == SEEK_CUR ? FILE_CURRENT : whence == SEEK_END ? FILE_END
                                                                               : FILE_BEGIN;
  FileOffset at = 0;
  if (!MovePointer(handle, offset, method, at)) return LastError();
  return at;
}

int WindowsFileSystem::Truncate(int fd, FileOffset length) {
  const HANDLE handle = HandleOf(fd);
  if (handle == nullptr) return -EBADF;
  FILE_END_OF_FILE_INFO end{};
  end.EndOfFile.QuadPart = length;
  if (!SetFileInformationByHandle(handle, FileEndOfFileInfo, &end, sizeof end)) {
    return LastError();
  }
  return 0;
}

int WindowsFileSystem::Sync(int fd) {
  const HANDLE handle = HandleOf(fd);
  if (handle == nullptr) return -EBADF;
  return FlushFileBuffers(handle) ? 0 : LastError();
}

int WindowsFileSystem::StatOpen(int fd, FileStatus& status) {
  const HANDLE handle = HandleOf(fd);
  if (handle == nullptr) return -EBADF;
  return StatusOf(handle, false, status);
}

int WindowsFileSystem::ChangeMode(int fd, FileMode mode) {
  const HANDLE handle = HandleOf(fd);
  if (handle == nullptr) return -EBADF;
  FILE_BASIC_INFO basic{};
  if (!GetFileInformationByHandleEx(handle, FileBasicInfo, &basic, sizeof basic)) {
    return LastError();
  }
  DWORD attributes = basic.FileAttributes;
  if ((mode & 0222) == 0) {
    attributes |= FILE_ATTRIBUTE_READONLY;
  } else {
    attributes &= ~static_cast<DWORD>(FILE_ATTRIBUTE_READONLY);
  }
  if (attributes == 0) attributes = FILE_ATTRIBUTE_NORMAL;  // 0 would mean "leave as it is"
  basic = {};  // times of 0 are left as they are
  basic.FileAttributes = attributes;
  return SetFileInformationByHandle(handle, FileBasicInfo, &basic, sizeof basic) ? 0
                                                                                 : LastError();
}

int WindowsFileSystem::ChangeOwner(int fd, UserId owner, GroupId group) {
  if (HandleOf(fd) == nullptr) return -EBADF;
  // Every file has owner and group 0 here: only those are kept.
  const bool keeps = (owner == 0 || owner == kKeepOwner) && (group == 0 || group == kKeepGroup);
  return keeps ? 0 : -EPERM;
}

int WindowsFileSystem::TryLock(int fd) {
  const HANDLE handle = HandleOf(fd);
  if (handle == nullptr) return -EBADF;
  OVERLAPPED at{};
  at.Offset = kLockOffsetLow;
  at.OffsetHigh = kLockOffsetHigh;
  if (LockFileEx(handle, LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, 1, 0, &at)) {
    return 0;
  }
  const DWORD error = GetLastError();
  // Taken by another handle: this one, or another program's.
  if (error == ERROR_LOCK_VIOLATION || error == ERROR_IO_PENDING) return -EWOULDBLOCK;
  return -ErrorNumberFor(error);
}

int WindowsFileSystem::ListAttributes(int fd, std::vector<std::string>& /*names*/) {
  return HandleOf(fd) == nullptr ? -EBADF : -ENOTSUP;
}

int WindowsFileSystem::GetAttribute(int fd, const std::string& /*name*/,
                                    std::string& /*value*/) {
  return HandleOf(fd) == nullptr ? -EBADF : -ENOTSUP;
}

int WindowsFileSystem::SetAttribute(int fd, const std::string& /*name*/,
                                    std::string_view /*value*/) {
  return HandleOf(fd) == nullptr ? -EBADF : -ENOTSUP;
}

int WindowsFileSystem::RemoveAttribute(int fd, const std::string& /*name*/) {
  return HandleOf(fd) == nullptr ? -EBADF : -ENOTSUP;
}

int WindowsFileSystem::Close(int fd) {
  const HANDLE handle = HandleOf(fd);
  if (handle == nullptr) return -EBADF;
  handles_[static_cast<std::size_t>(fd - kFirstDescriptor)] = nullptr;
  return CloseHandle(handle) ? 0 : LastError();
}

int WindowsFileSystem::Stat(const std::string& path, FileStatus& status) {
  return StatusOfPath(path, false, status);
}

int WindowsFileSystem::LinkStat(const std::string& path, FileStatus& status) {
  return StatusOfPath(path, true, status);
}

// The file services follow links themselves only where LinkStat reports one; here the
// system follows them on every open, so none is reported to be read.
int WindowsFileSystem::ReadLink(const std::string& /*path*/, std::string& /*target*/) {
  return -EINVAL;
}

// ReplaceFileW keeps what the old file had that a new one lacks (its attributes, its ACL,
// its short name and times of creation). It fails on an old file it cannot take over (in
// use without sharing deletion, on a share that cannot replace, none there) and on a new
// file still open for writing, as a save's is until it has the name; then the new file is
// moved over the old one, having first been given the old one's hidden, system and archive
// attributes (the read-only one it has from the mode already). Should ReplaceFileW stop half
// way, having removed the old file but not renamed the new one, the move still puts the
// whole new file in place.
int WindowsFileSystem::Rename(const std::string& from, const std::string& to) {
  // ReplaceFileW wants whole paths (wine's refuses a relative one).
  const std::wstring source = FullPath(WideName(from));
  const std::wstring target = FullPath(WideName(to));
  constexpr DWORD kKept = FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM |
                          FILE_ATTRIBUTE_ARCHIVE | FILE_ATTRIBUTE_NOT_CONTENT_INDEXED;
  const DWORD old_attributes = GetFileAttributesW(target.c_str());
  const DWORD new_attributes = GetFileAttributesW(source.c_str());
  if (old_attributes != INVALID_FILE_ATTRIBUTES && new_attributes != INVALID_FILE_ATTRIBUTES &&
      (old_attributes & kKept) != (new_attributes & kKept)) {
    DWORD given = (new_attributes & ~kKept) | (old_attributes & kKept);
    given &= ~static_cast<DWORD>(FILE_ATTRIBUTE_NORMAL);
    (void)SetFileAttributesW(source.c_str(), given == 0 ? FILE_ATTRIBUTE_NORMAL : given);
  }
  if (ReplaceFileW(target.c_str(), source.c_str(), nullptr,
                   REPLACEFILE_IGNORE_MERGE_ERRORS | REPLACEFILE_IGNORE_ACL_ERRORS, nullptr,
                   nullptr)) {
    return 0;
  }
  if (MoveFileExW(source.c_str(), target.c_str(),
                  MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
    return 0;
  }
  return LastError();
}

int WindowsFileSystem::Unlink(const std::string& path) {
  return DeleteFileW(WideName(path).c_str()) ? 0 : LastError();
}

int WindowsFileSystem::ListDirectory(const std::string& path, std::vector<std::string>& names) {
  std::wstring pattern = WideName(path.empty() ? std::string(".") : path);
  if (pattern.back() != L'\\' && pattern.back() != L'/') pattern += L'\\';
  pattern += L'*';
  WIN32_FIND_DATAW found{};
  const HANDLE search = FindFirstFileExW(pattern.c_str(), FindExInfoBasic, &found,
                                         FindExSearchNameMatch, nullptr, 0);
  if (search == INVALID_HANDLE_VALUE) {
    return GetLastError() == ERROR_FILE_NOT_FOUND ? (names.clear(), 0) : LastError();
  }
  names.clear();
  int result = 0;
  do {
    const std::wstring_view name = found.cFileName;
    if (name != L"." && name != L"..") names.push_back(NarrowName(name));
  } while (FindNextFileW(search, &found));
  if (GetLastError() != ERROR_NO_MORE_FILES) result = LastError();
  FindClose(search);
  return result;
}

ProcessNumber WindowsFileSystem::ProcessId() { return GetCurrentProcessId(); }

std::uint64_t WindowsFileSystem::UnpredictableNumber() {
  std::uint64_t number = 0;
  if (BCryptGenRandom(nullptr, reinterpret_cast<PUCHAR>(&number), sizeof number,
                      BCRYPT_USE_SYSTEM_PREFERRED_RNG) >= 0) {
    return number;
  }
  // Without the system's random source: the process, the time and a count, mixed.
  // Guessable, so a name taken on purpose only costs another try.
  static std::atomic<std::uint64_t> count{0};
  LARGE_INTEGER now{};
  QueryPerformanceCounter(&now);
  return Mix(static_cast<std::uint64_t>(now.QuadPart) ^
             Mix((std::uint64_t{GetCurrentProcessId()} << 20) ^ ++count));
}

}  // namespace grixzarn
