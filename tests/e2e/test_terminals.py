"""The menu screen across terminal emulators, terminal types, locales and sizes.

Every cell of the matrix runs the program in a real terminal emulator (tmux, or GNU screen)
and reads the emulator's own screen back, so our screen model is not its own judge. Where the
emulator cannot show the bytes (code page 437), the bytes it received are checked instead.
"""

import os
import re
import shutil
import subprocess
import unittest
import uuid

from expected_menu import MENU_LINES, expected_cursor, expected_rows
from tmux_harness import (BIN, TmuxRun, kill_if_running, read_pid, start_recorded,
                          temp_folder, tmux_available, track, untrack, wait_for_recording,
                          wait_until)

UTF8 = {"LANG": "C.UTF-8", "LC_ALL": "C.UTF-8"}
C_LOCALE = {"LANG": "C", "LC_ALL": "C"}


def menu_screen(run, height=25, charset="utf-8"):
    """Waits until the whole menu shows as it must; gives the rows shown then (or the last
    rows seen, for the test to compare, when it never does)."""
    expected = expected_rows(height, charset)
    try:
        return run.wait_for(lambda rows: rows == expected, what="the whole menu")
    except AssertionError:
        return run.rows()


def strip_control_sequences(data: bytes) -> bytes:
    return re.sub(rb"\x1b\[[0-9;?]*[A-Za-z]|[\r\n]", b"", data)


@unittest.skipUnless(tmux_available(), "tmux is not installed")
class MenuInTmux(unittest.TestCase):
    def test_each_terminal_type_locale_and_size_shows_the_menu(self):
        cells = [
            # term, locale, width, height, charset shown
            ("tmux-256color", UTF8, 80, 25, "utf-8"),
            ("screen-256color", UTF8, 80, 25, "utf-8"),
            ("tmux-256color", C_LOCALE, 80, 25, "ascii"),
            ("screen-256color", C_LOCALE, 80, 25, "ascii"),
            # A UTF-8 locale that the C library has no data for still names a UTF-8 terminal.
            ("tmux-256color", {"LANG": "", "LC_ALL": "xx_YY.UTF-8"}, 80, 25, "utf-8"),
            ("tmux-256color", UTF8, 80, 24, "utf-8"),   # the menu scrolls five times
            ("tmux-256color", UTF8, 132, 43, "utf-8"),  # the menu fits: no scrolling
        ]
        for term, env, width, height, charset in cells:
            with self.subTest(term=term, env=env, size=f"{width}x{height}"):
                with TmuxRun(width=width, height=height, term=term, env=env) as run:
                    rows = menu_screen(run, height, charset)
                    self.assertEqual(rows, expected_rows(height, charset))
                    if charset == "ascii":
                        self.assertTrue(all(r.isascii() for r in rows), "\n".join(rows))
                    self.assertEqual(run.cursor_after_abort(), expected_cursor(height))

    def test_resizing_the_terminal_repaints_the_menu(self):
        with TmuxRun(width=80, height=25) as run:
            before = menu_screen(run)
            # The small pane shows the bottom rows, which hold the cursor. tmux has no
            # history here to bring back when the pane grows; only a repaint shows the whole
            # menu again afterwards.
            run._tmux("resize-window", "-t", "0", "-x", "40", "-y", "10")
            bottom = [r[:40].rstrip() for r in before[15:]]
            run.wait_for(lambda rows: rows[:10] == bottom, what="the bottom rows")
            run._tmux("resize-window", "-t", "0", "-x", "80", "-y", "25")
            self.assertEqual(run.wait_for(lambda rows: rows == before, what="the whole menu"),
                             before)
            self.assertEqual(run.cursor_after_abort(), (24, 1))


def ibm437_locale_dir():
    """A folder holding a generated code page 437 locale (for LOCPATH), or None."""
    if shutil.which("localedef") is None:
        return None
    folder = temp_folder("grixzarn-locale-")
    # localedef warns about characters IBM437 lacks and still makes the locale.
    subprocess.run(["localedef", "-i", "en_US", "-f", "IBM437",
                    os.path.join(folder, "en_US.IBM437")], capture_output=True)
    if not os.path.isdir(os.path.join(folder, "en_US.IBM437")):
        shutil.rmtree(folder, ignore_errors=True)
        return None
    return folder


