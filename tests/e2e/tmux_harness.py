"""Runs the built program inside a real terminal emulator (tmux) and reads the screen back.

The program runs through a small wrapper that records the terminal settings before and after,
the program's process id and its exit code, in a control folder of the harness's own (the
program's folder holds only what the program makes). Afterwards the pane stays as the
program left it, so the last screen can be read.
"""

import atexit
import os
import re
import shutil
import signal
import subprocess
import sys
import tempfile
import time
import unittest

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support"))
from sgr_colours import apply_sgr, pc_colour  # noqa: E402 (found on the path just set)

BIN = os.environ.get("GRIXZARN_BIN") or os.path.join(
    os.path.dirname(__file__), "..", "..", "build", "grixzarn")

_FOLDERS_MADE = []


def temp_folder(prefix="grixzarn-e2e-"):
    """A new folder in the system temp folder, removed when the test process ends at the
    latest. Every folder a test makes comes from here."""
    path = tempfile.mkdtemp(prefix=prefix)
    _FOLDERS_MADE.append(path)
    return path


def remove_folder(path):
    """Removes a folder made by temp_folder now, whoever owns the files in it."""
    if not os.environ.get("GRIXZARN_KEEP"):
        shutil.rmtree(path, ignore_errors=True)


# Every terminal session a test has started and not yet closed, oldest first: each has an
# end_now() that ends its program and its server at once.
_RUNNING = []


def track(session):
    """Counts a session as running until untrack(session); TmuxRun does so itself."""
    _RUNNING.append(session)


def untrack(session):
    if session in _RUNNING:
        _RUNNING.remove(session)


def running_count():
    """How many sessions run now; end_sessions_since(count) ends those started after."""
    return len(_RUNNING)


def end_sessions_since(count):
    """Ends, newest first, every session started after running_count() gave count and not
    closed since: what a test that failed, or ran out of time, left behind. Says which."""
    ended = []
    while len(_RUNNING) > count:
        session = _RUNNING.pop()
        ended.append(session.describe())
        session.end_now()
    return ended


def kill_if_running(pid, name):
    """Sends SIGKILL to a process this harness started, by its id, if it still runs as the
    command `name` (where /proc tells: an id that ended may have been given to another)."""
    if not pid:
        return
    try:
        with open(f"/proc/{pid}/comm") as f:
            if not f.read().strip().startswith(name[:15]):
                return
    except FileNotFoundError:
        if os.path.isdir("/proc/self"):
            return  # it has ended
    except OSError:
        pass
    try:
        os.kill(pid, signal.SIGKILL)
    except (ProcessLookupError, PermissionError):
        pass


def read_pid(path):
    try:
        with open(path) as f:
            return int(f.read().strip())
    except (OSError, ValueError):
        return None


@atexit.register
def _remove_every_folder_made():
    end_sessions_since(0)
    for path in _FOLDERS_MADE:
        remove_folder(path)


# Runs a command as the unprivileged user nobody (root only).
NOBODY = ("setpriv", "--reuid=65534", "--regid=65534", "--clear-groups")
_PROGRAM_COPIES = {}


def program_for_another_user():
    """A copy of the program that any user can run, in a folder of its own. The build tree
    may lie where others cannot enter (a clone in root's home, mode 0700), so a test that runs
    the program as another user runs this copy instead; it skips where even the temp folder
    is closed to others."""
    if BIN not in _PROGRAM_COPIES:
        folder = temp_folder("grixzarn-program-")
        os.chmod(folder, 0o755)
        reach = folder
        while reach != os.path.dirname(reach):
            if os.stat(reach).st_mode & 0o001 == 0:
                raise unittest.SkipTest(f"{reach} cannot be entered by another user")
            reach = os.path.dirname(reach)
        copy = os.path.join(folder, "grixzarn")
        shutil.copyfile(BIN, copy)
        os.chmod(copy, 0o755)
        _PROGRAM_COPIES[BIN] = copy
    return _PROGRAM_COPIES[BIN]


def wait_until(condition, timeout=30.0, what="a condition", interval=0.02):
    """Polls condition() until it gives a true value, which is returned; fails after timeout
    seconds. Tests wait through this, never through a fixed sleep."""
    deadline = time.monotonic() + timeout
    while True:
        value = condition()
        if value:
            return value
        if time.monotonic() > deadline:
            raise AssertionError(f"timed out waiting for {what}")
        time.sleep(interval)


def built_with_address_sanitizer():
    """True for the sanitizer build of the program, which links the sanitizers' runtimes and
    keeps freed memory in quarantine: checks of linked libraries, memory size and valgrind
    belong to the plain build."""
    if not os.path.exists(BIN):
        return False
    with open(BIN, "rb") as f:
        return b"__asan_init" in f.read()


# Written to the terminal once the program has ended, so that a recording of the terminal's
# input is known to hold everything the program sent: a window title, which changes nothing
# on the screen.
ENDED_MARK = b"\x1b]2;grixzarn ended\x07"

