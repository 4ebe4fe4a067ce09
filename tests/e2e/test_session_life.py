"""The events of a real terminal session: a stop and a continue from a job-control shell,
every signal from outside, a crash, closed standard descriptors, terminals of any size, a
terminal that shrinks and grows, a file-size limit and too little memory."""

import fcntl
import os
import pty
import select
import shutil
import signal
import struct
import subprocess
import termios
import time
import unittest

from expected_menu import expected_rows
from tmux_harness import (BIN, TmuxRun, built_with_address_sanitizer, temp_folder,
                          tmux_available, wait_until)

SANITIZED = built_with_address_sanitizer()


def menu_with_skill(skill, height=25):
    """The menu's rows on a UTF-8 terminal after the skill level was set to `skill`."""
    rows = expected_rows(height)
    old = "(C) Skill Level [ 0 ]"
    return [r.replace(old, f"(C) Skill Level [ {skill} ]") for r in rows]


def process_state(pid):
    """The state letter of /proc/<pid>/stat: R, S, T (stopped), Z; None once it is gone."""
    try:
        with open(f"/proc/{pid}/stat") as f:
            return f.read().rsplit(")", 1)[1].split()[0]
    except (FileNotFoundError, ProcessLookupError):
        return None


def pane_flag(run, name):
    """A mode of the pane as tmux holds it: cursor_flag (the cursor shown), keypad_flag and
    keypad_cursor_flag (the keypad and cursor keys in application mode)."""
    return run._tmux("display-message", "-p", "-t", "0", f"#{{{name}}}").stdout.strip() == "1"


def cursor_shown(run):
    return pane_flag(run, "cursor_flag")


def keypad_mode(run):
    return pane_flag(run, "keypad_flag") or pane_flag(run, "keypad_cursor_flag")


class ShellPane(TmuxRun):
    """A tmux pane running an interactive job-control shell, from which the program is
    started as a foreground job, as an operator starts it."""

    def __init__(self, shell, width=80, height=25):
        super().__init__(width=width, height=height, env={"PS1": "$ ", "ENV": "/dev/null"},
                         pane_command=shell)

    def command(self, line):
        self.send_text(line)
        self.send_keys("Enter")

    def control_file(self, name):
        return os.path.join(self.control, name)

    def read_control_file(self, name, timeout=30.0):
        """The content of a file a command in the pane writes, once it is there whole (the
        command writes it under another name and moves it in place)."""
        path = self.control_file(name)
        wait_until(lambda: os.path.exists(path), timeout, f"the file {name}")
        with open(path) as f:
            return f.read()

    def stty_now(self, name):
        """The terminal settings as the shell's next command sees them (stty -g)."""
        self.command(f"stty -g > {self.control_file(name)}.tmp && "
                     f"mv {self.control_file(name)}.tmp {self.control_file(name)}")
        return self.read_control_file(name)



SHELLS = [("bash", ["bash", "--norc", "--noprofile", "-i"]), ("dash", ["dash", "-i"])]


