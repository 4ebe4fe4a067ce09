/*
 * Keeps files in one map keyed by full path and open descriptors in another, so a call on a
 * descriptor goes from its number to a stored path and from there to the file. Results follow the
 * system call style: zero or more on success, a negated errno on failure. Reads, writes and
 * attribute calls look the path up with at(), which throws when it is missing; Rename therefore
 * carries open descriptors along and Unlink refuses a file that is open. The kind given at
 * construction decides which modes are kept and whether ownership, mode changes and attributes
 * work.
 */
#include "support/memory_file_system.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace grixzarn::test_support {

// For kFatLike only the owner's write bit of the mode counts: 0644 becomes 0755 and 0444 becomes
// 0555.
FileMode MemoryFileSystem::KeptMode(FileMode mode) const {
  if (kind_ == FileSystemKind::kPosix) return mode & 07777;
  return (mode & 0200) != 0 ? 0755 : 0555;
}

// Goes straight to the map, without a descriptor. Putting a name that exists replaces the whole
// file: it gets a new inode number, no lock and no attributes.
void MemoryFileSystem::Put(const std::string& name, std::string bytes, bool read_only) {
  File file;
  file.bytes = std::move(bytes);
  file.mode = KeptMode(read_only ? FileMode{0444} : FileMode{0644});
  file.inode = ++last_inode_;
  files_[PathOf(name)] = std::move(file);
}

// The pointer leads into the stored file, so later writes show through it; it dangles once the
// file is unlinked or renamed.
const std::string* MemoryFileSystem::Contents(const std::string& name) const {
  const auto found = files_.find(PathOf(name));
  return found == files_.end() ? nullptr : &found->second.bytes;
}

// Names come out in the map's sorted order, the same on every run. With the directory "/d", the
// path "/d/a" is cut after three characters and gives "a".
std::vector<std::string> MemoryFileSystem::Names() const {
  std::vector<std::string> names;
  for (const auto& [path, file] : files_) names.push_back(path.substr(directory_.size() + 1));
  return names;
}

int MemoryFileSystem::Open(const std::string& path, OpenFlags flags, FileMode mode) {
  auto found = files_.find(path);
  if (found == files_.end()) {
    if ((flags & kOpenCreate) == 0) return -ENOENT;
    // The last slash must be the one right after the directory's name: with "/d", the path "/d/a"
    // can be created, but "/d/x/a" has its last slash at 4 instead of 2 and is refused.
    if (path.rfind('/') != directory_.size() || !path.starts_with(directory_)) return -ENOENT;
    File file;
    file.mode = KeptMode(mode & 0777);
    file.inode = ++last_inode_;
    found = files_.emplace(path, std::move(file)).first;
  } else if ((flags & kOpenCreate) != 0 && (flags & kOpenExclusive) != 0) {
    return -EEXIST;
  }
  const OpenFlags access = flags & kOpenAccessMask;
  Descriptor descriptor{path, access != kOpenWriteOnly, access != kOpenReadOnly, 0};
  if (descriptor.writable && (found->second.mode & 0200) == 0) return -EACCES;
  // Truncation waits until the write permission has been checked, so a refused open leaves the old
  // bytes in place.
  if ((flags & kOpenTruncate) != 0 && descriptor.writable) found->second.bytes.clear();
  descriptors_[next_descriptor_] = descriptor;
  // Numbers only go up and are not given out twice, so using a descriptor after Close yields EBADF
  // instead of reaching a file opened later.
  return next_descriptor_++;
}

MemoryFileSystem::Descriptor* MemoryFileSystem::Find(int fd) {
  const auto found = descriptors_.find(fd);
  return found == descriptors_.end() ? nullptr : &found->second;
}

ByteCount MemoryFileSystem::Read(int fd, void* buffer, std::size_t count) {
  Descriptor* descriptor = Find(fd);
  if (descriptor == nullptr || !descriptor->readable) return -EBADF;
  const std::string& bytes = files_.at(descriptor->path).bytes;
  // Sizes are unsigned, so the comparison keeps the subtraction from wrapping round. With 10
  // bytes, the offset at 8 and 5 asked for, 2 are available and 2 are returned.
  const std::size_t available =
      descriptor->offset < bytes.size() ? bytes.size() - descriptor->offset : 0;
  const std::size_t taken = std::min(count, available);
  std::memcpy(buffer, bytes.data() + descriptor->offset, taken);
  descriptor->offset += taken;
  bytes_read_ += taken;
  return static_cast<ByteCount>(taken);
}