@unittest.skipUnless(tmux_available(), "tmux is not installed")
class CodePage437Terminal(unittest.TestCase):
    """tmux shows no glyphs for raw code page 437 bytes, so the bytes tmux received from the
    program are recorded (pipe-pane) and checked, and its screen for the plain text."""

    def run_recorded(self, env):
        run, recording = start_recorded(env=env)
        with run:
            # The ASCII rows show as they are; the others hold glyphs tmux cannot show.
            expected = [row if row.isascii() else None for row in expected_rows(25)]
            rows = run.wait_for(lambda rows: all(e is None or r == e
                                                 for r, e in zip(rows, expected)),
                                what="the menu's plain rows")
            self.assertEqual(run.cursor_after_abort(), (24, 1))
            return rows, wait_for_recording(recording)

    def check_raw_bytes(self, rows, received):
        for number, (row, expected) in enumerate(zip(rows, expected_rows(25)), start=1):
            if expected.isascii():
                self.assertEqual(row, expected, f"row {number}")
        text = strip_control_sequences(received)
        for line in MENU_LINES[5], MENU_LINES[15]:  # the two rules shown on a 25-row screen
            self.assertIn(line.strip().encode("cp437"), text)
        self.assertNotIn(b"\xe2", received, "no UTF-8 sequences")

    def test_a_generated_ibm437_locale_gets_raw_bytes(self):
        folder = ibm437_locale_dir()
        if folder is None:
            self.skipTest("localedef cannot make an IBM437 locale here")
        try:
            rows, received = self.run_recorded(
                {"LOCPATH": folder, "LANG": "", "LC_ALL": "en_US.IBM437"})
            self.check_raw_bytes(rows, received)
        finally:
            shutil.rmtree(folder, ignore_errors=True)

    def test_lc_all_naming_cp437_gets_raw_bytes_without_locale_data(self):
        rows, received = self.run_recorded({"LANG": "", "LC_ALL": "en_US.CP437"})
        self.check_raw_bytes(rows, received)


def screen_available():
    """GNU screen (make test installs it where it may: tests/tools/install_test_tools.sh)."""
    return shutil.which("screen") is not None