@unittest.skipUnless(tmux_available(), "tmux is not installed")
class StopAndContinue(unittest.TestCase):
    def start_program(self, pane):
        """Starts the program as a job of the shell, in a script that records its pid and
        then its exit status (the shell itself would give a stopped job's status)."""
        before = pane.stty_now("stty.before")
        script = pane.control_file("run.sh")
        with open(script, "w") as f:
            f.write("#!/bin/sh\n"
                    "sh -c 'echo $$ > \"$0/pid\"; exec \"$GRIXZARN_BIN\"' \"$1\"\n"
                    "echo \"exit=$?\" > \"$1/exit.tmp\" && mv \"$1/exit.tmp\" \"$1/exit\"\n")
        os.chmod(script, 0o755)
        pane.command(f"{script} {pane.control}")
        pane.wait_for(lambda rows: rows == expected_rows(25), what="the menu")
        return before, int(pane.read_control_file("pid"))

    def assert_given_back(self, pane, pid, before):
        """While the program is stopped: the shell's terminal settings as before the program
        started, the cursor shown, keypad mode off, autowrap on and no scroll region left (a
        line longer than the screen wraps, and lines printed on the last row scroll the whole
        screen)."""
        wait_until(lambda: process_state(pid) == "T", 30, "the program to stop")
        pane.wait_for_text("Stopped")
        self.assertEqual(pane.stty_now("stty.stopped"), before)
        self.assertTrue(cursor_shown(pane))
        self.assertFalse(keypad_mode(pane))
        pane.command("printf '%0100d\\n' 0; seq 1 3")
        wanted = ["0" * 80, "0" * 20, "1", "2", "3", "$"]
        pane.wait_for(lambda rows: rows[-6:] == wanted, what="the output below the menu")

    def continue_in_foreground(self, pane, pid, skill):
        pane.command("fg")
        pane.wait_for(lambda rows: rows == menu_with_skill(skill), what="the whole menu again")
        self.assertNotEqual(process_state(pid), "T")
        self.assertTrue(keypad_mode(pane), "the session's modes are set again")

    def test_a_stop_gives_the_terminal_back_and_fg_takes_it_again(self):
        for name, shell in SHELLS:
            if shutil.which(shell[0]) is None:
                continue
            with self.subTest(shell=name), ShellPane(shell) as pane:
                before, pid = self.start_program(pane)
                # Ctrl-Z typed at the keyboard is a key, which the menu ignores.
                pane.send_keys("C-z")
                pane.send_text("c")
                pane.wait_for_text("Skill level (1-4):")
                pane.send_text("2")
                pane.send_keys("Enter")
                pane.wait_for(lambda rows: rows == menu_with_skill(2), what="skill level 2")
                for stop in (signal.SIGTSTP, signal.SIGTTIN, signal.SIGTTOU):
                    with self.subTest(signal=stop.name):
                        os.kill(pid, stop)
                        self.assert_given_back(pane, pid, before)
                        self.continue_in_foreground(pane, pid, 2)
                # The next single key acts at once: the terminal is in raw mode again.
                pane.send_text("c")
                pane.wait_for_text("Skill level (1-4):")
                pane.send_text("3")
                pane.send_keys("Enter")
                pane.wait_for(lambda rows: rows == menu_with_skill(3), what="skill level 3")
                pane.send_text("!")
                self.assertEqual(pane.read_control_file("exit").strip(), "exit=0")
                self.assertEqual(pane.stty_now("stty.after"), before)

    def test_a_stop_from_outside_and_fg_draws_the_whole_menu_again(self):
        # SIGSTOP cannot be caught: the program stops as it is, the shell writes its news and
        # its prompt over the menu, and only the program's redraw once continued brings the
        # whole menu back. The whole job is stopped, as `kill -STOP %1` would, so that the
        # shell sees it stop.
        with ShellPane(SHELLS[0][1]) as pane:
            _, pid = self.start_program(pane)
            os.killpg(os.getpgid(pid), signal.SIGSTOP)
            wait_until(lambda: process_state(pid) == "T", 30, "the program to stop")
            pane.wait_for_text("Stopped")
            self.continue_in_foreground(pane, pid, 0)
            pane.send_text("!")
            self.assertEqual(pane.read_control_file("exit").strip(), "exit=0")

    def test_a_job_continued_in_the_background_stops_again_until_fg(self):
        with ShellPane(SHELLS[0][1]) as pane:
            before, pid = self.start_program(pane)
            os.kill(pid, signal.SIGTSTP)
            self.assert_given_back(pane, pid, before)
            pane.command("bg")
            # Continued, then stopped again as soon as it would take the terminal; the
            # screen stays the shell's, which tells of the stop at its next prompt.
            pane.wait_for_text("$ bg")
            wait_until(lambda: process_state(pid) == "T", 30, "the program to stop again")
            pane.command("")
            pane.wait_for(lambda rows: sum("Stopped" in r for r in rows) >= 2,
                          what="the shell telling of the second stop")
            self.assertEqual(pane.stty_now("stty.background"), before)
            self.continue_in_foreground(pane, pid, 0)
            pane.send_text("!")
            self.assertEqual(pane.read_control_file("exit").strip(), "exit=0")


