#!/usr/bin/env python3
"""Makes docs/menu.png: the menu screen as a user sees it, from a real run in tmux.

The program runs on an 80x25 tmux pane, starting from the data file of examples/standard;
the pane is captured with its colours (capture-pane -e), turned back into code page 437 text
with PC colours, and drawn by ansilove in its PC text-mode font.

    python3 docs/make_menu_picture.py [path/to/grixzarn]   # needs tmux and ansilove
"""

import os
import shutil
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(HERE)
sys.path.insert(0, os.path.join(ROOT, "tests", "e2e"))

# PC colour numbers and ANSI colour numbers differ by swapping the red and blue bits, so the
# same table turns either into the other.
PC_TO_ANSI = (0, 4, 2, 6, 1, 5, 3, 7)
DEFAULT_FOREGROUND, DEFAULT_BACKGROUND = 7, 0


def ansi_art(cells):
    """Code page 437 bytes with SGR colours (bold for the bright half). Rows follow each other
    with no line end: ansilove wraps at column 80, and a line end after a full row would
    leave a blank one."""
    out = bytearray(b"\x1b[0m")
    current = None
    for row in cells:
        for cell in row:
            fg = DEFAULT_FOREGROUND if cell.fg is None else cell.fg
            bg = DEFAULT_BACKGROUND if cell.bg is None else cell.bg
            if (fg, bg) != current:
                bold = ";1" if fg >= 8 else ""
                out += f"\x1b[0{bold};{30 + PC_TO_ANSI[fg & 7]};{40 + PC_TO_ANSI[bg & 7]}m".encode()
                current = (fg, bg)
            out += cell.char.encode("cp437", errors="replace")
    return bytes(out)


def main():
    if len(sys.argv) > 1:
        os.environ["GRIXZARN_BIN"] = os.path.abspath(sys.argv[1])
    from tmux_harness import TmuxRun  # reads GRIXZARN_BIN when imported

    for tool in ("tmux", "ansilove"):
        if shutil.which(tool) is None:
            sys.exit(f"{tool} is needed: apt-get install {tool}")
    work = tempfile.mkdtemp(prefix="grixzarn-picture-")
    shutil.copy(os.path.join(ROOT, "examples", "standard", "GRIXZARN.DAT"), work)
    with TmuxRun(workdir=work, width=80, height=25) as run:
        run.wait_for_text("(!) Abort!")
        run.wait_settled()
        art = ansi_art(run.cells())
        run.send_text("!")
        run.wait_exit()
    with tempfile.NamedTemporaryFile(suffix=".ans", delete=False) as f:
        f.write(art)
    try:
        subprocess.run(["ansilove", "-q", "-b", "9", "-c", "80", "-f", "80x25",
                        "-o", os.path.join(HERE, "menu.png"), f.name], check=True)
    finally:
        os.remove(f.name)
    print(os.path.join(HERE, "menu.png"))


if __name__ == "__main__":
    main()
