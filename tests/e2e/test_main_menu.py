"""The menu screen as a real terminal shows it, and the two ways out of the menu."""

import unittest

from expected_menu import INDENT, expected_rows
from tmux_harness import TmuxRun, tmux_available
from sample_records import sample_record  # on the path tmux_harness sets

WHITE, LIGHT_BLUE, DARK_GREY, LIGHT_GREY, MAGENTA, LIGHT_CYAN = 15, 9, 8, 7, 5, 11


@unittest.skipUnless(tmux_available(), "tmux is not installed")
class MainMenuScreen(unittest.TestCase):
    def test_an_empty_directory_shows_the_menu_of_a_record_never_saved(self):
        with TmuxRun() as run:
            run.wait_for(lambda rows: rows == expected_rows(25), what="the whole menu")
            self.assertEqual(run.file("GRIXZARN.DAT"), b"", "the data file is created empty")
            self.assertEqual(run.cursor_after_abort(), (24, 1))

    def test_the_menu_is_drawn_in_its_colours_on_black(self):
        with TmuxRun() as run:
            run.wait_for(lambda rows: rows == expected_rows(25), what="the whole menu")
            cells = run.cells()

            def colours(row, column):  # 1-based, as on the screen
                cell = cells[row - 1][column - 1]
                return cell.fg, cell.bg

            self.assertEqual(colours(1, 34), (WHITE, 0), "By:")
            self.assertEqual(colours(2, 22), (DARK_GREY, 0), "the first dot of the rule")
            self.assertEqual(colours(2, 25), (LIGHT_GREY, 0))
            self.assertEqual(colours(2, 28), (MAGENTA, 0))
            self.assertEqual(colours(2, 33), (DARK_GREY, 0), "YuRl")
            self.assertEqual(colours(11, 26), (LIGHT_BLUE, 0), "Main Menu")
            self.assertEqual(colours(12, 29), (LIGHT_CYAN, 0))
            self.assertEqual(colours(12, 30), (WHITE, 0))
            self.assertEqual(colours(13, 18), (WHITE, 0), "an option label")
            self.assertEqual(colours(15, 36), (LIGHT_BLUE, 0), "a value")
            self.assertEqual(colours(15, 38), (WHITE, 0), "the closing bracket")
            self.assertEqual(colours(25, 1)[1], 0, "the last row is black too")


@unittest.skipUnless(tmux_available(), "tmux is not installed")
class LeavingTheMenu(unittest.TestCase):
    def test_abort_saves_nothing_and_gives_the_terminal_back(self):
        with TmuxRun() as run:
            run.wait_for_text("(!) Abort!")
            run.send_text("!")
            self.assertEqual(run.wait_exit(), 0)
            self.assertEqual(run.file("GRIXZARN.DAT"), b"")
            self.assertIsNone(run.file("HOLLENT.CFG"))
            self.assertEqual(run.stty("after"), run.stty("before"))
            self.assertIn(INDENT + "(!) Abort!", run.rows(), "the last screen stays")

    def test_keys_typed_before_the_program_starts_are_kept(self):
        with TmuxRun(prefix="sleep 0.5;") as run:
            run.send_text("!")  # typed while the shell still sleeps
            self.assertEqual(run.wait_exit(), 0)
            self.assertEqual(run.file("GRIXZARN.DAT"), b"")

    def test_quit_saves_the_record(self):
        record = sample_record("piped")
        with TmuxRun(files={"GRIXZARN.DAT": record}) as run:
            run.wait_for_text("(!) Abort!")
            self.assertIn(INDENT + "(C) Skill Level [ 2 ]", run.rows())
            run.send_text("x1\t")  # keys outside the table only redraw
            run.send_text("q")
            self.assertEqual(run.wait_exit(), 0)
            self.assertEqual(run.file("GRIXZARN.DAT"), record)
            self.assertEqual(run.stty("after"), run.stty("before"))


if __name__ == "__main__":
    unittest.main()
