"""Every wait ends when the user says so: the wait for another copy's save (an ending signal,
a hang-up, Ctrl-C), and a write blocked on a reader that has stopped (a pipe nobody empties, a
terminal that no longer reads). Nothing is saved after the user said stop, even when what
was waited for comes later."""

import fcntl
import itertools
import os
import pty
import signal
import struct
import subprocess
import termios
import time
import unittest

from piped_runs import RECORD, files_of
from tmux_harness import BIN, TmuxRun, remove_folder, temp_folder, tmux_available, wait_until

SAVING = "Another copy is saving these files"
# Long enough for any copy that would still save after being told to stop to show it.
STOPPED_WITHIN = 5.0


class HeldLock:
    """The saving lock of GRIXZARN.DAT in `folder`, held as another copy in its save holds it."""

    def __init__(self, folder):
        self.fd = os.open(os.path.join(folder, "GRIXZARN.DAT"), os.O_RDONLY)
        fcntl.flock(self.fd, fcntl.LOCK_EX)

    def release(self):
        if self.fd is not None:
            os.close(self.fd)
            self.fd = None


def ended_within(process_ended, seconds):
    try:
        wait_until(process_ended, seconds, "the program to end")
        return True
    except AssertionError:
        return False


@unittest.skipUnless(tmux_available(), "tmux is not installed")
class TheLockWait(unittest.TestCase):
    def quit_while_another_copy_saves(self, run):
        lock = HeldLock(run.workdir)
        self.addCleanup(lock.release)
        run.wait_for_text("(!) Abort!")
        run.send_text("q")
        rows = run.wait_for_text(SAVING)
        self.assertIn(SAVING, rows[-1], "told on the last row")
        return lock

    def assert_nothing_saved(self, run):
        self.assertEqual(run.file("GRIXZARN.DAT"), RECORD)
        self.assertIsNone(run.file("HOLLENT.CFG"))
        self.assertEqual(run.stty("after"), run.stty("before"))

    def test_an_ending_signal_ends_it_and_nothing_is_saved_when_the_lock_comes_later(self):
        for number in (signal.SIGTERM, signal.SIGHUP, signal.SIGINT, signal.SIGQUIT):
            with self.subTest(signal=number.name):
                with TmuxRun(files={"GRIXZARN.DAT": RECORD}) as run:
                    lock = self.quit_while_another_copy_saves(run)
                    os.kill(run.pid(), number)
                    # A copy that goes on waiting would save once the lock is free.
                    stopped = ended_within(run.exited, STOPPED_WITHIN)
                    lock.release()
                    self.assertEqual(run.wait_exit(), 128 + number)
                    self.assertTrue(stopped, "ended while the lock was still held")
                    self.assert_nothing_saved(run)

    def test_ctrl_c_ends_it_as_a_break(self):
        with TmuxRun(files={"GRIXZARN.DAT": RECORD}) as run:
            lock = self.quit_while_another_copy_saves(run)
            run.send_keys("C-c")
            rows = run.wait_for_text("Press any key to return to system")
            self.assertIn("*Break*", rows)
            self.assertNotIn(SAVING, rows[-1], "the last row is cleared again")
            lock.release()
            self.assertEqual(run.answer_exit_pause(" "), 0)
            self.assert_nothing_saved(run)

    def test_once_the_other_copy_is_done_it_saves_and_clears_the_row(self):
        with TmuxRun(files={"GRIXZARN.DAT": RECORD}) as run:
            lock = self.quit_while_another_copy_saves(run)
            run.send_text("zz")  # typed meanwhile: dropped
            lock.release()
            self.assertEqual(run.wait_exit(), 0)
            self.assertNotIn(SAVING, "\n".join(run.rows()))
            self.assertEqual(run.file("GRIXZARN.DAT"), RECORD)
            self.assertIn(b"NUMBER: 5551234\r\n", run.file("HOLLENT.CFG"))


class OnAPty:
    """The program on a pty of the test's own, which is its controlling terminal, so that
    closing the other side hangs it up. Nothing reads the other side unless the test does."""

    def __init__(self, folder, term="tmux-256color"):
        self.master, self.slave = pty.openpty()
        fcntl.ioctl(self.slave, termios.TIOCSWINSZ, struct.pack("HHHH", 25, 80, 0, 0))
        self.before = termios.tcgetattr(self.slave)
        env = dict(os.environ, TERM=term, LC_ALL="C.UTF-8")
        self.process = subprocess.Popen(
            [BIN], stdin=self.slave, stdout=self.slave, stderr=self.slave, cwd=folder, env=env,
            start_new_session=True,
            preexec_fn=lambda: fcntl.ioctl(0, termios.TIOCSCTTY, 0))

    def type(self, keys):
        os.write(self.master, keys)

    def read_until(self, text, timeout=30.0):
        seen = b""

        def arrived():
            nonlocal seen
            try:
                seen += os.read(self.master, 65536)
            except BlockingIOError:
                pass
            return text in seen
        os.set_blocking(self.master, False)
        wait_until(arrived, timeout, repr(text))
        os.set_blocking(self.master, True)

    def hang_up(self):
        os.close(self.master)
        self.master = None

    def blocked_in_write(self):
        """True while the program waits for its terminal to take more output."""
        try:
            with open(f"/proc/{self.process.pid}/stat") as f:
                state = f.read().rsplit(")", 1)[1].split()[0]
            with open(f"/proc/{self.process.pid}/wchan") as f:
                channel = f.read()
        except OSError:
            return False
        return state == "S" and channel in ("wait_woken", "n_tty_write", "tty_write_lock")

    def close(self):
        if self.process.poll() is None:
            self.process.kill()
            self.process.wait()
        for fd in (self.master, self.slave):
            if fd is not None:
                os.close(fd)