def ending_signals():
    names = ["SIGUSR1", "SIGUSR2", "SIGALRM", "SIGVTALRM", "SIGPROF", "SIGXCPU", "SIGIO",
             "SIGPWR", "SIGSYS", "SIGSTKFLT"]
    found = [getattr(signal, n) for n in names if hasattr(signal, n)]
    return found + ([] if REALTIME_SIGNALS_LEFT_OUT else [signal.SIGRTMIN, signal.SIGRTMAX])


# A build for a system without real-time signals (forced on Linux by make test-portable) leaves
# them to their default action.
REALTIME_SIGNALS_LEFT_OUT = os.environ.get("GRIXZARN_REALTIME_SIGNALS") == "OFF"


@unittest.skipUnless(tmux_available(), "tmux is not installed")
class SignalsFromOutside(unittest.TestCase):
    def test_every_signal_that_ends_the_process_gives_the_terminal_back_and_writes_nothing(self):
        if REALTIME_SIGNALS_LEFT_OUT:
            for left_out in (signal.SIGRTMIN, signal.SIGRTMAX):
                with self.subTest(signal=left_out):
                    self.skipTest("built without the real-time signals "
                                  "(GRIXZARN_REALTIME_SIGNALS=OFF)")
        # One run for each signal, all started at once; the first one is sent at a prompt.
        runs = []
        try:
            for s in ending_signals():
                runs.append((s, TmuxRun()))
            for i, (s, run) in enumerate(runs):
                run.wait_for_text("(!) Abort!")
                if i == 0:
                    run.send_text("g555")
                    run.wait_for_text("Number to dial: 555")
            for s, run in runs:
                os.kill(run.pid(), s)
            for s, run in runs:
                with self.subTest(signal=s):
                    self.assertEqual(run.wait_exit(), 128 + s)
                    self.assertEqual(run.stty("after"), run.stty("before"))
                    self.assertEqual(run.file("GRIXZARN.DAT"), b"")
                    self.assertIsNone(run.file("HOLLENT.CFG"))
        finally:
            for _, run in runs:
                run.__exit__(None, None, None)

    def test_a_crash_leaves_the_cursor_where_a_normal_end_would(self):
        # The shell that started the program tells of the crash where the cursor was left:
        # on the row below the menu, or after the text typed at a prompt.
        for crash, keys, row, text_before in ((signal.SIGSEGV, "", 24, ""),
                                              (signal.SIGABRT, "c12", 24, "Skill level (1-4):12")):
            with self.subTest(signal=crash.name), TmuxRun() as run:
                run.wait_for_text("(!) Abort!")
                if keys:
                    run.send_text(keys)
                    run.wait_for(lambda rows: rows[row - 1] == text_before, what="the entry")
                before = run.rows()
                os.kill(run.pid(), crash)
                self.assertEqual(run.wait_exit(), 128 + crash)
                self.assertEqual(run.stty("after"), run.stty("before"))
                rows = run.rows()
                self.assertEqual(rows[:row - 1], before[:row - 1])
                self.assertTrue(rows[row - 1].startswith(text_before), rows[row - 1])
                self.assertRegex(rows[row - 1][len(text_before):], r"^[A-Z]\w+", "\n".join(rows))
                self.assertTrue(cursor_shown(run))

    def test_a_file_size_limit_is_the_write_error_it_meets(self):
        folder = temp_folder("grixzarn-limit-")
        script = os.path.join(folder, "limited.sh")
        with open(script, "w") as f:
            # No byte fits: the write that meets the limit gets SIGXFSZ as well as EFBIG.
            f.write(f"#!/bin/sh\nexec prlimit --fsize=0 {os.path.abspath(BIN)} \"$@\"\n")
        os.chmod(script, 0o755)
        with TmuxRun(env={"GRIXZARN_BIN": script}) as run:
            run.wait_for_text("(!) Abort!")
            run.send_text("g7654321")
            run.send_keys("Enter")
            run.wait_for(lambda rows: "(G) Number      [7654321]" in "\n".join(rows),
                         what="the new number")
            run.send_text("q")
            run.wait_for_text("Press any key to return to system")
            self.assertTrue(any(r.startswith("Disk full in module GRIXZARN at address ")
                                for r in run.rows()), "\n".join(run.rows()))
            self.assertEqual(run.answer_exit_pause(), 255)
            self.assertEqual(run.stty("after"), run.stty("before"))
            self.assertIsNone(run.file("HOLLENT.CFG"))


