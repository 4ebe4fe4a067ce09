"""The command line: --help and --version answer and touch no file; anything else is
ignored and the program runs as usual."""

import os
import re
import subprocess
import unittest

from tmux_harness import BIN, TmuxRun, temp_folder, tmux_available

VERSION = re.compile(r"grixzarn \d+\.\d+\.\d+\n")


def run_piped(args, workdir, keys=b""):
    """Runs the program with piped input and output and no controlling terminal."""
    return subprocess.run([os.path.abspath(BIN), *args], input=keys, cwd=workdir,
                          capture_output=True, start_new_session=True, timeout=10)


class AnsweringOptions(unittest.TestCase):
    def test_help_and_version_answer_anywhere_on_the_line_and_touch_no_file(self):
        cases = [
            (["--help"], lambda out: out.startswith("Usage: grixzarn\n") and "--version" in out),
            (["--version"], VERSION.fullmatch),
            (["extra", "--version"], VERSION.fullmatch),
            (["-x", "--help", "--version"], lambda out: out.startswith("Usage:")),
        ]
        for args, looks_right in cases:
            with self.subTest(args=args):
                work = temp_folder()
                result = run_piped(args, workdir=work)
                self.assertEqual(result.returncode, 0)
                self.assertTrue(looks_right(result.stdout.decode()), result.stdout)
                self.assertEqual(result.stderr, b"")
                self.assertEqual(os.listdir(work), [], "no file is created")

    def test_other_arguments_are_ignored(self):
        work = temp_folder()
        result = run_piped(["-h", "GRIXZARN.DAT", "--helpme"], keys=b"!", workdir=work)
        self.assertEqual(result.returncode, 0, result.stdout[-300:])
        self.assertIn(b"(!) Abort!", result.stdout, "the menu ran")
        self.assertEqual(sorted(os.listdir(work)), ["GRIXZARN.DAT"])


@unittest.skipUnless(tmux_available(), "tmux is not installed")
class OptionsOnATerminal(unittest.TestCase):
    def test_help_on_a_terminal_leaves_the_terminal_and_the_folder_as_they_were(self):
        with TmuxRun(args=["--help"]) as run:
            self.assertEqual(run.wait_exit(), 0)
            run.wait_for(lambda rows: rows[0] == "Usage: grixzarn", what="the usage text")
            self.assertEqual(run.stty("after"), run.stty("before"))
            self.assertEqual(os.listdir(run.workdir), [])


if __name__ == "__main__":
    unittest.main()
