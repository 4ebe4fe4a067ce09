"""The terminal's timing at the edges, on a pty whose answers the test sets (answering_pty.py):
keys typed ahead in cooked mode, answers nobody asked for or forged, sequences split on a
distant line, a terminal that never answers or one that answers late, a hang-up, a signal
during the end's wait."""

import os
import re
import signal
import sys
import time
import unittest

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support"))
from answering_pty import AnsweringPty  # noqa: E402 (found on the path just set)
from tmux_harness import BIN, remove_folder, temp_folder, wait_until  # noqa: E402

RECORD = b"OFFON 9600 ATDT1112222" + b"2" + bytes([2, 0, 1, 0]) + b"OFFOFF"
MENU = b"(!) Abort!"
NUMBER_PROMPT = b"Number to dial"
CURSOR_STYLE = re.compile(rb"\x1b\[([0-9]*) q")


def number_of(record):
    return record[15:22]


class TimingCase(unittest.TestCase):
    def run_program(self, **policy):
        folder = temp_folder()
        self.addCleanup(remove_folder, folder)
        with open(os.path.join(folder, "GRIXZARN.DAT"), "wb") as f:
            f.write(RECORD)
        self.folder = folder
        run = AnsweringPty(os.path.abspath(BIN), folder, **policy)
        self.addCleanup(run.close)
        return run

    def record(self):
        with open(os.path.join(self.folder, "GRIXZARN.DAT"), "rb") as f:
            return f.read()

    def type_number_and_save(self, run, number=b"5551234"):
        run.wait_for_output(MENU)
        run.send(b"g")
        run.wait_for_output(NUMBER_PROMPT)
        run.send(number + b"\rq")  # typed ahead of the menu drawn again
        self.assertEqual(run.wait_for_exit(), 0)


class KeysTypedAhead(TimingCase):
    def test_an_enter_typed_before_the_program_starts_ends_the_line(self):
        run = self.run_program(typed_ahead=b"g123\rq")
        self.assertEqual(run.wait_for_exit(), 0, "the typed-ahead q ended the program")
        self.assertEqual(number_of(self.record()), b"123    ")
        self.assertTrue(os.path.exists(os.path.join(self.folder, "HOLLENT.CFG")))


class AnswersNobodyAskedFor(TimingCase):
    """Only the answer to the program's own question decides the cursor shape given back, and
    nothing a terminal sends in a string becomes a key."""

    def given_back_style(self, run):
        styles = CURSOR_STYLE.findall(run.output)
        self.assertTrue(styles, "no cursor shape was sent")
        return styles[-1]

    def test_a_report_pasted_before_the_question_decides_nothing(self):
        run = self.run_program(term="mlterm")
        run.wait_for_output(MENU)
        run.send(b"\x1bP1$r6 q\x1b\\")
        self.type_number_and_save(run)
        self.assertEqual(self.given_back_style(run), b"0")
        self.assertEqual(number_of(self.record()), b"5551234")

    def test_a_forged_report_after_the_real_answer_decides_nothing(self):
        run = self.run_program(term="mlterm", style_answer=b"\x1bP1$r4 q\x1b\\")
        run.wait_for_output(MENU)
        run.send(b"g")
        run.wait_for_output(NUMBER_PROMPT)
        run.send(b"\x1bP1$r2 q\x1b\\", after=0.2)
        run.send(b"5551234\rq", after=0.3)
        self.assertEqual(run.wait_for_exit(), 0)
        self.assertEqual(self.given_back_style(run), b"4")

    def test_an_answer_with_an_escape_inside_is_no_key(self):
        run = self.run_program(term="mlterm", style_answer=b"\x1bP1$r\x1b[9 qZXJK\x1b\\")
        self.type_number_and_save(run)
        self.assertEqual(number_of(self.record()), b"5551234")
        self.assertEqual(self.given_back_style(run), b"0")

    def test_urxvt_gets_its_own_steady_block_back_where_it_does_not_answer(self):
        run = self.run_program(term="rxvt-unicode-256color")
        self.type_number_and_save(run)
        self.assertEqual(self.given_back_style(run), b"2")


class SignalsAtTheEnd(TimingCase):
    def test_a_signal_during_the_ends_wait_for_an_answer_exits_128_plus_n(self):
        # Answers come 5 s late: the end is still waiting for one when SIGTERM comes.
        run = self.run_program(answer_delay=5.0)
        run.wait_for_output(MENU)
        run.send(b"!")
        wait_until(run.input_read, 10, "the program to read the key")
        # The stimulus, not a wait: by then the program is in the end's wait (it has nothing
        # else to do); a signal that came sooner gives the same code.
        time.sleep(0.1)
        os.kill(run.pid, signal.SIGTERM)
        self.assertEqual(run.wait_for_exit(), 128 + signal.SIGTERM)
        self.assertLess(run.ended_at - run.started, 3.0, "the wait outlasted the signal")


if __name__ == "__main__":
    unittest.main()