class Hangups(unittest.TestCase):
    def test_closing_the_terminal_ends_the_lock_wait_with_nothing_saved(self):
        folder = temp_folder()
        self.addCleanup(remove_folder, folder)
        with open(os.path.join(folder, "GRIXZARN.DAT"), "wb") as f:
            f.write(RECORD)
        lock = HeldLock(folder)
        self.addCleanup(lock.release)
        run = OnAPty(folder)
        self.addCleanup(run.close)
        run.read_until(b"Abort!")
        run.type(b"q")
        run.read_until(SAVING.encode())
        run.hang_up()
        stopped = ended_within(lambda: run.process.poll() is not None, STOPPED_WITHIN)
        lock.release()
        self.assertEqual(run.process.wait(timeout=30), 128 + signal.SIGHUP)
        self.assertTrue(stopped, "ended while the lock was still held")
        self.assertEqual(files_of(folder), {"GRIXZARN.DAT": RECORD})


def pipe_is_full(read_end):
    size = fcntl.fcntl(read_end, 1032)  # F_GETPIPE_SZ
    queued = bytearray(4)
    fcntl.ioctl(read_end, termios.FIONREAD, queued)
    return struct.unpack("i", queued)[0] >= size - 4096


class BlockedWrites(unittest.TestCase):
    """A menu for every key typed, far more than the reader takes, and "q" at the end: the
    program blocks in a write long before it gets there."""

    KEYS = b"a" * 400 + b"q"

    def folder(self):
        folder = temp_folder()
        self.addCleanup(remove_folder, folder)
        with open(os.path.join(folder, "GRIXZARN.DAT"), "wb") as f:
            f.write(RECORD)
        return folder

    def test_sigterm_ends_a_write_to_a_pipe_nobody_empties(self):
        folder = self.folder()
        process = subprocess.Popen([BIN], stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                                   cwd=folder, start_new_session=True)
        self.addCleanup(lambda: process.poll() is None and (process.kill(), process.wait()))
        process.stdin.write(self.KEYS)
        process.stdin.flush()  # and kept open: the input never runs out
        wait_until(lambda: pipe_is_full(process.stdout.fileno()), 30, "the output pipe full")
        started = time.monotonic()
        process.send_signal(signal.SIGTERM)
        stopped = ended_within(lambda: process.poll() is not None, 1.0)
        elapsed = time.monotonic() - started
        if not stopped:
            process.stdout.read()  # let a copy that did not stop go on, to see what it saves
        self.assertEqual(process.wait(timeout=30), 128 + signal.SIGTERM)
        self.assertTrue(stopped, f"ended within a second (took {elapsed:.2f} s)")
        self.assertEqual(files_of(folder), {"GRIXZARN.DAT": RECORD}, "nothing saved")
        process.stdin.close()
        process.stdout.close()

    def test_sigterm_ends_a_write_to_a_terminal_that_stops_reading(self):
        folder = self.folder()
        # A terminal of plain lines gets the whole menu for every key.
        run = OnAPty(folder, term="dumb")
        self.addCleanup(run.close)
        run.type(self.KEYS)
        wait_until(run.blocked_in_write, 30, "the program blocked writing to its terminal")
        started = time.monotonic()
        run.process.send_signal(signal.SIGTERM)
        stopped = ended_within(lambda: run.process.poll() is not None, 1.0)
        elapsed = time.monotonic() - started
        if not stopped:
            os.set_blocking(run.master, False)
            wait_until(lambda: _drained(run.master) and run.process.poll() is not None, 30,
                       "a copy that did not stop to end")
        self.assertEqual(run.process.wait(timeout=30), 128 + signal.SIGTERM)
        self.assertTrue(stopped, f"ended within a second (took {elapsed:.2f} s)")
        self.assertEqual(termios.tcgetattr(run.slave), run.before, "the settings given back")
        self.assertEqual(files_of(folder), {"GRIXZARN.DAT": RECORD}, "nothing saved")

    def test_a_crash_while_a_write_waits_still_ends_the_program(self):
        folder = self.folder()
        run = OnAPty(folder)
        self.addCleanup(run.close)
        # The baud menu and the menu again, a few hundred bytes each, typed a key at a time so
        # that each is shown, until the terminal, which nobody reads, takes no more.
        keys = itertools.cycle([b"e", b"1"])
        wait_until(lambda: run.type(next(keys)) or run.blocked_in_write(), 30,
                   "the program blocked writing to its terminal", interval=0.05)
        run.process.send_signal(signal.SIGSEGV)
        stopped = ended_within(lambda: run.process.poll() is not None, 5.0)
        if not stopped:
            os.set_blocking(run.master, False)
            wait_until(lambda: _drained(run.master) and run.process.poll() is not None, 30,
                       "a copy that did not stop to end")
        self.assertEqual(run.process.wait(timeout=30), -signal.SIGSEGV)
        self.assertTrue(stopped, "the crash waited on a terminal that no longer reads")
        self.assertEqual(termios.tcgetattr(run.slave), run.before, "the settings given back")


def _drained(fd):
    try:
        os.read(fd, 65536)
    except (BlockingIOError, OSError):
        pass
    return True


if __name__ == "__main__":
    unittest.main()
