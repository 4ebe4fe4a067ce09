"""The terminal's timing at the edges, on a pty whose answers the test sets (answering_pty.py):
keys typed ahead in cooked mode, answers nobody asked for or forged, sequences split on a
distant line, a terminal that never answers or one that answers late, a hang-up, a signal
during the end's wait."""

import fcntl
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


class SilentAndDistantTerminals(TimingCase):
    """What the questions cost: nothing per key on a terminal that never answers; at the end
    only as long as an answer can still come, and no answer ever left for the shell."""

    def key_latency(self, run):
        run.wait_for_output(MENU)
        wait_until(run.all_sent, 10, "the answers due")
        start = len(run.output)
        sent = time.monotonic()
        run.send(b"a")  # its frame: "N " in the value colour where "FF" stood
        return run.wait_for_output(b"mN ", start=start) - sent

    def test_a_terminal_that_never_answers_gets_each_key_at_once(self):
        for baud in (None, 2400, 9600):
            with self.subTest(baud=baud):
                run = self.run_program(answer_delay=None, baud=baud)
                if baud is None:
                    self.assertLess(self.key_latency(run), 0.4, "the key's frame was held")
                else:
                    # Paced by the line's speed, the first frame waits only for the modes.
                    self.assertLess(run.wait_for_output(MENU) - run.started, 0.5)
                run.send(b"!")
                self.assertEqual(run.wait_for_exit(), 0)
                # The end waits for the probe's answer no longer than a distant line's.
                self.assertLess(run.ended_at - run.started, 3.0)

    def test_a_terminal_that_answered_once_and_stopped_is_not_waited_for_long(self):
        run = self.run_program(answers=1)
        self.assertLess(self.key_latency(run), 1.0)
        wait_until(run.input_read, 10, "the program to read the key")
        sent = time.monotonic()
        run.send(b"!")
        self.assertEqual(run.wait_for_exit(), 0)
        self.assertLess(run.ended_at - sent, 1.0, "the end waited for a silent terminal")

    def test_answers_a_second_and_a_half_late_are_never_left_for_the_shell(self):
        for key in (b"!", b"q"):
            with self.subTest(key=key):
                run = self.run_program(answer_delay=1.5)
                run.wait_for_output(MENU)
                run.send(key)
                self.assertEqual(run.wait_for_exit(), 0)
                wait_until(run.all_sent, 20, "every answer to be sent")
                self.assertEqual(run.left_for_shell(), b"", "left for the shell")
                self.assertTrue(run.requests, "the terminal was asked nothing at all")

    def test_a_hang_up_ends_the_program_at_once_wherever_it_waits(self):
        for where in ("menu", "prompt", "lock wait"):
            with self.subTest(where=where):
                run = self.run_program(answer_delay=5.0)  # an answer is always on its way
                run.wait_for_output(MENU)
                if where == "prompt":
                    run.send(b"g")
                    run.wait_for_output(NUMBER_PROMPT)
                elif where == "lock wait":
                    lock = os.open(os.path.join(self.folder, "GRIXZARN.DAT"), os.O_RDONLY)
                    self.addCleanup(os.close, lock)
                    fcntl.flock(lock, fcntl.LOCK_EX)
                    run.send(b"q")
                    run.wait_for_output(b"Another copy is saving these files", timeout=20)
                hung_up = time.monotonic()
                run.hang_up()
                self.assertEqual(run.wait_for_exit(), 128 + signal.SIGHUP)
                self.assertLess(run.ended_at - hung_up, 0.3)
                self.assertEqual(self.record(), RECORD, "nothing saved after the hang-up")


class SplitSequences(TimingCase):
    """A key's bytes split by the line stay one key, and an answer split so stays no key."""

    def edit_with_split_arrow(self, gap, **policy):
        run = self.run_program(**policy)
        run.wait_for_output(MENU)
        wait_until(lambda: run.answered, 10, "the probe's answer: the round trip")
        run.send(b"g")
        run.wait_for_output(NUMBER_PROMPT)
        run.send(b"5551234")
        run.send_split([b"\x1b", b"[D"], gap)  # Left: an Esc would erase the entry
        run.send(b"\rq", after=gap + 0.05)
        self.assertEqual(run.wait_for_exit(), 0)
        return number_of(self.record())

    def test_an_arrow_split_on_a_distant_line_is_an_arrow(self):
        for gap in (0.06, 0.1, 0.2):
            with self.subTest(gap=gap):
                self.assertEqual(self.edit_with_split_arrow(gap, answer_delay=0.15), b"5551234")

    def test_an_arrow_split_by_20_ms_on_a_local_terminal_is_an_arrow(self):
        self.assertEqual(self.edit_with_split_arrow(0.02), b"5551234")

    def test_a_lone_esc_acts_at_once_on_a_local_terminal(self):
        run = self.run_program()
        run.wait_for_output(MENU)
        run.send(b"g")
        run.wait_for_output(NUMBER_PROMPT)
        run.send(b"5551234")
        wait_until(run.input_read, 10, "the typing to be read")
        start = len(run.output)
        sent = time.monotonic()
        run.send(b"\x1b")
        run.wait_for_output(b"\x1b[K", start=start)  # the entry erased
        self.assertLess(time.monotonic() - sent, 0.3)

    def test_an_answer_split_while_awaited_is_no_text(self):
        run = self.run_program(term="mlterm", answer_split=0.06)
        run.wait_for_output(MENU)
        wait_until(lambda: run.answered and run.all_sent(), 10, "the probe's answer")
        run.send(b"g")
        run.wait_for_output(NUMBER_PROMPT)
        # The probe's, the first frame's and the request after the style question: asked
        # only of a terminal whose split answers were taken as answers.
        wait_until(lambda: len(run.answered) >= 3 and run.all_sent(), 10,
                   "the answer after the style question")
        run.send(b"5551234\rq")
        self.assertEqual(run.wait_for_exit(), 0)
        self.assertEqual(number_of(self.record()), b"5551234")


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
