#pragma once
// Screen text for a terminal that shows plain lines only (no cursor addressing, as TERM=dumb):
// the lines redirected output would get, in the terminal's character set.

#include <string>
#include <string_view>

#include "console/presenter/glyphs.h"
#include "console/terminal_traits.h"

namespace grixzarn {

class PlainLines {
 public:
  explicit PlainLines(Charset charset) : glyphs_(charset) {}

  // CR, LF and tab pass as they are; every other byte becomes its glyph as the terminal's
  // character set sends it, never a control byte, so that text from a data file cannot act
  // on the terminal. The bell among them: the terminal's bell rings with a frame, not within
  // its text.
  std::string Of(std::string_view bytes) const;

 private:
  GlyphTable glyphs_;
};

}  // namespace grixzarn
