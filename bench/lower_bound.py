"""The fewest bytes an encoder that paints in reading order could send for a session: each
screen turned into the next, and the modes a correct session needs set and given back.

A screen is a list of rows of (char, fg, bg) cells, colours as terminal colour numbers (None
for the terminal's default), as tmux shows them. The bound follows one session from step to
step and carries what the terminal has been told: the cursor's place, the colours (the pen),
whether the window's scroll region is set. For each step it takes the cheapest of painting
the screen as it stands, after each shift of the window, and after erasing the whole screen,
each priced as:

- the shift: setting the window's scroll region first where it is not set yet ("CSI ; 2 4 r",
  which homes the cursor), then the cheapest of line feeds on its bottom row, reverse indexes
  on its top row, SU or SD ("CSI n S", "CSI n T") and DL or IL on its top row, the move to
  where each starts included; rows scrolled in are blank in the current background with bce
  (and without colours), unknown otherwise;
- the cells that differ, row by row from the top and left to right: the UTF-8 bytes of each
  glyph; a run of blanks as spaces, or by ECH, or by EL to the end of the row, where an erase
  gives the blank wanted (bce, or no colours at all) and the entry has it;
- reaching each cell to write: nothing where the cursor is, else the cheapest of CUP, CR, LF
  (output post-processing is off, so it keeps the column), CR LF, RI, backspaces, CUF, CUB,
  CUU, CUD and CHA (where the entry has hpa), or such a move to a cell a little before and
  the cells in between written again where they show in the current colours; after a glyph
  in the last column the column is unknown (terminals differ);
- the shortest SGR for each colour change, an empty first parameter for the reset that
  unknown colours need ("CSI ; 9 7 ; 4 0 m"); a blank needs only its background;
- the cursor's place and visibility: where it shows (always, on a terminal that cannot hide
  it) the move to its place; 6 bytes for showing or hiding it (DECTCEM) where the entry can.

The modes: at the start the keypad's mode (smkx) and autowrap off where the entry has am but
not xenl; at the end the colours reset, the scroll region given back where it was set (which
homes the cursor, so it goes before the cursor is placed), autowrap on, the cursor shape given
back where a line entry set one, the cursor shown, the keypad's mode off. The screen the
terminal shows before the first step is unknown.
"""

import os
import re
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests",
                                "support"))
from sgr_colours import apply_sgr, shown_foreground  # noqa: E402 (found on the path just set)

DEFAULT_PEN = (None, None)
CURSOR_VISIBILITY = 6    # CSI ? 2 5 h, CSI ? 2 5 l
REGION_SET = 6           # CSI ; 2 4 r
REGION_RESET = 3         # CSI r
AUTOWRAP = 5             # CSI ? 7 l, CSI ? 7 h
CURSOR_SHAPE = 5         # CSI 3 SP q, CSI ? 2 c
REWRITE_REACH = 8        # cells written again to reach one a little further on
UNKNOWN = None

_SGR = re.compile(rb"\x1b\[([0-9;]*)m")


class Terminal:
    """What an entry offers, as the bound may use it: the flags and strings of infocmp -1."""

    def __init__(self, flags=(), numbers=None, strings=None, columns=80, rows=25):
        flags, numbers, strings = set(flags), numbers or {}, strings or {}
        self.columns, self.rows = columns, rows
        colours = numbers.get("colors", 0)
        self.depth = 16 if colours >= 16 else 8 if colours >= 8 else 0
        self.bce = "bce" in flags
        self.erases = self.bce or self.depth == 0  # an erase gives the blank wanted
        self.el, self.ed, self.ech = ("el" in strings, "ed" in strings, "ech" in strings)
        self.cha = strings.get("hpa", "").endswith("G")
        self.hides_cursor = "civis" in strings and "cnorm" in strings
        self.region = "csr" in strings
        self.su, self.sd = "indn" in strings, "rin" in strings
        self.il, self.dl = "il" in strings, "dl" in strings
        self.autowrap_off = "am" in flags and "xenl" not in flags
        keypad = "smkx" in strings and "rmkx" in strings
        self.keypad_on = len(strings["smkx"]) if keypad else 0
        self.keypad_off = len(strings["rmkx"]) if keypad else 0
        self.shapes = "Ss" in strings