WRAPPER = """#!/bin/sh
control="$1"; shift
stty -a > "$control/stty.before" 2>&1
sh -c 'echo $$ > "$0/pid"; exec "$GRIXZARN_BIN" "$@"' "$control" "$@"
echo $? > "$control/exit.code.tmp"
stty -a > "$control/stty.after" 2>&1
printf '\\033]2;grixzarn ended\\007' > /dev/tty 2>/dev/null
mv "$control/exit.code.tmp" "$control/exit.code"
exec sleep 3600
"""

def tmux_available():
    return shutil.which("tmux") is not None


class Cell:
    __slots__ = ("char", "fg", "bg")

    def __init__(self, char, fg, bg):
        self.char, self.fg, self.bg = char, fg, bg

    def __repr__(self):
        return f"Cell({self.char!r}, fg={self.fg}, bg={self.bg})"


class TmuxRun:
    """One run of the program in a fresh tmux server of its own.

    `files` maps names to bytes written into the work folder before the program starts, so
    the program never loads before its files are there. `pane_command`, when given, runs in
    the pane instead of the program's wrapper (an interactive shell, say)."""

    def __init__(self, workdir=None, width=80, height=25, term="tmux-256color",
                 env=None, args=(), stdin=None, stdout=None, prefix="", files=None,
                 pane_command=None):
        # A folder given by the caller outlives the run (a test may start several in it).
        self.owns_workdir = workdir is None
        self.workdir = workdir or temp_folder()
        # tmux would start the program in its own folder instead of a missing one.
        assert os.path.isdir(self.workdir), f"no folder {self.workdir}"
        for name, content in (files or {}).items():
            with open(os.path.join(self.workdir, name), "wb") as f:
                f.write(content)
        self.control = temp_folder("grixzarn-control-")
        os.chmod(self.control, 0o777)  # writable by a program run as another user
        # The server's socket lives in the control folder: tmux leaves it behind when the
        # server is killed, and the folder goes with it.
        self.socket = os.path.join(self.control, "tmux.socket")
        self.width, self.height = width, height
        if pane_command is None:
            wrapper = os.path.join(self.control, "run.sh")
            with open(wrapper, "w") as f:
                f.write(WRAPPER)
            os.chmod(wrapper, 0o755)
            command = " ".join([prefix, wrapper, self.control, *args]).strip()
            if stdin:
                command += f" < {stdin}"
            if stdout:
                command += f" > {stdout}"
            pane_command = ["sh", "-c", command]
        conf = os.path.join(self.control, "tmux.conf")
        with open(conf, "w") as f:
            f.write(f'set -g default-terminal "{term}"\nset -g status off\n'
                    "set -g history-limit 0\n")
        full_env = {"GRIXZARN_BIN": os.path.abspath(BIN), "LANG": "C.UTF-8",
                    "LC_ALL": "C.UTF-8"}
        full_env.update(env or {})
        env_args = [arg for key, value in full_env.items() for arg in ("-e", f"{key}={value}")]
        self._tmux("-f", conf, "new-session", "-d", "-x", str(width), "-y", str(height),
                   "-c", self.workdir, *env_args, *pane_command)
        # The server's own id, so that a server that no longer answers is still ended.
        server = self._tmux("display-message", "-p", "#{pid}", check=False).stdout.strip()
        self.server_pid = int(server) if server.isdigit() else None
        track(self)

    def _tmux(self, *args, check=True):
        return subprocess.run(["tmux", "-S", self.socket, *args], check=check,
                              capture_output=True, text=True)

    # Keys ------------------------------------------------------------------------------
    def send_text(self, text):
        """Types the characters of text literally."""
        self._tmux("send-keys", "-t", "0", "-l", text)

    def send_keys(self, *names):
        """Presses keys by tmux name: Enter, Escape, C-c, Left, F1, ..."""
        self._tmux("send-keys", "-t", "0", *names)

    def send_hex(self, data: bytes):
        self._tmux("send-keys", "-t", "0", "-H", *[f"{b:02x}" for b in data])

    # Screen ----------------------------------------------------------------------------
    def rows(self):
        out = self._tmux("capture-pane", "-p", "-t", "0", "-N").stdout
        lines = out.split("\n")[: self.height]
        return [line.rstrip() for line in lines] + [""] * (self.height - len(lines))

    def cursor(self):
        out = self._tmux("display-message", "-p", "-t", "0", "#{cursor_y} #{cursor_x}").stdout
        y, x = out.split()
        return int(y) + 1, int(x) + 1  # 1-based row, column

    def cells(self):
        """The screen as rows of Cells with PC colour numbers (None: terminal default)."""
        out = self._tmux("capture-pane", "-p", "-e", "-t", "0", "-N").stdout
        result = []
        fg = bg = None
        for line in out.split("\n")[: self.height]:
            row = []
            for token in re.split(r"(\x1b\[[0-9;]*m)", line):
                if token.startswith("\x1b["):
                    fg, bg, _ = apply_sgr(token[2:-1], fg, bg)
                    continue
                for ch in token:
                    row.append(Cell(ch, pc_colour(fg), pc_colour(bg)))
            while len(row) < self.width:
                row.append(Cell(" ", pc_colour(fg), pc_colour(bg)))
            result.append(row)
        return result

    def cursor_after_abort(self):
        """Ends the program with "!" and gives the cursor it leaves behind: where its screen
        model has the cursor. (While the menu waits the cursor is hidden, and a hidden cursor
        is left wherever drawing ended.)"""
        self.send_text("!")
        if self.wait_exit() != 0:
            raise AssertionError("the program did not end normally on !")
        return self.cursor()

    def wait_for(self, predicate, timeout=30.0, what="screen"):
        """Waits until predicate(rows) holds; returns the rows."""
        deadline = time.monotonic() + timeout
        while True:
            rows = self.rows()
            if predicate(rows):
                return rows
            if time.monotonic() > deadline:
                raise AssertionError(f"timed out waiting for {what}; screen:\n" +
                                     "\n".join(f"{i + 1:2}|{r}" for i, r in enumerate(rows)))
            time.sleep(0.03)

    def wait_for_text(self, text, timeout=30.0):
        return self.wait_for(lambda rows: any(text in r for r in rows), timeout, repr(text))

    # The end ---------------------------------------------------------------------------
    def wait_exit(self, timeout=30.0):
        path = os.path.join(self.control, "exit.code")
        deadline = time.monotonic() + timeout
        while not os.path.exists(path):
            if time.monotonic() > deadline:
                raise AssertionError("the program did not end; screen:\n" +
                                     "\n".join(self.rows()))
            time.sleep(0.03)
        with open(path) as f:
            return int(f.read().strip())

    def answer_exit_pause(self, key=" ", timeout=30.0):
        """Presses `key` (a tmux key name, or one character) until the program ends, and
        gives its exit code. The exit pause drops keys typed during its short wait, so a key
        is pressed again every so often rather than once after a guessed delay."""
        def ended():
            if self.exited():
                return True
            if len(key) == 1:
                self.send_text(key)
            else:
                self.send_keys(key)
            return False
        wait_until(ended, timeout, "the exit pause to take a key", interval=0.2)
        return self.wait_exit()

    def exited(self):
        return os.path.exists(os.path.join(self.control, "exit.code"))

    def stty(self, which):
        with open(os.path.join(self.control, f"stty.{which}")) as f:
            return f.read()

    def pid(self):
        """The program's process id."""
        with open(os.path.join(self.control, "pid")) as f:
            return int(f.read())

    def file(self, name):
        path = os.path.join(self.workdir, name)
        if not os.path.exists(path):
            return None
        with open(path, "rb") as f:
            return f.read()

    def close(self):
        self._tmux("kill-server", check=False)
        untrack(self)

    def describe(self):
        return f"tmux server {self.server_pid} ({self.socket})"

    def end_now(self):
        """Ends the program, its wrapper and the server at once, whatever state they are in,
        and removes the run's folders."""
        if not self.exited():
            kill_if_running(read_pid(os.path.join(self.control, "pid")),
                            os.path.basename(BIN))
        try:
            subprocess.run(["tmux", "-S", self.socket, "kill-server"], capture_output=True,
                           timeout=5)
        except subprocess.TimeoutExpired:
            pass
        kill_if_running(self.server_pid, "tmux")
        remove_folder(self.control)
        if self.owns_workdir:
            remove_folder(self.workdir)

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        self.close()
        remove_folder(self.control)
        if self.owns_workdir:
            remove_folder(self.workdir)


