/*
 * Forwards text to FileServices under the handle obtained at construction, so that FileServices
 * must outlive every use of this object.
 */
#include "console/files/text_file.h"

namespace grixzarn {

TextFile::TextFile(FileServices& files, std::string_view name, CallSite where)
    : files_(files), handle_(files.OpenOutput(name, where)) {}

void TextFile::WriteItem(std::string_view bytes) { files_.AddOutput(handle_, bytes); }

void TextFile::LineEnd() { files_.AddOutput(handle_, "\r\n"); }

void TextFile::Close(CallSite where) { files_.Close(handle_, where); }

}  // namespace grixzarn