@unittest.skipUnless(tmux_available(), "tmux is not installed")
class ClosedDescriptors(unittest.TestCase):
    def test_closed_input_is_input_past_its_end(self):
        for redirections in (("<&-",), ("<&-", ">/dev/null"), ("<&-", ">&-", "2>&-")):
            with self.subTest(redirections=" ".join(redirections)):
                with TmuxRun(args=redirections) as run:
                    wait_until(lambda: os.path.exists(os.path.join(run.control, "pid")),
                               30, "the program to start")
                    # It ends at once; the deadline only tells a hang from a slow machine.
                    self.assertEqual(run.wait_exit(timeout=10), 255)
                    if len(redirections) == 1:
                        run.wait_for_text("Input past end of file in module GRIXZARN")


def run_on_pty(columns, rows, keys, prefix=(), env=None):
    """Runs the program on a pty of columns x rows with `keys` typed ahead, reading all it
    writes. Gives the wait status, the peak resident size in kB, the output, and the pty's
    settings before and after."""
    master, slave = pty.openpty()
    try:
        fcntl.ioctl(slave, termios.TIOCSWINSZ, struct.pack("HHHH", rows, columns, 0, 0))
        before = termios.tcgetattr(slave)
        os.write(master, keys)
        full_env = {"TERM": "xterm-256color", "LANG": "C.UTF-8", "LC_ALL": "C.UTF-8",
                    "PATH": os.environ.get("PATH", "/usr/bin:/bin")}
        full_env.update(env or {})
        process = subprocess.Popen([*prefix, os.path.abspath(BIN)], stdin=slave, stdout=slave,
                                   stderr=slave, cwd=temp_folder(), env=full_env,
                                   start_new_session=True)
        output = bytearray()
        deadline = time.monotonic() + 30
        while True:
            if select.select([master], [], [], 0.05)[0]:
                output += os.read(master, 1 << 20)
            ended, status, usage = os.wait4(process.pid, os.WNOHANG)
            if ended:
                break
            if time.monotonic() > deadline:
                process.kill()
        process.returncode = os.waitstatus_to_exitcode(status)  # reaped here, not by Popen
        while select.select([master], [], [], 0)[0]:
            chunk = os.read(master, 1 << 20)
            if not chunk:
                break
            output += chunk
        return status, usage.ru_maxrss, bytes(output), before, termios.tcgetattr(slave)
    finally:
        os.close(master)
        os.close(slave)


