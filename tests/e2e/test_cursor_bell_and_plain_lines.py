"""What a user sees of the cursor, hears of the bell and reads on a plain terminal, end to end:
the cursor shape on the terminals that obey it and on none that would print it, the shape the
terminal had given back at the end, one bell for a burst of refused keys or of frames that
owe one, and a long entry on a terminal that shows plain lines only, with and without
automatic margins."""

import fcntl
import os
import pty
import re
import select
import struct
import subprocess
import termios
import time
import unittest

from tmux_harness import (BIN, read_recording, start_recorded, temp_folder, tmux_available,
                          wait_for_recording, wait_until)
from sample_records import sample_record  # on the path tmux_harness sets

PROMPT = "Number to dial: "
DECSCUSR = re.compile(rb"\x1b\[(\d*) q")
STYLE_REQUEST = b"\x1bP$q q\x1b\\"


def type_at_the_number_prompt(run, *steps):
    """Opens the number prompt from the menu and sends each step: a text typed as it is, or a
    tuple of tmux key names."""
    run.wait_for_text("(!) Abort!")
    run.send_text("g")
    run.wait_for_text(PROMPT.rstrip())
    for step in steps:
        if isinstance(step, tuple):
            run.send_keys(*step)
        else:
            run.send_text(step)


def recorded(recording, predicate):
    """The bytes recorded, once predicate(bytes) holds."""
    def read():
        data = read_recording(recording)
        return data if predicate(data) else None
    return wait_until(read, what="the recording")


def entry_groups(rows):
    """The screen's rows from the first that starts with the prompt, in groups that each begin
    with such a row, each group joined as it reads (every row without its trailing blanks)."""
    groups = []
    for row in rows:
        if row.startswith(PROMPT.rstrip()):
            groups.append("")
        if groups:
            groups[-1] += row
    return groups


@unittest.skipUnless(tmux_available(), "tmux is not installed")
class CursorShape(unittest.TestCase):
    def run_typing(self, term):
        """Types at the number prompt in overwrite mode, then in insert mode, and ends; gives
        everything the terminal received."""
        run, recording = start_recorded(term=term)
        with run:
            type_at_the_number_prompt(run, "555", ("Left", "IC"), "9")
            run.wait_for_text(PROMPT + "5595")
            run.send_keys("Enter")
            run.send_text("!")
            self.assertEqual(run.wait_exit(), 0)
            return wait_for_recording(recording)

    def test_terminals_that_obey_it_get_the_shape_and_one_that_would_print_it_none(self):
        # kitty and mlterm under their own names; their entries (where the system has them)
        # lack Ss and Se, and tmux answers no question for the style: the default goes back.
        for term in ("xterm-kitty", "mlterm"):
            with self.subTest(term=term):
                received = self.run_typing(term)
                styles = [int(s or 0) for s in DECSCUSR.findall(received)]
                self.assertEqual(styles, [3, 1, 0], "underline, block, the default given back")
                self.assertEqual(received.count(STYLE_REQUEST), 1)
        received = self.run_typing("vt100")
        self.assertEqual(DECSCUSR.findall(received), [])
        self.assertNotIn(b"\x1bP", received)

    def test_an_entry_with_se_gets_it_at_the_end_and_is_asked_nothing(self):
        received = self.run_typing("xterm-256color")
        end = received[received.rfind(b"\x1b[1 q") + 1:]
        self.assertIn(b"\x1b[2 q", end, "Se, a steady block")
        self.assertNotIn(b"\x1b[0 q", end)
        self.assertNotIn(STYLE_REQUEST, received)


def read_until(master, output, predicate, what, timeout=30.0):
    """Reads the pty into `output` until predicate(output) holds."""
    deadline = time.monotonic() + timeout
    while not predicate(output):
        if time.monotonic() > deadline:
            raise AssertionError(f"timed out waiting for {what}; received {bytes(output)[-300:]!r}")
        if select.select([master], [], [], 0.05)[0]:
            try:
                output += os.read(master, 1 << 16)
            except OSError:  # the program has ended and closed the pty
                return