def infocmp_terminal(term, columns=80, rows=25):
    """The Terminal of an entry, read with infocmp."""
    import subprocess
    source = subprocess.run(["infocmp", "-1", "-x", term], capture_output=True, text=True,
                            check=True).stdout
    flags, numbers, strings = set(), {}, {}
    for line in source.splitlines():
        if not line.startswith("\t"):
            continue
        item = line.strip().rstrip(",")
        if "=" in item:
            name, value = item.split("=", 1)
            strings[name] = _decoded(value)
        elif "#" in item:
            name, value = item.split("#", 1)
            numbers[name] = int(value, 0)
        else:
            flags.add(item)
    terminal = Terminal(flags, numbers, strings, columns, rows)
    terminal.shapes = terminal.shapes or obeys_cursor_shapes(term)
    return terminal


# The terminals the program sends cursor shapes to without Ss in their entry, by the
# beginnings of their TERM names, as src/console/terminal/terminal_profile.cpp has them (and
# the Linux console, which has a sequence of its own).
_SHAPES_BY_NAME = ("xterm", "rxvt", "kitty", "mlterm", "alacritty", "foot", "wezterm", "st-",
                   "stterm", "vte", "gnome", "konsole", "tmux", "screen", "linux")


def obeys_cursor_shapes(term):
    return term == "st" or term.startswith(_SHAPES_BY_NAME)


def _decoded(value):
    """terminfo source escapes, as far as lengths need: \\E, ^X and padding."""
    value = re.sub(r"\$<[^>]*>", "", value)
    value = value.replace("\\E", "\x1b").replace("\\e", "\x1b")
    return re.sub(r"\^.", "x", value)


def pen_after(sent, pen):
    """The colours in effect after the terminal took `sent`, starting from `pen`: (fg, bg,
    bold), as apply_sgr keeps them; shown_pen gives the colours they show."""
    for match in _SGR.finditer(sent):
        pen = apply_sgr(match.group(1).decode(), *pen)
    return pen


def shown_pen(pen):
    """(fg, bg) as the terminal shows the pen (fg, bg, bold)."""
    return shown_foreground(pen[0], pen[2]), pen[1]


def csi_count_size(count):
    return 3 if count == 1 else 3 + len(str(count))


def _position_size(row, column):
    if row == 1 and column == 1:
        return 3
    return 3 + len(str(row)) + (1 + len(str(column)) if column != 1 else 0)


def _is_blank(cell):
    return cell[0] == " "


def _looks_alike(a, b):
    if a is UNKNOWN:
        return False
    if _is_blank(a) and _is_blank(b):
        return a[2] == b[2]
    return a == b


def _bright(colour):
    return colour is not None and colour >= 8


def sgr_size(pen, wanted, depth):
    """Bytes of the shortest SGR from `pen` (None: unknown) to `wanted` (fg, bg), on a
    terminal of `depth` colours (0, 8: the bright foregrounds as bold, 16)."""
    if pen == wanted:
        return 0
    if depth == 0:
        return 3 if pen is None else 0  # the reset alone
    if wanted == DEFAULT_PEN:
        return 3
    params = [""] if pen is None else []  # the reset, as an empty first parameter
    fg, bg = wanted
    old_fg, old_bg = (None, None) if pen is None else pen
    if depth == 8 and _bright(fg) != _bright(old_fg):
        params.append("1" if _bright(fg) else "22")
    if fg is None:
        if old_fg is not None:
            params.append("39")
    elif depth == 8:
        if old_fg is None or fg % 8 != old_fg % 8:
            params.append(str(30 + fg % 8))
    elif fg != old_fg:
        params.append(str(30 + fg if fg < 8 else 82 + fg))
    if bg != old_bg:
        params.append("49" if bg is None else str(40 + bg if bg < 8 else 92 + bg))
    return 3 + len(";".join(params))


class _State:
    """What the terminal has been told: the cursor (row, column; None where unknown), the
    pen (None: unknown), the scroll region and the cursor's visibility."""

    def __init__(self):
        self.row = self.column = None
        self.pen = None
        self.region_set = False
        self.shown = True
        self.shape_set = False

    def copy(self):
        other = _State()
        other.__dict__.update(self.__dict__)
        return other