class AnyTerminalSize(unittest.TestCase):
    def test_huge_and_tiny_terminals_start_and_end_by_exit_code_in_bounded_memory(self):
        for columns, rows in ((65535, 65535), (1000, 1000), (1, 1)):
            with self.subTest(size=f"{columns}x{rows}"):
                status, peak_kb, output, before, after = run_on_pty(columns, rows, b"!")
                self.assertTrue(os.WIFEXITED(status), f"wait status {status}")
                self.assertEqual(os.WEXITSTATUS(status), 0)
                self.assertEqual(after, before)
                if not SANITIZED:
                    self.assertLess(peak_kb, 64 * 1024)

    def peak_after_the_first_frame(self):
        """The program's peak address-space size (VmPeak, kB) once it waits for a key after
        drawing an 80x25 menu."""
        master, slave = pty.openpty()
        fcntl.ioctl(slave, termios.TIOCSWINSZ, struct.pack("HHHH", 25, 80, 0, 0))
        process = subprocess.Popen([os.path.abspath(BIN)], stdin=slave, stdout=slave,
                                   stderr=slave, cwd=temp_folder(), start_new_session=True)
        output = bytearray()
        try:
            def drawn():
                if select.select([master], [], [], 0)[0]:
                    output.extend(os.read(master, 1 << 20))
                return b"(!) Abort!" in output
            wait_until(drawn, 30, "the first frame")
            with open(f"/proc/{process.pid}/status") as f:
                return next(int(line.split()[1]) for line in f if line.startswith("VmPeak:"))
        finally:
            os.write(master, b"!")
            process.wait(timeout=30)
            os.close(master)
            os.close(slave)

    @unittest.skipIf(SANITIZED, "the sanitizers reserve far more address space than any limit")
    def test_too_little_memory_for_the_screen_is_out_of_memory_with_the_terminal_given_back(self):
        # A limit with room for an 80x25 screen and not for a 1000x1000 one.
        baseline_kb = self.peak_after_the_first_frame()
        limit = f"--as={(baseline_kb + 4096) * 1024}"
        status, _, output, _, _ = run_on_pty(80, 25, b"!", prefix=("prlimit", limit))
        self.assertEqual(os.waitstatus_to_exitcode(status), 0, "an 80x25 screen fits")
        status, _, output, before, after = run_on_pty(1000, 1000, b"!",
                                                      prefix=("prlimit", limit))
        self.assertEqual(os.waitstatus_to_exitcode(status), 255, output)
        self.assertRegex(output, rb"Out of memory in module GRIXZARN at address "
                                 rb"[0-9A-F]{4}:[0-9A-F]{4}\r")
        self.assertEqual(after, before)


@unittest.skipUnless(tmux_available(), "tmux is not installed")
class Shrinking(unittest.TestCase):
    def resize(self, run, columns, rows):
        run._tmux("resize-window", "-t", "0", "-x", str(columns), "-y", str(rows))

    def test_a_smaller_terminal_shows_the_rows_and_columns_around_the_cursor(self):
        with TmuxRun() as run:
            run.wait_for_text("(!) Abort!")
            run.send_text("g555")
            run.wait_for_text("Number to dial: 555")
            # Fewer rows: the bottom ones, with the prompt, the typed text and the cursor.
            self.resize(run, 80, 20)
            shown = run.wait_for(lambda rows: rows[18] == "Number to dial: 555",
                                 what="the prompt on the last window row")
            self.assertEqual(shown[:18], expected_rows(25)[5:23])
            wait_until(lambda: run.cursor() == (19, 20), 30, "the cursor after the text")
            # Fewer columns: moved right only as far as the cursor needs, which tmux alone
            # would not do (it cuts the rows at the right).
            self.resize(run, 20, 20)
            run.send_text("4567")
            run.wait_for(lambda rows: rows[18] == "er to dial: 5554567", what="the text moved")
            wait_until(lambda: run.cursor() == (19, 20), 30, "the cursor on the last column")
            run.send_keys("Enter")
            # The menu on a 60x20 terminal: its last lines, cut at the right as they fit.
            self.resize(run, 60, 20)
            menu_end = ["(I) Load Save   [   ]", "(Q) Quit", "(!) Abort!"]
            run.wait_for(lambda rows: [r.strip() for r in rows[15:18]] == menu_end,
                         what="the end of the menu")
            # Growing back shows the whole model again.
            self.resize(run, 80, 25)
            whole = [r.replace("(G) Number      [       ]", "(G) Number      [5554567]")
                     for r in expected_rows(25)]
            run.wait_for(lambda rows: rows == whole, what="the whole menu")
            self.assertEqual(run.cursor_after_abort(), (24, 1))


if __name__ == "__main__":
    unittest.main()
