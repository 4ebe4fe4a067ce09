"""The fewest bytes any encoder could send to turn one terminal screen into the next.

A screen is a list of rows of (char, fg, bg) cells, colours as terminal colour numbers
(None for the terminal's default), plus the text window's height: the rows a scroll moves.
The bound counts, for the cheapest shift of the window (none included):

- the shift itself: its shortest sequence (line feeds or SU "CSI n S" up; reverse indexes
  or SD "CSI n T" down);
- the UTF-8 bytes of every cell that differs afterwards, except that a run of blanks an
  erase can make (in the default background, or in any with bce) costs at most 3 bytes;
- for each gap between runs of changed cells on a row, the cheaper of writing the gap
  again and 3 bytes (the shortest cursor move that skips cells);
- 1 byte for each row that has changes (no encoder reaches a row for nothing);
- an SGR for each colour needed that is not the current one: 3 bytes to the default
  ("CSI m"), 5 otherwise ("CSI 9 4 m"). A blank needs only its background;
- 6 bytes when the cursor is to be shown or hidden (DECTCEM, "CSI ? 2 5 h").

Rows scrolled in are blank: in the terminal's default colours when it lacks
back-colour erase (terminfo bce), in any background when it has it (an encoder may pick
the background it scrolls with). The row the cursor is on is entered for nothing. The pen
at the start of a step is unknown except on the first (the terminal's default): the first
colour needed is then free, unless the caller knows the pen (pen_after reads it from the
bytes the terminal received).
"""

import re

from sgr_colours import apply_sgr, shown_foreground

UNKNOWN_PEN = object()
DEFAULT_PEN = (None, None)

SHORTEST_MOVE = 3        # CSI C, CSI D, CSI A, CSI B, CR LF ... no move over cells is shorter
SHORTEST_ERASE = 3       # CSI K, CSI X
SGR_TO_DEFAULT = 3       # CSI m
SGR_OTHERWISE = 5        # CSI 3 7 m, CSI 9 4 m, CSI 4 0 m
CURSOR_VISIBILITY = 6    # CSI ? 2 5 h, CSI ? 2 5 l

_SGR = re.compile(rb"\x1b\[([0-9;]*)m")


def pen_after(sent, pen):
    """The colours in effect after the terminal took `sent`, starting from `pen`: (fg, bg,
    bold), as apply_sgr keeps them; shown_pen gives the colours they show."""
    for match in _SGR.finditer(sent):
        pen = apply_sgr(match.group(1).decode(), *pen)
    return pen


def shown_pen(pen):
    """(fg, bg) as the terminal shows the pen (fg, bg, bold)."""
    return shown_foreground(pen[0], pen[2]), pen[1]


def _csi_count_size(count):
    return 3 if count == 1 else 3 + len(str(count))


def shift_cost(shift):
    if shift == 0:
        return 0
    if shift > 0:
        return min(shift, _csi_count_size(shift))
    return min(2 * -shift, _csi_count_size(-shift))


def _is_blank(cell):
    return cell[0] == " "


DEFAULT_BLANK = (" ", None, None)


def _looks_alike(a, b):
    if a is None:  # a row scrolled in with bce: blank in whatever background was current
        return _is_blank(b)
    if _is_blank(a) and _is_blank(b):
        return a[2] == b[2]
    return a == b


def _shifted(before, shift, window_rows, bce):
    """The rows of `before` after the window moved up by `shift` (down when negative);
    None stands for a row scrolled in in any background."""
    rows = list(before)
    window = rows[:window_rows]
    blank = None if bce else [DEFAULT_BLANK] * len(rows[0])
    if shift > 0:
        window = window[shift:] + [blank] * shift
    elif shift < 0:
        window = [blank] * -shift + window[:shift]
    return window + rows[window_rows:]


def _row_cost(old_row, new_row, cursor_here, bce):
    """Bytes of cells and gaps on one row, and the changed cells in order."""
    columns = len(new_row)
    changed = [not _looks_alike(None if old_row is None else old_row[c], new_row[c])
               for c in range(columns)]
    if not any(changed):
        return 0, []
    cost = 0 if cursor_here else 1  # entering the row
    cells = []
    gap = None
    blanks = 0  # changed blanks in a row that an erase (ECH, EL) could make instead
    for c in range(columns):
        if changed[c]:
            if gap is not None:
                cost += min(gap, SHORTEST_MOVE)
            gap = 0
            if _is_blank(new_row[c]) and (bce or new_row[c][2] is None):
                blanks += 1
                cost += 1 if blanks <= SHORTEST_ERASE else 0
            else:
                blanks = 0
                cost += len(new_row[c][0].encode("utf-8"))
            cells.append(new_row[c])
        else:
            blanks = 0
            if gap is not None:
                gap += len(new_row[c][0].encode("utf-8"))
    return cost, cells