class SessionBound:
    """The bound of a session, one step at a time."""

    def __init__(self, terminal):
        self.t = terminal
        self.state = _State()
        self.before = None  # unknown at the start
        self.uses_region = False

    # Moves ------------------------------------------------------------------------------
    def _region_bottom(self, state):
        return self.t.rows - 1 if state.region_set else self.t.rows

    def _on_row(self, from_column, column):
        """The cheapest move along a row from a column (None: unknown)."""
        if from_column == column:
            return 0
        best = 1 if column == 1 else (csi_count_size(column) if self.t.cha else 1 << 20)
        if from_column is not None:
            distance = abs(column - from_column)
            best = min(best, csi_count_size(distance))
            if column < from_column:
                best = min(best, distance)  # backspaces
        return best

    def move_size(self, state, row, column):
        if state.row == row and state.column == column:
            return 0
        best = _position_size(row, column)
        if state.row is None:
            return best
        if state.row == row:
            return min(best, self._on_row(state.column, column))
        bottom = self._region_bottom(state)
        if row > state.row:
            if state.row <= bottom < row:
                return best  # LF would scroll and CUD stop at the region's bottom
            rows = row - state.row
            best = min(best, rows + self._on_row(state.column, column),   # LF
                       1 + rows + self._on_row(1, column),                # CR LF
                       csi_count_size(rows) + self._on_row(state.column, column))
        else:
            rows = state.row - row
            best = min(best, min(2 * rows, csi_count_size(rows)) +
                       self._on_row(state.column, column))
        return best

    # Painting ---------------------------------------------------------------------------
    def _reach(self, state, shown, row, column):
        """The cost of getting the cursor to a cell: a move, or a move to a cell a little
        before it and the cells in between written again in the current colours."""
        best = self.move_size(state, row, column)
        rewrite = 0
        for start in range(column - 1, max(0, column - 1 - REWRITE_REACH), -1):
            cell = shown[start - 1]
            if cell is UNKNOWN or not self._in_pen(state.pen, cell):
                break
            rewrite += len(cell[0].encode("utf-8"))
            if rewrite >= best:
                break
            best = min(best, self.move_size(state, row, start) + rewrite)
        return best

    def _in_pen(self, pen, cell):
        if self.t.depth == 0:
            return pen is not None
        if pen is None:
            return False
        return pen[1] == cell[2] and (_is_blank(cell) or pen[0] == cell[1])

    def _next_glyph_foreground(self, new, column):
        """The foreground of the first glyph from `column` on, for a blank's pen to keep."""
        for cell in new[column - 1:]:
            if not _is_blank(cell):
                return cell[1]
        return None

    def _paint_row(self, state, row, old, new):
        """Paints the differing cells of one row; returns the bytes."""
        width = self.t.columns
        shown = list(old)
        cost = 0
        column = 1
        while column <= width:
            if _looks_alike(shown[column - 1], new[column - 1]):
                column += 1
                continue
            cell = new[column - 1]
            if _is_blank(cell) and self.t.erases:
                end = column
                while end < width and _is_blank(new[end]) and new[end][2] == cell[2]:
                    end += 1
                last = max(c for c in range(column, end + 1)
                           if not _looks_alike(shown[c - 1], new[c - 1]))
                changed = sum(1 for c in range(column, last + 1)
                              if not _looks_alike(shown[c - 1], new[c - 1]))
                wanted = (state.pen[0] if state.pen else self._next_glyph_foreground(new, column),
                          cell[2])
                options = []
                if self.t.el and end == width:
                    options.append(3)
                if self.t.ech:
                    options.append(csi_count_size(last - column + 1))
                if options and min(options) < changed:
                    cost += self._reach(state, shown, row, column)
                    cost += sgr_size(state.pen, wanted, self.t.depth)
                    state.pen = wanted if self.t.depth else DEFAULT_PEN
                    cost += min(options)
                    state.row, state.column = row, column
                    for c in range(column, last + 1):
                        shown[c - 1] = new[c - 1]
                    column = last + 1
                    continue
            cost += self._reach(state, shown, row, column)
            if self.t.depth == 0:
                wanted = DEFAULT_PEN
            elif not _is_blank(cell):
                wanted = (cell[1], cell[2])
            elif state.pen is not None:
                wanted = (state.pen[0], cell[2])  # a blank keeps the foreground
            else:
                wanted = (self._next_glyph_foreground(new, column), cell[2])
            cost += sgr_size(state.pen, wanted, self.t.depth)
            state.pen = wanted
            cost += len(cell[0].encode("utf-8"))
            shown[column - 1] = cell
            state.row = row
            state.column = column + 1 if column < width else None
            column += 1
        return cost

    def _paint(self, state, screen, after):
        return sum(self._paint_row(state, number, old, new)
                   for number, (old, new) in enumerate(zip(screen, after), 1))

    # Shifts and erasing -----------------------------------------------------------------
    def _shifted(self, screen, shift, blank):
        window = self.t.rows - 1
        rows = [list(row) for row in screen]
        moved = rows[:window]
        fill = [[blank] * self.t.columns for _ in range(abs(shift))]
        moved = moved[shift:] + fill if shift > 0 else fill + moved[:shift]
        return moved + rows[window:]

    def _shift_cost(self, state, shift):
        """Sets the region where needed and shifts it; returns the bytes. Without a region
        (ansi), DL and IL at the window's two edges, which leave the last row in place."""
        if not self.t.region:
            count = abs(shift)
            edge = self.t.rows - count  # the first row that comes in, or goes out
            size = 0
            for row in ((1, edge) if shift > 0 else (edge, 1)):
                size += self.move_size(state, row, 1) + csi_count_size(count)
                state.row, state.column = row, None
            return size
        cost = 0
        if not state.region_set:
            cost += REGION_SET
            state.region_set = True
            state.row, state.column = 1, 1
        count = abs(shift)
        edge = self.t.rows - 1 if shift > 0 else 1
        options = []  # (bytes, row and column after)
        for column in {1, state.column or 1}:  # any column of the edge row will do
            steps = count if shift > 0 else 2 * count  # LF, or RI
            options.append((self.move_size(state, edge, column) + steps, (edge, column)))
            if (shift > 0 and self.t.dl) or (shift < 0 and self.t.il):
                options.append((self.move_size(state, 1, column) + csi_count_size(count),
                                (1, None)))
        if (shift > 0 and self.t.su) or (shift < 0 and self.t.sd):
            options.append((csi_count_size(count), (state.row, state.column)))
        size, (state.row, state.column) = min(options, key=lambda option: option[0])
        return cost + size

    def _scrolled_in(self, state):
        if not self.t.erases or state.pen is None:
            return UNKNOWN
        return (" ", None, None) if self.t.depth == 0 else (" ", state.pen[0], state.pen[1])

    def _common_blank_background(self, after):
        counts = {}
        for row in after:
            for cell in row:
                if _is_blank(cell):
                    counts[cell[2]] = counts.get(cell[2], 0) + 1
        return max(counts, key=counts.get) if counts else None

    # A step -----------------------------------------------------------------------------
    def step(self, after, cursor, final=False):
        """The bound of turning the screen shown into `after`, the cursor then at (row,
        column, visible); with `final`, the session's end too. Returns (bytes, shift)."""
        before = self.before or [[UNKNOWN] * self.t.columns for _ in after]
        window = self.t.rows - 1
        attempts = []

        def attempt(shift=0, erase=False):
            state = self.state.copy()
            cost = 0
            screen = before
            if erase:
                background = self._common_blank_background(after)
                wanted = DEFAULT_PEN if self.t.depth == 0 else (
                    state.pen[0] if state.pen else 7, background)
                cost += sgr_size(state.pen, wanted, self.t.depth)
                state.pen = wanted
                cost += 3 if (state.row, state.column) == (1, 1) else 4
                blank = (" ", None, None) if self.t.depth == 0 else (" ", wanted[0], background)
                screen = [[blank] * self.t.columns for _ in after]
            elif shift:
                cost += self._shift_cost(state, shift)
                screen = self._shifted(before, shift, self._scrolled_in(state))
            cost += self._paint(state, screen, after)
            cost += self._cursor_cost(state, cursor, final)
            attempts.append((cost, shift, state))

        attempt()
        if (self.t.region or (self.t.il and self.t.dl)) and self.before is not None:
            for shift in range(1 - window, window):
                if shift:
                    attempt(shift)
        if self.t.erases and self.t.ed:
            attempt(erase=True)
        cost, shift, state = min(attempts, key=lambda a: a[0])
        self.state = state
        self.before = after
        return cost, shift

    def _cursor_cost(self, state, cursor, final):
        row, column, visible = cursor
        cost = 0
        if final and state.region_set:
            # Given back before the cursor is placed: DECSTBM homes the cursor.
            cost += REGION_RESET
            state.region_set = False
            state.row, state.column = 1, 1
        placed = visible or final or not self.t.hides_cursor
        if placed:
            cost += self.move_size(state, row, column)
            state.row, state.column = row, column
        if visible and not final and self.t.shapes and not state.shape_set:
            cost += CURSOR_SHAPE
            state.shape_set = True
        if self.t.hides_cursor and state.shown != (visible or final):
            cost += CURSOR_VISIBILITY
            state.shown = visible or final
        return cost

    def start(self):
        """The modes a session sets before its first screen."""
        return self.t.keypad_on + (AUTOWRAP if self.t.autowrap_off else 0)

    def end(self):
        """The modes a session gives back after its last screen."""
        state = self.state
        cost = self.t.keypad_off + (AUTOWRAP if self.t.autowrap_off else 0)
        if state.pen is not None and state.pen != DEFAULT_PEN:
            cost += 3
        if state.region_set:
            cost += REGION_RESET
        if state.shape_set:
            cost += CURSOR_SHAPE
        return cost


