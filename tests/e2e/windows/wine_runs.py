"""What the sessions under wine share: the programs to run (the Windows one under wine, the
one built for this machine beside it), each in a fresh folder of its own."""

import os
import shlex
import shutil
import subprocess
import tempfile
import time
import unittest

EXE = os.environ.get("GRIXZARN_EXE", "")
HOST = os.environ.get("GRIXZARN_BIN", "")
WINE = shutil.which("wine")


def need_wine(test_case, host_too=False):
    """Skips, saying why, where wine, the .exe or (host_too) the program built here is missing."""
    if WINE is None:
        raise unittest.SkipTest("wine is not installed (apt-get install wine wine64)")
    if not EXE or not os.path.exists(EXE):
        raise unittest.SkipTest("no grixzarn.exe to run (make windows builds it)")
    if not os.environ.get("WINEPREFIX"):
        raise unittest.SkipTest("no scratch WINEPREFIX (tests/tools/with_wine_prefix.sh makes one)")
    if host_too and (not HOST or not os.path.exists(HOST)):
        raise unittest.SkipTest("no program built for this machine to compare with (make build)")


def folder_with(files):
    """A fresh folder holding these files (name: bytes)."""
    folder = tempfile.mkdtemp(prefix="grixzarn-wine-")
    for name, data in files.items():
        with open(os.path.join(folder, name), "wb") as f:
            f.write(data)
    return folder


def files_of(folder):
    result = {}
    for name in sorted(os.listdir(folder)):
        with open(os.path.join(folder, name), "rb") as f:
            result[name] = f.read()
    return result


def piped_run(command, keys, files, timeout=60):
    """The program's output, exit code and the files it leaves, for these keys piped in."""
    folder = folder_with(files)
    try:
        done = subprocess.run(command, input=keys, stdout=subprocess.PIPE,
                              stderr=subprocess.DEVNULL, cwd=folder, timeout=timeout)
        return done.stdout, done.returncode, files_of(folder)
    finally:
        shutil.rmtree(folder, ignore_errors=True)


class TmuxSession:
    """grixzarn.exe under wine (or `command`) in a tmux pane of its own (80x25), in `folder`;
    the exit code is written to a file outside that folder when the program ends."""

    def __init__(self, folder, columns=80, rows=25, command=None):
        if shutil.which("tmux") is None:
            raise unittest.SkipTest("tmux is not installed (apt-get install tmux)")
        self.control = tempfile.mkdtemp(prefix="grixzarn-wine-control-")
        self.socket = os.path.join(self.control, "tmux")
        self.exit_file = os.path.join(self.control, "exit")
        # Ctrl-C reaches the program as a key: wine's console leaves the pane's line
        # discipline to make a SIGINT of it as well, which the shell here would end on.
        script = ("trap '' INT; "
                  f"cd {shlex.quote(folder)} && "
                  f"{' '.join(shlex.quote(word) for word in command or [WINE, EXE])}; "
                  f"echo $? > {shlex.quote(self.exit_file)}.part && "
                  f"mv {shlex.quote(self.exit_file)}.part {shlex.quote(self.exit_file)}; "
                  "sleep 600")
        self.tmux("new-session", "-d", "-x", str(columns), "-y", str(rows), "sh", "-c", script)

    def tmux(self, *arguments):
        return subprocess.run(["tmux", "-f", "/dev/null", "-S", self.socket, *arguments],
                              stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, check=False,
                              timeout=30).stdout.decode("utf-8", "replace")

    def screen(self):
        return self.tmux("capture-pane", "-p")

    def wait_for(self, text, deadline=60):
        """The screen once it shows `text`; fails with the screen after `deadline` s."""
        until = time.monotonic() + deadline
        while True:
            shown = self.screen()
            if text in shown:
                return shown
            if time.monotonic() > until:
                raise AssertionError(f"the screen never showed {text!r}:\n{shown}")
            time.sleep(0.1)

    def keys(self, *keys):
        self.tmux("send-keys", *keys)

    def exit_code(self, deadline=60, keep_typing=None):
        """The exit code once the program has ended, typing `keep_typing` every half
        second meanwhile where given."""
        until = time.monotonic() + deadline
        typed = 0.0
        while not os.path.exists(self.exit_file):
            if time.monotonic() > until:
                raise AssertionError(f"the program never ended:\n{self.screen()}")
            if keep_typing and time.monotonic() - typed > 0.5:
                self.keys(keep_typing)
                typed = time.monotonic()
            time.sleep(0.1)
        with open(self.exit_file) as f:
            return int(f.read())

    def close(self):
        self.tmux("kill-server")
        shutil.rmtree(self.control, ignore_errors=True)