class ScreenRun:
    """One run of the program in a detached GNU screen session of 80x24, its own socket
    folder and its own configuration."""

    def __init__(self, env):
        self.folder = temp_folder("grixzarn-screen-")
        self.workdir = os.path.join(self.folder, "work")
        self.sockets = os.path.join(self.folder, "sockets")
        os.mkdir(self.workdir)
        os.mkdir(self.sockets, 0o700)
        self.name = "grixzarn-" + uuid.uuid4().hex[:12]
        self.log = os.path.join(self.folder, "screen.log")
        rc = os.path.join(self.folder, "screenrc")
        with open(rc, "w") as f:
            f.write(f"startup_message off\nterm screen-256color\nlogfile {self.log}\n"
                    "logfile flush 0\ndeflog on\n")
        self.env = dict(os.environ, SCREENDIR=self.sockets, **env)
        self.exit_file = os.path.join(self.folder, "exit.code")
        self.pid_file = os.path.join(self.folder, "pid")
        command = (f"sh -c 'echo $$ > \"{self.pid_file}\"; exec \"$0\"' "
                   f'"{os.path.abspath(BIN)}"; echo $? > "{self.exit_file}"; exec sleep 3600')
        utf8 = ["-U"] if "UTF-8" in env.get("LC_ALL", "") else []
        self.started = subprocess.run(
            ["screen", "-c", rc, "-dmS", self.name, *utf8, "sh", "-c", command],
            cwd=self.workdir, env=self.env, capture_output=True, text=True)
        track(self)
        if self.started.returncode != 0:
            raise AssertionError("GNU screen did not start\n" + self.diagnosis())

    def _screen(self, *args):
        return subprocess.run(["screen", "-S", self.name, *args], env=self.env,
                              capture_output=True, text=True, timeout=10)

    def rows(self):
        """The screen as `hardcopy` writes it, or [] when none came (the session not up yet
        on a busy machine) or it was read half written: callers compare and ask again.
        screen 4 writes each character as the low byte of its code point whatever the
        encoding, so the file is read as Latin-1."""
        path = os.path.join(self.folder, "hardcopy")
        if os.path.exists(path):
            os.remove(path)
        self._screen("-X", "hardcopy", path)
        try:
            wait_until(lambda: os.path.exists(path), 2.0, "screen's hardcopy")
        except AssertionError:
            return []
        with open(path, encoding="latin-1") as f:
            return [line.rstrip() for line in f.read().split("\n")[:24]]

    def wait_for_rows(self, expected, timeout=30.0):
        """Waits until the screen shows `expected`; gives the rows last seen."""
        seen = []

        def shown():
            seen[:] = self.rows()
            return seen == expected
        try:
            wait_until(shown, timeout, "the menu in GNU screen", interval=0.05)
        except AssertionError:
            pass
        return seen

    def cursor_after_abort(self):
        """Ends the program with "!" and gives the cursor it leaves: where its model has it."""
        self._screen("-X", "stuff", "!")
        wait_until(lambda: os.path.exists(self.exit_file) and os.path.getsize(self.exit_file) > 0,
                   what="the program to end on !")
        return self.cursor()

    def cursor(self):
        """(row, column), 1-based, from screen's window information "(x,y)/(w,h)..."."""
        info = self._screen("-Q", "info").stdout
        x, y = re.match(r"\((\d+),(\d+)\)", info).groups()
        return int(y), int(x)

    def diagnosis(self):
        """What can tell a blank or wrong screen from a fault of the program: what screen
        printed as it started, its log of the window's output, the terminfo entry it names,
        whether the program ran and how it ended."""
        def read(path, limit=2000):
            try:
                with open(path, "rb") as f:
                    return f.read()[:limit]
            except OSError:
                return None
        entry = subprocess.run(["infocmp", "screen-256color"], capture_output=True, text=True)
        sessions = subprocess.run(["screen", "-ls"], env=self.env, capture_output=True,
                                  text=True)
        pid, code, log = read(self.pid_file), read(self.exit_file), read(self.log)
        return "\n".join([
            f"screen -dmS: exit {self.started.returncode}, printed "
            f"{(self.started.stdout + self.started.stderr)!r}",
            f"screen -ls: {' '.join(sessions.stdout.split())!r}",
            "terminfo screen-256color: " + ("found" if entry.returncode == 0 else
                                           f"not found ({entry.stderr.strip()!r})"),
            "the program: " + (f"started as process {pid.decode().strip()}" if pid else
                               "never started"),
            "its exit code: " + (code.decode().strip() if code else
                                 "none yet (it still runs, or never ran)"),
            "the window's output as screen logged it: " + (repr(log) if log is not None else
                                                           "no log"),
        ])

    def describe(self):
        return f"GNU screen session {self.name} ({self.sockets})"

    def end_now(self):
        """Ends the program and the screen session at once, answering or not."""
        if not os.path.exists(self.exit_file):
            kill_if_running(read_pid(self.pid_file), os.path.basename(BIN))
        try:
            self._screen("-X", "quit")
        except subprocess.TimeoutExpired:
            pass
        # The session's socket is named by the server's process id.
        for name in os.listdir(self.sockets) if os.path.isdir(self.sockets) else []:
            pid = name.split(".", 1)[0]
            kill_if_running(int(pid) if pid.isdigit() else None, "screen")
        shutil.rmtree(self.folder, ignore_errors=True)

    def close(self):
        untrack(self)
        self._screen("-X", "quit")
        shutil.rmtree(self.folder, ignore_errors=True)


def as_hardcopy(rows):
    return ["".join(chr(ord(c) & 0xFF) for c in row) for row in rows]


class MenuInGnuScreen(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        if not screen_available():
            raise unittest.SkipTest("GNU screen is not installed and cannot be installed here "
                                    "(needs root and apt-get): the second emulator is not checked")

    def test_utf8_and_c_locales_show_the_menu_on_80x24(self):
        for env, charset in ((UTF8, "utf-8"), (C_LOCALE, "ascii")):
            with self.subTest(locale=env["LC_ALL"]):
                run = ScreenRun(env)
                try:
                    expected = as_hardcopy(expected_rows(24, charset))
                    rows = run.wait_for_rows(expected)
                    self.assertEqual(rows, expected, "\n" + ("GNU screen showed nothing; "
                                     if not any(rows) else "") + run.diagnosis())
                    self.assertEqual(run.cursor_after_abort(), (23, 1))
                finally:
                    run.close()


if __name__ == "__main__":
    unittest.main()
