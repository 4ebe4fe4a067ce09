#pragma once
// A text file as a target of text output: lines end in CR LF, nothing wraps, and every byte
// is stored as it is.

#include <string_view>

#include "console/call_site.h"
#include "console/files/file_services.h"
#include "console/text_target.h"

namespace grixzarn {

class TextFile final : public TextTarget {
 public:
  // Opens `name` for output (see FileServices::OpenOutput).
  TextFile(FileServices& files, std::string_view name, CallSite where = CallSite::current());
  // Leaves closing to Close or, after a failure, to FileServices::CloseAllOpenFiles: the
  // content belongs to the open file there, so it outlives this object.
  ~TextFile() override = default;
  TextFile(const TextFile&) = delete;
  TextFile& operator=(const TextFile&) = delete;

  // Output is collected with the open file and written whole at Close.
  void WriteItem(std::string_view bytes) override;
  void LineEnd() override;

  // Writes the content and closes; the file then holds exactly what was written.
  void Close(CallSite where = CallSite::current());

 private:
  FileServices& files_;
  FileHandle handle_;
};

}  // namespace grixzarn
