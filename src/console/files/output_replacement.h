#pragma once
// An output file's content taking the old file's place. Normally a new file beside the old
// one gets the content, is synced and is renamed over it, so that the old file stays whole
// until the new one is complete. Whether to replace or to write the old file in place is
// decided once, when the output is opened (see the table in output_replacement.cpp); a
// replace that cannot finish without touching the old file (no room for the new file's
// blocks, a rename the folder refuses) is written in place after all. Written in place, the
// file never holds less than its old content: the new bytes go over the old ones before the
// file is cut to its new length, and a failure puts the old bytes and length back.

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "console/call_site.h"
#include "console/files/error_mapping.h"
#include "console/files/file_system.h"

namespace grixzarn {

class OutputReplacement {
 public:
  // Opens the output for `target`, a regular file or none (links already followed), and
  // clears the new files that earlier saves, stopped dead, left beside it. An old file must
  // take writing even when it is replaced, not written. Raises the RunError of a refusal,
  // naming `where`.
  OutputReplacement(FileSystem& file_system, std::string target, CallSite where);
  OutputReplacement(OutputReplacement&& other) noexcept;
  OutputReplacement& operator=(OutputReplacement&&) = delete;
  OutputReplacement(const OutputReplacement&) = delete;
  OutputReplacement& operator=(const OutputReplacement&) = delete;
  ~OutputReplacement();  // discards what was not finished

  void Add(std::string_view bytes) { content_.append(bytes); }
  // Makes the content the target's; every descriptor is closed whatever happens. On a
  // failure the target holds its old content (or, where even putting it back failed, what
  // the failure left).
  std::optional<FileFailure> Finish();
  // Closes without writing anything: a new file is removed, the old one stays as it was.
  void Discard();

  // True while the content is to go to a new file (rather than into the old one).
  bool replacing() const { return !new_path_.empty(); }

 private:
  // Each extended attribute's name and value.
  using Attributes = std::vector<std::pair<std::string, std::string>>;

  // The old file for writing, for reading as well where it allows that; -errno otherwise.
  int OpenOld(bool& readable);
  int OpenOldAgain(bool& readable, CallSite where);
  int CreateNewFile(FileMode mode);
  void ClearLeftovers(int own_descriptor);
  enum class Owner { kNone, kSave, kUnknown };
  Owner OwnerOf(const std::string& path, const FileStatus& status);
  bool TakesOver(int new_descriptor, const FileStatus& old,
                 const std::optional<Attributes>& old_attributes);
  bool GiveOwner(int descriptor, const FileStatus& old);
  std::optional<Attributes> AttributesOf(int descriptor);
  bool GiveAttributes(int descriptor, const Attributes& old);
  bool GiveMode(int descriptor, FileMode mode);
  std::optional<FileFailure> WriteInPlace(int descriptor, bool readable);
  void SyncFolder();

  FileSystem* file_system_;
  std::string target_;
  std::string new_path_;  // the new file beside the target; empty when written in place
  int descriptor_ = -1;   // the new file, or the old file when written in place
  bool readable_ = false;  // the old file's bytes can be read back, to put them back
  std::string content_;
};

}  // namespace grixzarn