// Shared by Write and WriteAt; it leaves the descriptor's offset alone. A gap before the start is
// filled with zero bytes: 3 bytes stored at 6 in a file of 4 make it 9 long, with bytes 4 and 5
// zero.
ByteCount MemoryFileSystem::Store(Descriptor& descriptor, const void* buffer, std::size_t count,
                                std::size_t at) {
  if (!descriptor.writable) return -EBADF;
  std::string& bytes = files_.at(descriptor.path).bytes;
  if (bytes.size() < at + count) bytes.resize(at + count, '\0');
  bytes.replace(at, count, static_cast<const char*>(buffer), count);
  return static_cast<ByteCount>(count);
}

ByteCount MemoryFileSystem::Write(int fd, const void* buffer, std::size_t count) {
  Descriptor* descriptor = Find(fd);
  if (descriptor == nullptr) return -EBADF;
  const ByteCount stored = Store(*descriptor, buffer, count, descriptor->offset);
  // A negative result is an error code and must not be added to the unsigned offset.
  if (stored > 0) descriptor->offset += static_cast<std::size_t>(stored);
  return stored;
}

ByteCount MemoryFileSystem::WriteAt(int fd, const void* buffer, std::size_t count,
                                   FileOffset offset) {
  Descriptor* descriptor = Find(fd);
  if (descriptor == nullptr || offset < 0) return descriptor == nullptr ? -EBADF : -EINVAL;
  return Store(*descriptor, buffer, count, static_cast<std::size_t>(offset));
}

FileOffset MemoryFileSystem::Seek(int fd, FileOffset offset, int whence) {
  Descriptor* descriptor = Find(fd);
  if (descriptor == nullptr) return -EBADF;
  // Only positions counted from the start are supported. One beyond the end is accepted, and the
  // file grows only when something is written there.
  if (whence != SEEK_SET || offset < 0) return -EINVAL;
  descriptor->offset = static_cast<std::size_t>(offset);
  return offset;
}

int MemoryFileSystem::Truncate(int fd, FileOffset length) {
  Descriptor* descriptor = Find(fd);
  if (descriptor == nullptr || !descriptor->writable || length < 0) return -EINVAL;
  // Offsets of open descriptors stay where they were, so a write after shortening can leave a gap,
  // which Store fills with zeros.
  files_.at(descriptor->path).bytes.resize(static_cast<std::size_t>(length), '\0');
  return 0;
}

int MemoryFileSystem::Sync(int fd) { return Find(fd) == nullptr ? -EBADF : 0; }

MemoryFileSystem::File* MemoryFileSystem::FileOf(int fd) {
  Descriptor* descriptor = Find(fd);
  return descriptor == nullptr ? nullptr : &files_.at(descriptor->path);
}

void MemoryFileSystem::Describe(const File& file, FileStatus& status) {
  // Clearing first gives the fields not set below, such as owner and times, the same values for
  // every file.
  status = {};
  status.file_number = file.inode;
  status.mode = kRegularFile | file.mode;
  status.links = 1;
  status.size = static_cast<FileOffset>(file.bytes.size());
}

int MemoryFileSystem::StatOpen(int fd, FileStatus& status) {
  Descriptor* descriptor = Find(fd);
  if (descriptor == nullptr) return -EBADF;
  Describe(files_.at(descriptor->path), status);
  return 0;
}

int MemoryFileSystem::ChangeMode(int fd, FileMode mode) {
  File* file = FileOf(fd);
  if (file == nullptr) return -EBADF;
  if (kind_ == FileSystemKind::kFatLike) return -ENOSYS;
  // Only later opens feel the new mode, because a descriptor's right to write is settled in Open.
  file->mode = mode & 07777;
  return 0;
}

int MemoryFileSystem::ChangeOwner(int fd, UserId, GroupId) {
  if (FileOf(fd) == nullptr) return -EBADF;
  return kind_ == FileSystemKind::kFatLike ? -ENOSYS : 0;  // one owner for all
}