def start_on_a_pty(slave):
    """The program on the terminal side of a pty of 80x25, as mlterm (which obeys DECSCUSR,
    has no Se and answers position requests); the test plays the terminal on the other."""
    fcntl.ioctl(slave, termios.TIOCSWINSZ, struct.pack("HHHH", 25, 80, 0, 0))
    env = {"TERM": "mlterm", "LANG": "C.UTF-8", "LC_ALL": "C.UTF-8",
           "PATH": os.environ.get("PATH", "/usr/bin:/bin")}
    return subprocess.Popen([os.path.abspath(BIN)], stdin=slave, stdout=slave, stderr=slave,
                            cwd=temp_folder(), env=env, start_new_session=True)


class AnsweringTerminal(unittest.TestCase):
    """The test is the terminal, on a pty: it answers the question for the cursor style as a
    terminal that knows it does, as one that does not know it, or not at all."""

    def run_answering(self, answer):
        master, slave = pty.openpty()
        try:
            process = start_on_a_pty(slave)
            try:
                output = bytearray()
                os.write(master, b"g")
                # Asked with the first shape, the typing cursor's.
                read_until(master, output, lambda o: b"\x1b[3 q" in o, "the typing cursor")
                self.assertIn(STYLE_REQUEST + b"\x1b[3 q", output)
                if answer:
                    os.write(master, answer)
                os.write(master, b"\r!")
                self.assertEqual(process.wait(timeout=30), 0)
                while select.select([master], [], [], 0)[0]:
                    try:
                        chunk = os.read(master, 1 << 16)
                    except OSError:
                        break
                    if not chunk:
                        break
                    output += chunk
            finally:
                if process.poll() is None:
                    process.kill()
                    process.wait()
            return bytes(output)
        finally:
            os.close(master)
            os.close(slave)

    def test_the_style_the_terminal_reports_is_given_back(self):
        for answer, given_back in ((b"\x1bP1$r2 q\x1b\\", b"2"), (b"\x1bP1$r4 q\x1b\\", b"4"),
                                   (b"\x1bP0$r\x1b\\", b"0"), (None, b"0")):
            with self.subTest(answer=answer):
                output = self.run_answering(answer)
                styles = DECSCUSR.findall(output)
                self.assertEqual(styles, [b"3", given_back], "the typing cursor, then the end")


def queued_input(fd):
    """Bytes waiting to be read on the terminal's side of a pty."""
    queued = bytearray(4)
    fcntl.ioctl(fd, termios.FIONREAD, queued)
    return struct.unpack("i", queued)[0]


class LateAnswers(unittest.TestCase):
    """The test is the terminal, on a pty, and a slow one: it answers the position requests
    at once, but the question for the cursor style, and the request after it, only once the
    program has read the keys that end it. Whatever the program leaves unread when it ends
    is what the shell would read as typed."""

    def test_the_answers_to_the_last_questions_are_read_before_the_end(self):
        master, slave = pty.openpty()
        self.addCleanup(os.close, master)
        self.addCleanup(os.close, slave)
        process = start_on_a_pty(slave)
        self.addCleanup(lambda: process.poll() is None and (process.kill(), process.wait()))
        output = bytearray()
        answered = 0

        def answering(done):
            def answered_all_then(o):
                nonlocal answered
                while o.count(b"\x1b[6n") > answered:
                    os.write(master, b"\x1b[24;1R")
                    answered += 1
                return done(o)
            return answered_all_then

        read_until(master, output, answering(lambda o: b"(!) Abort!" in o), "the menu")
        os.write(master, b"g")
        read_until(master, output, lambda o: STYLE_REQUEST in o and
                   o.count(b"\x1b[6n") > answered, "the style asked, then a position")
        os.write(master, b"\r!")
        wait_until(lambda: queued_input(slave) == 0, what="the program to read its last keys")
        os.write(master, b"\x1bP1$r2 q\x1b\\" + b"\x1b[24;17R")
        self.assertEqual(process.wait(timeout=30), 0)
        self.assertEqual(queued_input(slave), 0, "an answer left for the shell")
        read_until(master, output, lambda o: len(DECSCUSR.findall(o)) >= 2, "the shape given back")
        self.assertEqual(DECSCUSR.findall(bytes(output)), [b"3", b"2"],
                         "the typing cursor, then the style reported after the last key")