def _self_check():
    def row(text, fg=None, bg=None):
        return [(ch, fg, bg) for ch in text]

    caps = {"csr": "", "el": "", "ed": "", "hpa": "G", "civis": "", "cnorm": ""}
    plain = Terminal({"am", "xenl"}, {"colors": 256}, caps, columns=4, rows=3)
    screen = [row("ab  "), row("cd  "), row("    ")]
    bound = SessionBound(plain)
    # Every cell unknown at the start. Row 1: home (3), the reset to the default colours (3),
    # four cells; rows 2 and 3: CR LF and four cells each; hiding the cursor.
    assert bound.step(screen, (3, 1, False)) == (3 + 3 + 4 + 2 * (2 + 4) + 6, 0)
    assert bound.step(screen, (3, 1, False)) == (0, 0), "an unchanged screen costs nothing"
    # The cursor was left after the last cell painted: up a row by RI and CR, a colour, "c".
    one = [row("ab  "), [("c", 9, None)] + row("d  "), row("    ")]
    assert bound.step(one, (3, 1, False)) == (2 + 1 + len("\x1b[91m") + 1, 0)
    # Shown where it is visible: the move and DECTCEM.
    assert bound.step(one, (2, 4, True)) == (len("\x1b[2C") + 6, 0)

    # With bce and SU the window moves up by one: the region set (it homes the cursor), SU,
    # and the row scrolled in is blank already.
    shifting = Terminal({"am", "xenl", "bce"}, {"colors": 8}, dict(caps, indn="S"), 4, 4)
    rows = [row("aaaa"), row("bbbb"), row("cccc"), row("    ")]
    bound = SessionBound(shifting)
    bound.step(rows, (4, 1, False))
    moved = rows[1:3] + [row("    ")] + rows[3:]
    assert bound.step(moved, (4, 1, False)) == (REGION_SET + len("\x1b[S"), 1)
    assert bound.end() == REGION_RESET, "the region given back; the colours are the default"

    # Without colours an erase gives the blank wanted, bce or not: the first screen is the
    # reset, ED, home and its glyphs; a row blanked from its third cell on is reached by CR
    # and its first two cells written again (the column after the last is unknown), then EL.
    mono = Terminal({"am", "xenl"}, {}, caps, columns=8, rows=3)
    bound = SessionBound(mono)
    text = [row("abcdefgh"), row("        "), row("        ")]
    assert bound.step(text, (3, 1, False)) == (3 + len("\x1b[2J") + 3 + 8 + 6, 0)
    blanked = [row("ab      ")] + text[1:]
    assert bound.step(blanked, (3, 1, False)) == (1 + 2 + len("\x1b[K"), 0)

    assert sgr_size(None, (15, 0), 16) == len("\x1b[;97;40m")
    assert sgr_size((7, 0), (15, 0), 16) == len("\x1b[97m")
    assert sgr_size((7, 0), (15, 0), 8) == len("\x1b[1m")
    assert sgr_size((15, 0), (6, 0), 8) == len("\x1b[22;36m")
    assert sgr_size((7, 0), (7, 12), 16) == len("\x1b[104m")
    assert sgr_size(None, DEFAULT_PEN, 0) == 3 and sgr_size(DEFAULT_PEN, DEFAULT_PEN, 0) == 0
    print("lower_bound: self-check passed")


if __name__ == "__main__":
    _self_check()
