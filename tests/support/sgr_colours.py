"""The colours an SGR sequence leaves in effect, as terminal colour numbers (None for the
terminal's default), and bold, which a terminal of eight colours shows as the bright half;
other attributes are ignored. Reference: ECMA-48 8.3.117, and the xterm control-sequence
document for 90..107 and 38;5;n / 48;5;n. One decoder for the end-to-end tests, which read
the screen back from tmux, and for the benchmarks, which also bound what it costs."""

# The PC colour of each of the first eight terminal colours: the two orders swap red and blue.
_TERMINAL_TO_PC = (0, 4, 2, 6, 1, 5, 3, 7)


def apply_sgr(params, fg, bg, bold=False):
    """`params`: the text between CSI and "m". Gives (fg, bg, bold)."""
    codes = [int(p) if p else 0 for p in params.split(";")] if params else [0]
    i = 0
    while i < len(codes):
        c = codes[i]
        if c == 0:
            fg = bg = None
            bold = False
        elif c in (1, 22):
            bold = c == 1
        elif 30 <= c <= 37 or 90 <= c <= 97:
            fg = c - 30 if c < 90 else c - 90 + 8
        elif c == 39:
            fg = None
        elif 40 <= c <= 47 or 100 <= c <= 107:
            bg = c - 40 if c < 100 else c - 100 + 8
        elif c == 49:
            bg = None
        elif c in (38, 48) and i + 2 < len(codes) and codes[i + 1] == 5:
            fg, bg = (codes[i + 2], bg) if c == 38 else (fg, codes[i + 2])
            i += 2
        i += 1
    return fg, bg, bold


def shown_foreground(fg, bold):
    """The foreground as it shows: bold text in the bright half of the first eight."""
    return fg + 8 if bold and fg is not None and fg < 8 else fg


def pc_colour(colour):
    """A terminal colour number as a PC colour number: 0..7 and their bright half 8..15 with
    red and blue swapped; a colour of the 256 beyond them as it is, None as it is."""
    if colour is None or colour >= 16:
        return colour
    return _TERMINAL_TO_PC[colour % 8] + (colour // 8) * 8