// The lock belongs to a descriptor, not to the process: locking again through the same one
// succeeds, while a second descriptor of the same file gets EWOULDBLOCK.
int MemoryFileSystem::TryLock(int fd) {
  File* file = FileOf(fd);
  if (file == nullptr) return -EBADF;
  if (file->lock_holder >= 0 && file->lock_holder != fd) return -EWOULDBLOCK;
  file->lock_holder = fd;
  return 0;
}

int MemoryFileSystem::ListAttributes(int fd, std::vector<std::string>& names) {
  File* file = FileOf(fd);
  if (file == nullptr) return -EBADF;
  if (kind_ == FileSystemKind::kFatLike) return -ENOTSUP;
  names.clear();
  for (const auto& [name, value] : file->attributes) names.push_back(name);
  return 0;
}

int MemoryFileSystem::GetAttribute(int fd, const std::string& name, std::string& value) {
  File* file = FileOf(fd);
  if (file == nullptr) return -EBADF;
  if (kind_ == FileSystemKind::kFatLike) return -ENOTSUP;
  const auto found = file->attributes.find(name);
  if (found == file->attributes.end()) return -kNoSuchAttribute;
  value = found->second;
  return 0;
}

int MemoryFileSystem::SetAttribute(int fd, const std::string& name, std::string_view value) {
  File* file = FileOf(fd);
  if (file == nullptr) return -EBADF;
  if (kind_ == FileSystemKind::kFatLike) return -ENOTSUP;
  file->attributes[name] = std::string(value);
  return 0;
}

int MemoryFileSystem::RemoveAttribute(int fd, const std::string& name) {
  File* file = FileOf(fd);
  if (file == nullptr) return -EBADF;
  if (kind_ == FileSystemKind::kFatLike) return -ENOTSUP;
  return file->attributes.erase(name) == 1 ? 0 : -kNoSuchAttribute;
}

int MemoryFileSystem::Close(int fd) {
  File* file = FileOf(fd);
  if (file == nullptr) return -EBADF;
  // Closing another descriptor of the same file must not release a lock it does not hold.
  if (file->lock_holder == fd) file->lock_holder = -1;
  descriptors_.erase(fd);
  return 0;
}

int MemoryFileSystem::Stat(const std::string& path, FileStatus& status) {
  if (path == directory_) {
    status = {};
    status.mode = kDirectoryFile | 0755;
    status.links = 2;
    return 0;
  }
  const auto found = files_.find(path);
  if (found == files_.end()) return -ENOENT;
  Describe(found->second, status);
  return 0;
}

int MemoryFileSystem::LinkStat(const std::string& path, FileStatus& status) {
  return Stat(path, status);  // no symbolic links here
}

// EINVAL is what readlink reports for a path that is not a symbolic link.
int MemoryFileSystem::ReadLink(const std::string&, std::string&) { return -EINVAL; }

int MemoryFileSystem::Rename(const std::string& from, const std::string& to) {
  const auto found = files_.find(from);
  if (found == files_.end()) return -ENOENT;
  // The file is taken out before it is stored under the new name, so renaming a file to its own
  // name keeps it. A file already at the target is replaced, and the moved one keeps its inode
  // number, attributes and lock.
  File moved = std::move(found->second);
  files_.erase(found);
  files_[to] = std::move(moved);
  // Descriptors follow the file they were opened on.
  for (auto& [fd, descriptor] : descriptors_) {
    if (descriptor.path == from) descriptor.path = to;
  }
  return 0;
}

int MemoryFileSystem::Unlink(const std::string& path) {
  for (const auto& [fd, descriptor] : descriptors_) {
    // Removing the entry would leave the descriptor with a path that at() cannot find.
    if (descriptor.path == path) return -EBUSY;  // kept simple: open files stay
  }
  return files_.erase(path) == 1 ? 0 : -ENOENT;
}

int MemoryFileSystem::ListDirectory(const std::string& path, std::vector<std::string>& names) {
  if (path != directory_) return -ENOENT;
  names = Names();
  return 0;
}

}  // namespace grixzarn::test_support
