"""The menu screen a record never saved gives, as a terminal shows it: one description for
every end-to-end test that reads the menu back."""

INDENT = " " * 17

# The 27 lines the menu writes for a record never saved, as a UTF-8 terminal shows them.
MENU_LINES = [
    "",
    "",
    "",
    " " * 22 + "───»GRIX Zarn Config«───",
    " " * 33 + "By:",
    " " * 21 + "·∙─" + "───" + "────╡" + "YuRl" + "╞────" + "───" + "─∙·",
    "",
    INDENT + "This Program is designed to modify",
    INDENT + "Your Hollent.cfg which is used with",
    INDENT + "playing Zarn via GRIX.  If you have",
    INDENT + "Any questions either call Quillhaven",
    INDENT + "BBS 555-0142, and drop me a line,",
    " " * 20 + "Or Internet: yurl@example.org",
    "",
    " " * 25 + "Main Menu",
    " " * 26 + "───────",
    INDENT + "(A) Death Match [   ]",
    INDENT + "(B) Host        [   ]",
    INDENT + "(C) Skill Level [ 0 ]",
    INDENT + "(D) Episode     [ 0 ]",
    INDENT + "(E) Baud        [     ]",
    INDENT + "(F) Dial Method [    ]",
    INDENT + "(G) Number      [       ]",
    INDENT + "(H) Port        [ ]",
    INDENT + "(I) Load Save   [   ]",
    INDENT + "(Q) Quit",
    INDENT + "(!) Abort!",
]

# What a terminal of neither UTF-8 nor code page 437 is sent in place of each box character.
ASCII_STAND_INS = str.maketrans({"─": "-", "·": ".", "∙": ".", "╡": "+", "╞": "+",
                                 "»": ">", "«": "<"})

def expected_rows(height, charset="utf-8"):
    """The terminal's rows after the menu is drawn on a screen of `height` rows.

    The text window is every row but the last, so the menu scrolls until its last line end
    leaves the cursor on the window's bottom row (or below the menu, when it all fits)."""
    lines = MENU_LINES if charset == "utf-8" else [
        line.translate(ASCII_STAND_INS) for line in MENU_LINES]
    window = height - 1
    shown = lines[max(0, len(lines) + 1 - window):]
    return shown + [""] * (height - len(shown))


def expected_cursor(height):
    return min(len(MENU_LINES) + 1, height - 1), 1
