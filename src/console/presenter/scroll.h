#pragma once
// Finding the text window moved up or down between what the terminal shows and the next
// frame, so the terminal can scroll it instead of being sent every row again.

#include <vector>

#include "console/presenter/glyphs.h"
#include "console/presenter/painter.h"
#include "console/screen_frame.h"

namespace grixzarn {

// The shifts of rows 1..window_rows worth trying, best first and at most `limit`: positive
// when the frame shows the picture's rows moved up by that many, negative when moved down.
// A shift is worth trying when it brings at least two rows with something on them, compared
// over the first `columns` cells, to where the frame has them.
std::vector<int> ShiftsWorthTrying(const TerminalPicture& picture, const Frame& frame,
                                   const GlyphTable& glyphs, int window_rows, int columns,
                                   int limit);

}  // namespace grixzarn