def start_recorded(**options):
    """A TmuxRun whose terminal input is recorded (tmux pipe-pane) from the program's first
    byte: the program starts only once the recording has begun. Gives the run and the path of
    the recording."""
    folder = temp_folder("grixzarn-recording-")
    gate = os.path.join(folder, "go")
    recording = os.path.join(folder, "terminal.bytes")
    prefix = f"while [ ! -e {gate} ]; do sleep 0.01; done; " + options.pop("prefix", "")
    run = TmuxRun(prefix=prefix, **options)
    run._tmux("pipe-pane", "-t", "0", "-O", f"cat > {recording}")
    open(gate, "w").close()
    return run, recording


def read_recording(recording):
    """The bytes the program sent, as recorded so far (the mark of its end left out)."""
    with open(recording, "rb") as f:
        return f.read().split(ENDED_MARK)[0]


def wait_for_recording(recording, timeout=30.0):
    """Waits until the recording holds the program's whole output, through the mark the
    wrapper writes once it has ended; gives the program's bytes."""
    def through_the_end():
        with open(recording, "rb") as f:
            recorded = f.read()
        return recorded.split(ENDED_MARK)[0] if ENDED_MARK in recorded else None
    return wait_until(through_the_end, timeout, "the recording to hold the program's last bytes")