@unittest.skipUnless(tmux_available(), "tmux is not installed")
class OneBellAFrame(unittest.TestCase):
    def test_a_2000_character_paste_at_a_prompt_rings_once(self):
        for term in ("tmux-256color", "dumb"):
            with self.subTest(term=term):
                run, recording = start_recorded(term=term)
                with run:
                    # 255 characters are kept; the other 1745 are refused.
                    type_at_the_number_prompt(run, "7" * 2000)
                    run.wait_for(lambda rows: entry_groups(rows)[-1:] == [PROMPT + "7" * 255],
                                 what="the entry filled")
                    run.send_keys("Enter")
                    run.wait_for_text("(G) Number      [7777777]")
                    run.send_text("!")
                    self.assertEqual(run.wait_exit(), 0)
                    # A plain terminal is sent no cursor to wait for at the end; the menu drawn
                    # again comes after the bell.
                    received = (recorded(recording, lambda r: r.count(b"(!) Abort!") == 2)
                                if term == "dumb" else wait_for_recording(recording))
                self.assertEqual(received.count(b"\a"), 1)

    def test_menus_redrawn_one_after_another_on_a_plain_terminal_ring_once_a_burst(self):
        # A bell byte in the number to dial: every menu drawn owes a bell. Each key below
        # redraws the menu, a frame of its own (the next key goes once it has shown), and the
        # frames follow each other far faster than the burst's pause of 250 ms. A few pauses
        # that long are allowed for a busy machine; a bell a frame is many more.
        redraws = 20
        abort = b"(!) Abort!"
        run, recording = start_recorded(
            term="dumb", files={"GRIXZARN.DAT": sample_record("saved", Number="555\a123")})
        with run:
            run.wait_for_text(abort.decode())
            recorded(recording, lambda r: r.count(abort) == 1)
            for shown in range(2, redraws + 2):
                run.send_text("z")
                recorded(recording, lambda r: r.count(abort) == shown)
            run.send_text("!")
            self.assertEqual(run.wait_exit(), 0)
            received = wait_for_recording(recording)
        bells = received.count(b"\a")
        self.assertGreaterEqual(bells, 1, "no bell for a number to dial that holds one")
        self.assertLessEqual(bells, redraws // 4,
                             f"{bells} bells for {redraws + 1} menus drawn in a burst on a "
                             "plain terminal: a bell every frame that owes one, not once a burst")


@unittest.skipUnless(tmux_available(), "tmux is not installed")
class PlainLines(unittest.TestCase):
    """A long entry at the number prompt, edited: what each edit leaves on screen reads as the
    entry did then, and the last rows read as the entry now."""

    def edit_a_long_entry(self, term, length, prefix=""):
        typed = "".join(str(i % 10) for i in range(1, length + 1))
        # Backspace takes the last off, Left moves (nothing to show), Z overwrites.
        final = typed[:-2] + "Z"
        run, recording = start_recorded(term=term, prefix=prefix)
        with run:
            type_at_the_number_prompt(run, typed)
            run.wait_for(lambda rows: entry_groups(rows)[-1:] == [PROMPT + typed],
                         what="the whole entry")
            run.send_keys("BSpace")
            run.wait_for(lambda rows: entry_groups(rows)[-1:] == [PROMPT + typed[:-1]],
                         what="the entry after Backspace")
            run.send_keys("Left")
            run.send_text("Z")
            rows = run.wait_for(lambda rows: entry_groups(rows)[-1:] == [PROMPT + final],
                                what="the entry after Left and Z")
            self.assertEqual(entry_groups(rows),
                             [PROMPT + typed, PROMPT + typed[:-1], PROMPT + final])
            run.send_keys("Enter")
            run.wait_for_text("(G) Number      [" + final[:7] + "]")
            run.send_text("!")
            self.assertEqual(run.wait_exit(), 0)
            received = recorded(recording, lambda r: r.count(b"(!) Abort!") == 2)
        # No escape sequence reaches a plain terminal (but the test's own, before the program).
        self.assertNotIn(b"\x1b", received.replace(b"\x1b[?7l", b"", 1 if prefix else 0))

    def test_a_long_entry_reads_right_after_edits_on_a_terminal_with_automatic_margins(self):
        for length in (70, 100):
            with self.subTest(length=length):
                self.edit_a_long_entry("dumb", length)

    def test_a_long_entry_reads_right_after_edits_on_a_terminal_without_them(self):
        # tmux with autowrap off writes what comes past the margin over the last column, as a
        # VT52 does.
        self.edit_a_long_entry("vt52", 100, prefix="printf '\\033[?7l'; ")


if __name__ == "__main__":
    unittest.main()
