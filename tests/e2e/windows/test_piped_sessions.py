"""Piped sessions of grixzarn.exe under wine give the same output, exit code and files, byte
for byte, as the program built for this machine given the same keys and data file. (A break
is a key of the console: test_console_session has it.)"""

import unittest

import wine_runs

# Death match on, host off, 9600, ATDP, 5551234, port 3, skill 2, episode 1, no saved game.
RECORD = b"ON OFF9600 ATDP5551234" + b"3" + bytes([2, 0, 1, 0]) + b"OFFOFF"
OLD_LAUNCH = b"; an old launch file, longer than the one that replaces it\r\n" * 4

SESSIONS = [
    ("no data file, leave at once", b"!", {}),
    ("no data file, skill 3, save", b"c3\rq", {}),
    ("a saved record, save: the launch file with its banner", b"q",
     {"GRIXZARN.DAT": RECORD}),
    ("a saved game to load: the launch file without the banner", b"i4q",
     {"GRIXZARN.DAT": RECORD}),
    ("a short data file, death match switched", b"aq", {"GRIXZARN.DAT": RECORD[:10]}),
    ("a long data file keeps its tail", b"bq", {"GRIXZARN.DAT": RECORD + b"tail" * 5}),
    ("an old launch file replaced", b"e2h2q",
     {"GRIXZARN.DAT": RECORD, "HOLLENT.CFG": OLD_LAUNCH}),
    ("a number typed and edited, CR LF as one line end", b"g5550000\x08\x081\r\nd3\r\nq",
     {"GRIXZARN.DAT": RECORD}),
    ("Ctrl-C piped in at a prompt, a byte of the line", b"g555\x03", {"GRIXZARN.DAT": RECORD}),
    ("a failure: the input ends at a prompt", b"c", {"GRIXZARN.DAT": RECORD}),
    ("keys outside the menu, then leave", b"xyz\x1b9!", {"GRIXZARN.DAT": RECORD}),
    ("every choice menu", b"e3f2h4i1c4\rd1\rq", {"GRIXZARN.DAT": RECORD}),
]


class PipedSessionsUnderWine(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        wine_runs.need_wine(cls, host_too=True)

    def test_each_session_matches_the_program_built_here(self):
        for what, keys, files in SESSIONS:
            with self.subTest(what):
                host = wine_runs.piped_run([wine_runs.HOST], keys, files)
                windows = wine_runs.piped_run([wine_runs.WINE, wine_runs.EXE], keys, files)
                self.assertEqual(windows[1], host[1], "exit code")
                self.assertEqual(windows[0], host[0], "output")
                self.assertEqual(windows[2], host[2], "the files left in the folder")

    def test_the_sessions_cover_both_launch_files_and_a_failure(self):
        outcomes = {}
        for what, keys, files in SESSIONS:
            output, code, left = wine_runs.piped_run([wine_runs.WINE, wine_runs.EXE], keys, files)
            outcomes[what] = (output, code, left)
        banner = outcomes["a saved record, save: the launch file with its banner"][2]
        loading = outcomes["a saved game to load: the launch file without the banner"][2]
        self.assertTrue(banner["HOLLENT.CFG"].startswith(b";"))
        self.assertFalse(loading["HOLLENT.CFG"].startswith(b";"))
        output, code, left = outcomes["a failure: the input ends at a prompt"]
        self.assertEqual(code, 255)
        self.assertIn(b"Input past end of file in module GRIXZARN at address ", output)
        self.assertNotIn("HOLLENT.CFG", left)


if __name__ == "__main__":
    unittest.main()