def _colour_cost(cells, pen):
    cost = 0
    for char, fg, bg in cells:
        if pen is UNKNOWN_PEN:
            pen = (fg, bg)
            continue
        if char == " ":
            if pen[1] == bg:
                continue
            needed = (pen[0], bg)
        else:
            needed = (fg, bg)
            if pen == needed:
                continue
        cost += SGR_TO_DEFAULT if needed == DEFAULT_PEN else SGR_OTHERWISE
        pen = needed
    return cost


def lower_bound(before, after, window_rows, bce, start_pen=UNKNOWN_PEN, cursor_row=None):
    """The bound and the shift that gives it. `before` None: a cleared terminal, every cell
    that is not a default blank has to be written. `cursor_row`: where the cursor was."""
    if before is None:
        before = [[DEFAULT_BLANK] * len(row) for row in after]
    best = None
    for shift in range(-(window_rows - 1), window_rows):
        cost = shift_cost(shift)
        if best is not None and cost >= best[0]:
            continue
        cells = []
        rows = zip(_shifted(before, shift, window_rows, bce), after)
        for number, (old_row, new_row) in enumerate(rows, 1):
            # After a shift the cursor's row has moved on with it, so count it entered.
            cursor_here = shift == 0 and number == cursor_row
            row_cost, row_cells = _row_cost(old_row, new_row, cursor_here, bce)
            cost += row_cost
            cells += row_cells
            if best is not None and cost >= best[0]:
                break
        else:
            cost += _colour_cost(cells, start_pen)
            if best is None or cost < best[0]:
                best = (cost, shift)
    return best


def _self_check():
    blank = (" ", None, None)
    row = lambda text, fg=None: [(ch, fg, None) for ch in text]  # noqa: E731
    same = [row("ab  "), row("cd  "), row("    ")]
    assert lower_bound(same, same, 2, False) == (0, 0)
    # One changed cell in a new colour: enter the row, the glyph, the SGR.
    one = [row("ab  "), [("c", 9, None)] + row("d  "), row("    ")]
    assert lower_bound(same, one, 2, False, DEFAULT_PEN) == (1 + 1 + 5, 0)
    assert lower_bound(same, one, 2, False) == (2, 0), "the first colour is free when unknown"
    assert lower_bound(same, one, 2, False, cursor_row=2) == (1, 0), "no move to the row"
    # Two runs with a gap of two cells: rewriting the gap (2) beats a move (3).
    gap = [row("xb x"), row("cd  "), row("    ")]
    assert lower_bound(same, gap, 2, False) == (1 + 1 + 2 + 1, 0)
    # The window moved up one row: a line feed, then the new bottom row.
    up = [row("cd  "), row("ef  "), row("    ")]
    assert lower_bound(same, up, 2, False) == (1 + 1 + 2, 1)
    # A black row scrolled in is free only where erasing takes the current background.
    down = [[(" ", None, 0)] * 4, row("ab  "), row("    ")]
    assert lower_bound(same, down, 2, True) == (2, -1)
    assert lower_bound(same, down, 2, False) == (2 + 1 + 4, -1)
    # Blanks differing only in foreground look alike.
    assert lower_bound([[(" ", 7, 0)]], [[(" ", 15, 0)]], 1, False) == (0, 0)
    # Eight changed blanks: an erase where it makes them, a space each where it does not.
    text = [row("abcdefgh")]
    assert lower_bound(text, [row("        ")], 1, False) == (1 + 3, 0)
    black = [[(" ", None, 0)] * 8]
    assert lower_bound(text, black, 1, False) == (1 + 8, 0)
    assert lower_bound(text, black, 1, True) == (1 + 3, 0)
    assert blank == DEFAULT_BLANK
    print("lower_bound: self-check passed")


if __name__ == "__main__":
    _self_check()
