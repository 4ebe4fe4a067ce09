#include "console/files/output_replacement.h"

#include <algorithm>
#include <cerrno>
#include <ctime>
#include <utility>
#include <vector>

#include "console/base_name.h"
#include "console/files/file_steps.h"
#include "console/files/overwritten_bytes.h"
#include "console/files/replacement_name.h"

namespace grixzarn {

namespace {

// Names are unpredictable, so a clash is a coincidence or a name taken on purpose; either
// way another try is cheap, and a bound keeps a hostile directory from holding us forever.
constexpr int kNewFileTries = 64;
// Where no lock tells whether a save still owns a new file (a file system that keeps no
// locks, a name of an earlier version, which took none), only age does: no save takes an
// hour between making its new file and putting it in place.
constexpr time_t kLeftoverAgeSeconds = 60 * 60;
// Kept beside the listed attributes though listings leave them out: NTFS's own attributes
// (hidden, system, read-only, archive) as ntfs-3g shows them.
constexpr std::string_view kUnlistedAttributes[] = {"system.ntfs_attrib_be"};

// The directory will not have a new file: no right, no room, or a name it cannot hold.
// Writing the old file in place needs none of that. Other failures (no descriptors left, a
// device error) are reported instead, with the old file untouched.
bool RefusesNewFile(int error_number) {
  return RefusesAccess(error_number) || error_number == ENOSPC || error_number == kErrorQuota ||
         error_number == EMLINK || error_number == ENAMETOOLONG || error_number == EINVAL;
}

// A replace stopped before the rename, with the old file untouched, for want of what
// writing in place does not need: room for new blocks (FAT through FUSE refuses them with
// EPERM), or a folder that lets the old name go to another file (sticky and the file someone
// else's, a file that is a mount point or on another mount than its folder).
bool InPlaceAfterAll(const FileFailure& failure) {
  const int e = failure.error_number;
  if (failure.step == FileStep::kReplace) {
    return e == EPERM || e == EACCES || e == EBUSY || e == EXDEV;
  }
  return e == 0 || e == ENOSPC || e == kErrorQuota || e == EPERM || e == EACCES;
}

bool NoAttributesHere(int error_number) {
  return error_number == ENOTSUP || error_number == EOPNOTSUPP || error_number == ENOSYS;
}

bool SameFile(const FileStatus& a, const FileStatus& b) {
  return a.device == b.device && a.file_number == b.file_number;
}

}  // namespace

// Replace or write in place, decided here once. The new file is made with the old one's
// permission bits (the umask applies), then given what it lacks; each "in place" row is
// something a rename would lose:
//
//   the old file has, or the folder does                   way       because
//   ---------------------------------------------------    --------  ----------------------
//   no old file                                            replace   nothing to keep
//   a second hard link                                     in place  the links would part
//   an owner or group the new file will not take           in place  it would change hands
//   extended attributes (ACLs, NTFS's hidden and system    in place  who may use it, or how
//     bits) the new file will not take                               it shows, would change
//   permission bits the new file does not take (fstat      in place  it would open or close
//     checked: a mount that ignores chmod)                           to others
//   no new file in the folder (no right, no room)          in place  only the old one can be
//                                                                    written
//   a mode, owner, link or attribute the file system       replace   the new file has them
//     cannot keep at all (FAT, exFAT, NTFS without                   already: nothing is lost
//     permissions)
OutputReplacement::OutputReplacement(FileSystem& file_system, std::string target,
                                     CallSite where)
    : file_system_(&file_system), target_(std::move(target)) {
  FileSystem& fs = *file_system_;
  // The old file is open only while it is looked at, and closed before the new file is made:
  // a save needs one descriptor at a time for the launch file, beside the data file's lock.
  FileStatus old{};
  std::optional<Attributes> old_attributes;  // empty: what they are cannot be told
  const int existing = OpenOld(readable_);
  if (existing >= 0) {
    if (fs.StatOpen(existing, old) < 0 || !IsRegularFile(old.mode)) {
      (void)fs.Close(existing);
      throw RunError(RunErrorCode::kPathFileAccessError, where);
    }
    old_attributes = AttributesOf(existing);
    (void)fs.Close(existing);
  } else if (existing != -ENOENT) {
    throw ErrorFor({FileStep::kOpen, -existing}, OpenMode::kOutput, where);
  }

  const int created = CreateNewFile(existing >= 0 ? old.mode & 0777 : kNewFileMode);
  if (created >= 0) ClearLeftovers(created);

  if (created >= 0 && (existing < 0 || TakesOver(created, old, old_attributes))) {
    descriptor_ = created;
  } else if (existing >= 0 && (created >= 0 || RefusesNewFile(-created))) {
    if (created >= 0) {
      (void)fs.Close(created);
      (void)fs.Unlink(new_path_);
    }
    new_path_.clear();
    descriptor_ = OpenOldAgain(readable_, where);
  } else {
    throw CreateError(fs, DirectoryOf(target_), -created, OpenMode::kOutput, where);
  }
}

OutputReplacement::OutputReplacement(OutputReplacement&& other) noexcept
    : file_system_(other.file_system_),
      target_(std::move(other.target_)),
      new_path_(std::move(other.new_path_)),
      descriptor_(std::exchange(other.descriptor_, -1)),
      readable_(other.readable_),
      content_(std::move(other.content_)) {}

OutputReplacement::~OutputReplacement() { Discard(); }

int OutputReplacement::OpenOld(bool& readable) {
  readable = true;
  int descriptor = file_system_->Open(target_, kOpenReadWrite | kOpenFlags, 0);
  if (descriptor < 0 && RefusesAccess(-descriptor)) {
    readable = false;
    descriptor = file_system_->Open(target_, kOpenWriteOnly | kOpenFlags, 0);
  }
  return descriptor;
}

// The old file once more, to be written in place; it may have gone or changed meanwhile
// (another program's doing), and is refused then as when it was first opened.
int OutputReplacement::OpenOldAgain(bool& readable, CallSite where) {
  FileSystem& fs = *file_system_;
  const int descriptor = OpenOld(readable);
  if (descriptor < 0) throw ErrorFor({FileStep::kOpen, -descriptor}, OpenMode::kOutput, where);
  FileStatus status{};
  if (fs.StatOpen(descriptor, status) < 0 || !IsRegularFile(status.mode)) {
    (void)fs.Close(descriptor);
    throw RunError(RunErrorCode::kPathFileAccessError, where);
  }
  return descriptor;
}

// Makes the new file beside the target, exclusively (no file or link already there is
// used), and locks it for as long as it is open: a save that still owns its new file holds
// that lock, whatever process namespace or machine it runs in, so no other save clears it.
// Returns its descriptor or -errno.
int OutputReplacement::CreateNewFile(FileMode mode) {
  FileSystem& fs = *file_system_;
  const std::string directory = DirectoryOf(target_);
  int descriptor = -EEXIST;
  for (int attempt = 0; attempt < kNewFileTries && descriptor == -EEXIST; ++attempt) {
    new_path_ = directory + "/" +
                ReplacementName(BaseName(target_), fs.ProcessId(), fs.UnpredictableNumber());
    descriptor =
        fs.Open(new_path_, kOpenWriteOnly | kOpenCreate | kOpenExclusive | kOpenFlags, mode);
    if (descriptor < 0) continue;
    // Between making and locking, another save may have taken the file for a leftover and
    // removed it: then it is no longer ours under that name, and another name will do.
    FileStatus made{}, named{};
    const bool taken = fs.TryLock(descriptor) == -EWOULDBLOCK;
    if (taken || fs.StatOpen(descriptor, made) < 0 || fs.LinkStat(new_path_, named) < 0 ||
        !SameFile(made, named)) {
      (void)fs.Close(descriptor);
      descriptor = -EEXIST;
    }
  }
  if (descriptor < 0) new_path_.clear();
  return descriptor;
}

// Removes the new files that earlier saves left beside the target when they were stopped
// dead (killed, a power cut): names of this program's own pattern, regular files, that no
// live save owns. A save owns its new file while it holds the file's lock; where the lock
// cannot tell (a file system that keeps no locks, a file we may not open, the names of
// earlier versions, which took none), a file an hour older than ours is taken for abandoned.
// A process id in a name is no proof either way: the process may run in another namespace or
// on another machine. Best effort: what cannot be read or removed stays.
void OutputReplacement::ClearLeftovers(int own_descriptor) {
  FileSystem& fs = *file_system_;
  FileStatus made{};
  std::vector<std::string> names;
  const std::string directory = DirectoryOf(target_);
  if (fs.StatOpen(own_descriptor, made) < 0 || fs.ListDirectory(directory, names) < 0) return;
  for (const std::string& name : names) {
    const std::optional<ProcessNumber> creator = ReplacementCreator(BaseName(target_), name);
    const std::string path = directory + "/" + name;
    FileStatus status{};
    if (!creator || path == new_path_ || fs.LinkStat(path, status) < 0 ||
        !IsRegularFile(status.mode)) {
      continue;
    }
    const Owner owner = *creator != 0 ? OwnerOf(path, status) : Owner::kUnknown;
    const bool aged = made.modified_seconds - status.modified_seconds > kLeftoverAgeSeconds;
    if (owner == Owner::kNone || (owner == Owner::kUnknown && aged)) (void)fs.Unlink(path);
  }
}

// Whether a save holds the file's lock: kNone when the lock can be had.
OutputReplacement::Owner OutputReplacement::OwnerOf(const std::string& path,
                                                    const FileStatus& status) {
  FileSystem& fs = *file_system_;
  const int descriptor = fs.Open(path, kOpenReadOnly | kOpenNoFollow | kOpenFlags, 0);
  if (descriptor < 0) return Owner::kUnknown;
  FileStatus opened{};
  const int locked = fs.TryLock(descriptor);
  const bool same = fs.StatOpen(descriptor, opened) == 0 && SameFile(opened, status);
  (void)fs.Close(descriptor);
  if (!same) return Owner::kUnknown;  // the name went to another file meanwhile
  if (locked == 0) return Owner::kNone;
  return locked == -EWOULDBLOCK ? Owner::kSave : Owner::kUnknown;
}

// Whether the new file has, or has now been given, everything of the old one's that a
// rename would otherwise lose: its only link, its owner and group, its extended attributes
// and its permission bits. The order matters: a change of owner clears the set-id bits and
// some attributes (file capabilities), so the mode comes last.
bool OutputReplacement::TakesOver(int new_descriptor, const FileStatus& old,
                                  const std::optional<Attributes>& old_attributes) {
  return old.links <= 1 && old_attributes && GiveOwner(new_descriptor, old) &&
         GiveAttributes(new_descriptor, *old_attributes) &&
         GiveMode(new_descriptor, old.mode & 07777);
}

// Only where they differ, which the system allows root, and the owner for a group of its
// own; a file system that ignores the change is caught by looking again.
bool OutputReplacement::GiveOwner(int descriptor, const FileStatus& old) {
  FileSystem& fs = *file_system_;
  FileStatus made{};
  if (fs.StatOpen(descriptor, made) < 0) return false;
  if (made.owner == old.owner && made.group == old.group) return true;
  const UserId owner = made.owner != old.owner ? old.owner : kKeepOwner;
  const GroupId group = made.group != old.group ? old.group : kKeepGroup;
  return fs.ChangeOwner(descriptor, owner, group) == 0 && fs.StatOpen(descriptor, made) == 0 &&
         made.owner == old.owner && made.group == old.group;
}

// Every extended attribute of the old file, by name, with its value; empty where what they
// are cannot be told (and so what a rename would lose).
std::optional<OutputReplacement::Attributes> OutputReplacement::AttributesOf(int descriptor) {
  FileSystem& fs = *file_system_;
  std::vector<std::string> names;
  if (const int listed = fs.ListAttributes(descriptor, names); listed < 0) {
    if (!NoAttributesHere(-listed)) return std::nullopt;
    names.clear();
  }
  std::string value;
  for (const std::string_view unlisted : kUnlistedAttributes) {
    const std::string name(unlisted);
    if (std::find(names.begin(), names.end(), name) == names.end() &&
        fs.GetAttribute(descriptor, name, value) == 0) {
      names.push_back(name);
    }
  }
  Attributes attributes;
  for (const std::string& name : names) {
    if (const int got = fs.GetAttribute(descriptor, name, value); got < 0) {
      if (got == -kNoSuchAttribute) continue;  // removed meanwhile
      return std::nullopt;
    }
    attributes.emplace_back(name, value);
  }
  return attributes;
}

// The new file ends with exactly the old one's attributes: each one it lacks or holds
// otherwise is set, each one the old file lacks (a default ACL of the folder, say) removed.
bool OutputReplacement::GiveAttributes(int descriptor, const Attributes& old) {
  FileSystem& fs = *file_system_;
  std::string made;
  for (const auto& [name, value] : old) {
    if (fs.GetAttribute(descriptor, name, made) == 0 && made == value) continue;
    if (fs.SetAttribute(descriptor, name, value) < 0) return false;
  }
  std::vector<std::string> new_names;
  if (const int listed = fs.ListAttributes(descriptor, new_names); listed < 0) {
    return NoAttributesHere(-listed);
  }
  for (const std::string& name : new_names) {
    const bool the_old_has_it = std::any_of(
        old.begin(), old.end(), [&](const auto& attribute) { return attribute.first == name; });
    if (!the_old_has_it && fs.RemoveAttribute(descriptor, name) < 0) return false;
  }
  return true;
}

// A mode that is right already is never set: a file system that keeps no modes (FAT through
// FUSE) refuses every change, even to the mode a file has.
bool OutputReplacement::GiveMode(int descriptor, FileMode mode) {
  FileSystem& fs = *file_system_;
  FileStatus made{};
  if (fs.StatOpen(descriptor, made) < 0) return false;
  if ((made.mode & 07777) == mode) return true;
  return fs.ChangeMode(descriptor, mode) == 0 && fs.StatOpen(descriptor, made) == 0 &&
         (made.mode & 07777) == mode;
}

std::optional<FileFailure> OutputReplacement::Finish() {
  FileSystem& fs = *file_system_;
  if (!replacing()) return WriteInPlace(std::exchange(descriptor_, -1), readable_);
  std::optional<FileFailure> failure = SendAll(fs, descriptor_, content_);
  if (!failure) failure = SyncWritten(fs, descriptor_, true);
  if (!failure) {
    // The new file stays open, and so locked, until it has the name.
    const int renamed = fs.Rename(new_path_, target_);
    if (renamed == 0) {
      (void)fs.Close(std::exchange(descriptor_, -1));
      new_path_.clear();
      SyncFolder();
      return std::nullopt;
    }
    failure = FileFailure{FileStep::kReplace, -renamed};
  }
  Discard();
  if (!InPlaceAfterAll(*failure)) return failure;
  bool readable = false;
  const int existing = OpenOld(readable);
  if (existing == -ENOENT) return failure;  // no old file to write into
  if (existing < 0) return FileFailure{FileStep::kOpen, -existing};
  return WriteInPlace(existing, readable);
}

// The new content over the old, then the file cut to the new length, so that a kill at any
// moment leaves at least the old content's length; a failure puts the old bytes and length
// back before it is reported (the whole old content: the cut may have gone already). Closes
// the descriptor; once the content is synced, closing can lose nothing of it.
std::optional<FileFailure> OutputReplacement::WriteInPlace(int descriptor, bool readable) {
  FileSystem& fs = *file_system_;
  const auto length = static_cast<FileOffset>(content_.size());
  FileStatus old{};
  const std::size_t old_length =
      fs.StatOpen(descriptor, old) == 0 ? static_cast<std::size_t>(old.size) : 0;
  const OverwrittenBytes before = OverwrittenBytes::Before(
      fs, descriptor, readable, 0, std::max(content_.size(), old_length));
  std::optional<FileFailure> failure = SendAllAt(fs, descriptor, content_, 0);
  if (!failure && (!before.length || *before.length > length)) {
    if (const int cut = fs.Truncate(descriptor, length); cut < 0) {
      failure = FileFailure{FileStep::kCut, -cut};
    }
  }
  if (!failure) failure = SyncWritten(fs, descriptor, true);
  if (failure) before.PutBack(fs, descriptor, 0);
  (void)SyncAndClose(fs, descriptor, failure.has_value());
  return failure;
}

void OutputReplacement::Discard() {
  if (descriptor_ >= 0) (void)file_system_->Close(std::exchange(descriptor_, -1));
  if (!new_path_.empty()) (void)file_system_->Unlink(std::exchange(new_path_, {}));
}

// Synced, the folder keeps the new name through a power cut too. The files are in place for
// every reader already, so a folder that cannot be opened or synced (many cannot) is no
// failure of the save. Opened only now, with the new file closed, it costs no descriptor
// of its own.
void OutputReplacement::SyncFolder() {
  FileSystem& fs = *file_system_;
  const int folder =
      fs.Open(DirectoryOf(target_), kOpenReadOnly | kOpenDirectory | kOpenFlags, 0);
  if (folder < 0) return;
  (void)fs.Sync(folder);
  (void)fs.Close(folder);
}

}  // namespace grixzarn
