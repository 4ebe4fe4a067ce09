"""Runs a program in a tmux pane of its own, records the raw bytes the terminal receives
(pipe-pane) and reads the screen back (capture-pane -e) after each step of keys.

The program starts only once the recording is in place: the pane's shell waits for a file
to appear and then execs it, so the recording holds every byte the program sent.
"""

import os
import re
import shlex
import shutil
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests",
                                "support"))
from sgr_colours import apply_sgr, shown_foreground  # noqa: E402 (found on the path just set)

START = """#!/bin/sh
while [ ! -e "$1/go" ]; do sleep 0.01; done
shift
"$@"
echo $? > "$0.exit"
exec sleep 3600
"""


def tmux_available():
    return shutil.which("tmux") is not None


class Recorder:
    def __init__(self, command, workdir, width=80, height=25, term="tmux-256color", env=None):
        self.control = tempfile.mkdtemp(prefix="grixzarn-bench-")
        # In the control folder, which goes away with the socket tmux leaves behind.
        self.socket = os.path.join(self.control, "tmux.socket")
        self.width, self.height = width, height
        self.log = os.path.join(self.control, "received")
        start = os.path.join(self.control, "start.sh")
        with open(start, "w") as f:
            f.write(START)
        os.chmod(start, 0o755)
        conf = os.path.join(self.control, "tmux.conf")
        with open(conf, "w") as f:
            f.write(f'set -g default-terminal "{term}"\nset -g status off\n'
                    "set -g history-limit 0\n")
        full_env = {"LANG": "C.UTF-8", "LC_ALL": "C.UTF-8"}
        full_env.update(env or {})
        env_args = []
        for key, value in full_env.items():
            env_args += ["-e", f"{key}={value}"]
        shell = " ".join(shlex.quote(part) for part in [start, self.control, *command])
        self._tmux("-f", conf, "new-session", "-d", "-x", str(width), "-y", str(height),
                   "-c", workdir, *env_args, "sh", "-c", shell)
        open(self.log, "wb").close()
        self._tmux("pipe-pane", "-O", "-t", "0", f"cat >> {shlex.quote(self.log)}")

    def _tmux(self, *args):
        return subprocess.run(["tmux", "-S", self.socket, *args], check=True,
                              capture_output=True, text=True)

    # Steps -----------------------------------------------------------------------------
    def start(self):
        open(os.path.join(self.control, "go"), "w").close()

    def type_text(self, text):
        self._tmux("send-keys", "-t", "0", "-l", text)

    def press(self, key):
        self._tmux("send-keys", "-t", "0", key)

    def paste(self, text):
        """All of `text` in one write to the terminal, as a paste arrives."""
        self._tmux("set-buffer", "-b", "bench", text)
        self._tmux("paste-buffer", "-d", "-b", "bench", "-t", "0")

    def received(self):
        return os.path.getsize(self.log)

    def settle(self, quiet=0.3, timeout=10.0):
        """Waits until neither the bytes received nor the screen change for `quiet` seconds;
        returns the byte count."""
        deadline = time.time() + timeout
        last, since = None, time.time()
        while time.time() < deadline:
            now = (self.received(), self._tmux("capture-pane", "-p", "-e", "-N", "-t", "0").stdout,
                   self.cursor())
            if now != last:
                last, since = now, time.time()
            elif time.time() - since >= quiet:
                break
            time.sleep(0.02)
        return last[0]

    def bytes_between(self, start, end):
        with open(self.log, "rb") as f:
            f.seek(start)
            return f.read(end - start)

    # Screen ----------------------------------------------------------------------------
    def cursor(self):
        out = self._tmux("display-message", "-p", "-t", "0",
                         "#{cursor_y} #{cursor_x} #{cursor_flag}").stdout.split()
        return int(out[0]) + 1, int(out[1]) + 1, out[2] == "1"

    def capture(self):
        """The screen as capture-pane -e gives it: text with the SGR of its colours."""
        return self._tmux("capture-pane", "-p", "-e", "-N", "-t", "0").stdout

    def screen(self, out=None):
        """Rows of (char, fg, bg), colours as terminal colour numbers, None the default."""
        out = self.capture() if out is None else out
        rows = []
        fg = bg = None
        bold = False
        for line in out.split("\n")[: self.height]:
            row = []
            for token in re.split(r"(\x1b\[[0-9;]*m)", line):
                if token.startswith("\x1b["):
                    fg, bg, bold = apply_sgr(token[2:-1], fg, bg, bold)
                    continue
                row += [(ch, shown_foreground(fg, bold), bg) for ch in token]
            row = row[: self.width]
            row += [(" ", None, None)] * (self.width - len(row))
            rows.append(row)  # the colours carry on into the next line
        while len(rows) < self.height:
            rows.append([(" ", None, None)] * self.width)
        return rows

    def peak_memory_kb(self):
        """The program's peak resident set (VmHWM) while it runs: it is the child of the
        pane's shell."""
        shell = self._tmux("display-message", "-p", "-t", "0", "#{pane_pid}").stdout.strip()
        with open(f"/proc/{shell}/task/{shell}/children") as f:
            child = f.read().split()[0]
        with open(f"/proc/{child}/status") as f:
            for line in f:
                if line.startswith("VmHWM:"):
                    return int(line.split()[1])
        return None

    def exit_code(self, timeout=5.0):
        path = os.path.join(self.control, "start.sh.exit")
        deadline = time.time() + timeout
        while not os.path.exists(path) and time.time() < deadline:
            time.sleep(0.02)
        with open(path) as f:
            return int(f.read().strip() or -1)

    def close(self):
        subprocess.run(["tmux", "-S", self.socket, "kill-server"], capture_output=True)
        shutil.rmtree(self.control, ignore_errors=True)

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        self.close()

