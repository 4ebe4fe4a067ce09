"""Typed lines near the right margin, and typing with standard output redirected, as a real
terminal shows them."""

import unittest

from expected_menu import INDENT
from tmux_harness import TmuxRun, tmux_available, wait_until

PROMPT = "Number to dial: "  # leaves 64 columns of its row for the entry


def at_number_prompt(run):
    """Opens the number prompt, which stands on row 24, the window's bottom row."""
    run.wait_for_text("(!) Abort!")
    run.send_text("g")
    run.wait_for(lambda rows: rows[23] == PROMPT.rstrip(), what="the number prompt")


@unittest.skipUnless(tmux_available(), "tmux is not installed")
class BreakAtTheMargin(unittest.TestCase):
    def test_break_stands_after_the_text_when_it_fits_and_whole_on_a_fresh_row_when_not(self):
        for typed, rows_after in [
            (50, [PROMPT + "x" * 50 + "*Break*", "Press any key to return to system"]),
            (60, [PROMPT + "x" * 60, "*Break*", "Press any key to return to system"]),
        ]:
            with self.subTest(typed=typed), TmuxRun() as run:
                at_number_prompt(run)
                run.send_text("x" * typed)
                run.wait_for(lambda rows: rows[23].endswith("x" * typed), what="the entry")
                run.send_keys("C-c")
                rows = run.wait_for_text("Press any key to return to system")
                self.assertEqual(rows[24 - len(rows_after):24], rows_after)
                self.assertEqual(run.answer_exit_pause(), 0)
                self.assertIn(rows_after[-2], run.rows(), "the break stays after the end")
                self.assertIsNone(run.file("HOLLENT.CFG"))


@unittest.skipUnless(tmux_available(), "tmux is not installed")
class DeferredWrap(unittest.TestCase):
    def test_a_full_row_waits_for_the_next_character_before_the_window_scrolls(self):
        with TmuxRun() as run:
            at_number_prompt(run)
            run.send_text("x" * 64)
            rows = run.wait_for(lambda r: r[23] == PROMPT + "x" * 64, what="a full row")
            self.assertEqual(rows[22], INDENT + "(!) Abort!", "the window has not scrolled")
            wait_until(lambda: run.cursor() == (24, 80), timeout=10,
                       what="the cursor on the row's last column")

            run.send_text("y")
            rows = run.wait_for(lambda r: r[23] == "y", what="the 65th character")
            self.assertEqual(rows[21:23], [INDENT + "(!) Abort!", PROMPT + "x" * 64])
            wait_until(lambda: run.cursor() == (24, 2), timeout=10, what="the cursor after y")

            # Back to a full row by Backspace: the cursor goes back up past the last column.
            run.send_keys("BSpace")
            run.wait_for(lambda r: r[23] == "", what="the 65th character erased")
            wait_until(lambda: run.cursor() == (23, 80), timeout=10,
                       what="the cursor back on the full row")
            run.send_keys("Enter")
            run.wait_for_text("(G) Number      [xxxxxxx]")


@unittest.skipUnless(tmux_available(), "tmux is not installed")
class RedirectedOutput(unittest.TestCase):
    def test_the_terminal_shows_only_the_echo_while_the_output_gets_the_screen_text(self):
        with TmuxRun(stdout="out") as run:
            wait_until(lambda: b"(!) Abort!" in (run.file("out") or b""), timeout=30,
                       what="the menu in the output")
            run.send_text("c")
            wait_until(lambda: b"Skill level (1-4):" in run.file("out"), timeout=30,
                       what="the prompt in the output")
            run.send_text("3")
            rows = run.wait_for(lambda r: "3" in r, what="the echo of the typed digit")
            self.assertEqual(rows, ["3"] + [""] * 24,
                             "the pane shows the cleared screen and the echo, no menu line")
            self.assertNotIn(b"Skill level (1-4):3", run.file("out"), "not before Enter")
            run.send_keys("Enter")
            wait_until(lambda: run.file("out").count(b"(!) Abort!") == 2, timeout=30,
                       what="the menu drawn again in the output")
            run.send_text("q")
            self.assertEqual(run.wait_exit(), 0)
            self.assertTrue(all(row in ("", "3") for row in run.rows()), run.rows())
            out = run.file("out")
            self.assertIn(b"\r\nSkill level (1-4):3\r\n", out)
            self.assertIn(b"(C) Skill Level [ 3 ]\r\n", out)
            self.assertNotIn(b"\x1b", out, "no escape sequence reaches the output")
            self.assertEqual(run.file("GRIXZARN.DAT")[23:25], b"\x03\x00")


if __name__ == "__main__":
    unittest.main()
