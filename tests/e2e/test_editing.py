"""Changing settings from the menu as an operator does, read back from a real terminal."""

import unittest

from expected_menu import INDENT
from tmux_harness import TmuxRun, tmux_available
from sample_records import sample_record  # on the path tmux_harness sets

RECORD = sample_record("editing")

BANNER = (
    b";\x1b[255D\x1b[0m;\x1b[12C\x1b[0;1;30m\xfa\xf9\xc4\x1b[0m\xcd\x1b[0;1mGRIX ZARN"
    b"\x1b[0m\xcd\x1b[0;1;30m\xc4\xf9\xfa           \r\n"
    b";               By: YuRl \r\n"
    b";      Thanks for using GRIX ZARN!           \r\n"
    b";     And hey! When you get a chance       \r\n"
    b";      Come Visit me on Quillhaven \r\n"
    b";           555-0142\r\n"
    b";           'Home of Yurl' \r\n"
)


def start_with(record):
    return TmuxRun(files={} if record is None else {"GRIXZARN.DAT": record})


@unittest.skipUnless(tmux_available(), "tmux is not installed")
class ChoiceMenus(unittest.TestCase):
    def test_the_baud_menu_is_written_below_the_menu_and_scrolls_it(self):
        with start_with(RECORD) as run:
            run.wait_for_text("(!) Abort!")
            run.send_text("e")
            rows = run.wait_for_text("(3) 19200 Baud")
            # Four more scrolls: the menu's last line moved from row 23 to row 19.
            self.assertEqual(rows[18], INDENT + "(!) Abort!")
            self.assertEqual(rows[19:24], ["Which Baud?", "(1) 2400 Baud", "(2) 9600 Baud",
                                           "(3) 19200 Baud", ""])
            run.send_text("3")
            run.wait_for_text("(E) Baud        [19200]")
            run.wait_for(lambda rows: rows[22] == INDENT + "(!) Abort!", what="the menu back")

    def test_the_saved_game_menu_shows_its_choice_on_the_load_save_line(self):
        with start_with(RECORD) as run:
            run.wait_for_text("(!) Abort!")
            run.send_text("i")
            rows = run.wait_for_text("(7) Saved Game 5")
            self.assertIn("(2) Saved game 0", rows)
            run.send_text("1")
            run.wait_for_text("(I) Load Save   [OFF]")
            run.send_text("i")
            run.wait_for_text("(7) Saved Game 5")
            run.send_text("4")
            run.wait_for_text("(I) Load Save   [2  ]")
            run.send_text("q")
            self.assertEqual(run.wait_exit(), 0)
            self.assertEqual(run.file("GRIXZARN.DAT")[27:33], b"2  ON ")


@unittest.skipUnless(tmux_available(), "tmux is not installed")
class TypedLines(unittest.TestCase):
    def test_a_line_that_does_not_fit_is_asked_for_again(self):
        with start_with(RECORD) as run:
            run.wait_for_text("(!) Abort!")
            run.send_text("c")
            run.wait_for_text("Skill level (1-4):")
            run.send_text("abc")
            run.send_keys("Enter")
            rows = run.wait_for_text("Redo from start")
            self.assertEqual(rows[20:24], ["Skill level (1-4):abc", "", "Redo from start",
                                           "Skill level (1-4):"])
            self.assertEqual(run.cursor(), (24, 19), "typing goes on right after the prompt")
            run.send_text("32768")
            run.send_keys("Enter")
            rows = run.wait_for_text("Overflow")
            self.assertEqual(rows[19:24], ["Skill level (1-4):32768", "", "Overflow",
                                           "Redo from start", "Skill level (1-4):"])
            # Editing keys: 4 typed over by overwrite, Home, Ins, then 1 inserted in front.
            run.send_text("24")
            run.send_keys("Left", "BSpace")
            run.wait_for(lambda r: r[23] == "Skill level (1-4):4", what="backspace")
            run.send_keys("Enter")
            run.wait_for_text("(C) Skill Level [ 4 ]")


@unittest.skipUnless(tmux_available(), "tmux is not installed")
class TypicalRun(unittest.TestCase):
    def test_skill_three_then_quit_saves_and_writes_the_launch_file(self):
        with start_with(RECORD) as run:
            run.wait_for_text("(!) Abort!")
            run.send_text("c")
            run.wait_for_text("Skill level (1-4):")
            run.send_text("3")
            run.send_keys("Enter")
            run.wait_for_text("(C) Skill Level [ 3 ]")
            run.send_text("q")
            self.assertEqual(run.wait_exit(), 0)
            record = run.file("GRIXZARN.DAT")
            self.assertEqual(len(record), 33)
            self.assertEqual(record[23:25], b"\x03\x00")
            self.assertEqual(run.file("HOLLENT.CFG"),
                             BANNER + b"HOST\r\n"
                             b"ARGS:  -DEATHMATCH -EPISODE  1  -SKILL  3 \r\n"
                             b"BAUD:   2400 \r\n"
                             b"DIAL:   ATDT\r\n"
                             b"NUMBER: 5551234\r\n"
                             b"PORT:   2\r\n")

    def test_every_editor_reaches_the_data_file_and_the_load_game_launch_file(self):
        with start_with(RECORD) as run:
            run.wait_for_text("(!) Abort!")
            for keys, shown in [("a", "(A) Death Match [OFF]"), ("b", "(B) Host        [OFF]"),
                                ("d", None), ("2\r", "(D) Episode     [ 2 ]"),
                                ("e2", "(E) Baud        [9600 ]"),
                                ("f2", "(F) Dial Method [ATDP]"), ("g", None),
                                ("123456789\r", "(G) Number      [1234567]"),
                                ("h4", "(H) Port        [4]"), ("i7", "(I) Load Save   [5  ]")]:
                run.send_text(keys)
                if shown:
                    run.wait_for_text(shown)
                else:
                    run.wait_for(lambda r: r[23].endswith(":"), what="a prompt")
            run.send_text("q")
            self.assertEqual(run.wait_exit(), 0)
            self.assertEqual(run.file("GRIXZARN.DAT"),
                             b"OFFOFF9600 ATDP12345674" + bytes([3, 0, 2, 0]) + b"5  ON ")
            self.assertEqual(run.file("HOLLENT.CFG"),
                             b"\r\n"
                             b"ARGS:  -EPISODE  2  -SKILL  3 -LOADGAME 5\r\n"
                             b"BAUD:   9600 \r\n"
                             b"DIAL:   ATDP\r\n"
                             b"NUMBER: 1234567\r\n"
                             b"PORT:   4\r\n")


if __name__ == "__main__":
    unittest.main()
