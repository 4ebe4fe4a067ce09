"""grixzarn.exe under wine in a tmux pane, as a user at a console: the menu shows, keys are
taken (Ctrl-C a key, as on a PC), the files are right, a failure is reported on the console
and the exit pause waits for a key.
Wine's console draws some cells differently from Windows' (see the README), so the screen is
read only for rows it draws faithfully."""

import os
import shutil
import unittest

import wine_runs

RECORD = b"ON OFF9600 ATDP5551234" + b"3" + bytes([2, 0, 1, 0]) + b"OFFOFF"


class ConsoleSessionUnderWine(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        wine_runs.need_wine(cls)

    def setUp(self):
        self.folder = wine_runs.folder_with({"GRIXZARN.DAT": RECORD})
        self.addCleanup(shutil.rmtree, self.folder, True)
        self.session = wine_runs.TmuxSession(self.folder)
        self.addCleanup(self.session.close)
        self.session.wait_for("(A) Death Match [ON ]")

    def test_a_key_switches_a_setting_and_q_saves_both_files(self):
        self.session.keys("a")
        self.session.wait_for("(A) Death Match [OFF]")
        self.session.keys("c")
        self.session.wait_for("Skill level (1-4):")
        self.session.keys("4", "Enter")
        # Wine's console leaves the prompt's tail on the redrawn row: its start is read.
        self.session.wait_for("(C) Skill Level [ 4")
        self.session.keys("q")
        self.assertEqual(self.session.exit_code(), 0)
        files = wine_runs.files_of(self.folder)
        self.assertEqual(files["GRIXZARN.DAT"],
                         b"OFF" + RECORD[3:23] + bytes([4, 0]) + RECORD[25:])
        self.assertIn(b"-SKILL  4 \r\n", files["HOLLENT.CFG"])
        self.assertEqual(sorted(files), ["GRIXZARN.DAT", "HOLLENT.CFG"])
        if wine_runs.HOST and os.path.exists(wine_runs.HOST):
            _, _, host_files = wine_runs.piped_run([wine_runs.HOST], b"ac4\rq",
                                                   {"GRIXZARN.DAT": RECORD})
            self.assertEqual(files, host_files, "the files of the same keys piped in here")

    def test_ctrl_c_at_a_prompt_is_a_break_then_the_exit_pause_waits_for_a_key(self):
        self.session.keys("g")
        self.session.wait_for("Number to dial:")
        self.session.keys("5", "5", "5")
        self.session.wait_for("Number to dial: 555")
        self.session.keys("C-c")
        self.session.wait_for("Press any key to return to system")
        self.assertFalse(os.path.exists(self.session.exit_file), "the pause waits for a key")
        # Keys typed during the pause's first moment are dropped as typed ahead: a key is
        # typed until one is taken.
        self.assertEqual(self.session.exit_code(keep_typing="x"), 0)
        self.assertEqual(wine_runs.files_of(self.folder), {"GRIXZARN.DAT": RECORD},
                         "nothing is saved after a break")

    def test_the_editing_keys_edit_a_line_as_in_the_program_built_here(self):
        if not wine_runs.HOST or not os.path.exists(wine_runs.HOST):
            self.skipTest("no program built for this machine to compare with (make build)")
        # Not Home or End: wine's console reads neither from the pane (it gives key records
        # without a key for them).
        keys = ["g", "1", "2", "3", "4", "Left", "Left", "Left", "Left", "DC", "Right",
                "Right", "Right", "Left", "9", "IC", "Left", "Left", "7", "C-Left", "8",
                "Right", "BSpace", "Enter"]
        self.session.keys("g")
        self.session.wait_for("Number to dial:")
        self.session.keys(*keys[1:])
        self.session.wait_for("(G) Number      [")
        self.session.keys("q")
        self.assertEqual(self.session.exit_code(), 0)

        folder = wine_runs.folder_with({"GRIXZARN.DAT": RECORD})
        self.addCleanup(shutil.rmtree, folder, True)
        here = wine_runs.TmuxSession(folder, command=[wine_runs.HOST])
        self.addCleanup(here.close)
        here.wait_for("(A) Death Match [ON ]")
        here.keys("g")
        here.wait_for("Number to dial:")
        here.keys(*keys[1:])
        here.wait_for("(G) Number      [")
        here.keys("q")
        self.assertEqual(here.exit_code(), 0)
        self.assertEqual(wine_runs.files_of(self.folder), wine_runs.files_of(folder))
        self.assertNotEqual(wine_runs.files_of(folder)["GRIXZARN.DAT"], RECORD,
                            "the keys changed the number")

    def test_bang_leaves_at_once_with_nothing_saved(self):
        self.session.keys("!")
        self.assertEqual(self.session.exit_code(), 0)
        self.assertEqual(wine_runs.files_of(self.folder), {"GRIXZARN.DAT": RECORD})


class ConsoleFailureUnderWine(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        wine_runs.need_wine(cls)

    def test_a_data_file_that_is_a_folder_fails_with_the_report_and_the_pause(self):
        folder = wine_runs.folder_with({})
        self.addCleanup(shutil.rmtree, folder, True)
        os.mkdir(os.path.join(folder, "GRIXZARN.DAT"))
        session = wine_runs.TmuxSession(folder)
        self.addCleanup(session.close)
        session.wait_for("Path/File access error in module GRIXZARN at address ")
        session.wait_for("Press any key to return to system")
        self.assertFalse(os.path.exists(session.exit_file), "the pause waits for a key")
        self.assertEqual(session.exit_code(keep_typing="x"), 255)
        self.assertEqual(os.listdir(folder), ["GRIXZARN.DAT"], "nothing written")

if __name__ == "__main__":
    unittest.main()
