"""Failures on real files, breaks and signals, as an operator meets them in a terminal."""

import os
import re
import signal
import stat
import subprocess
import unittest

from tmux_harness import NOBODY, TmuxRun, program_for_another_user, temp_folder, tmux_available
from sample_records import sample_record  # on the path tmux_harness sets

REPORT = re.compile(r"^(.+) in module GRIXZARN at address [0-9A-F]{4}:[0-9A-F]{4}$")
RECORD = sample_record("piped")


def open_workdir():
    path = temp_folder()
    os.chmod(path, 0o777)  # reachable by the unprivileged user some tests run as
    return path


def report_rows(rows):
    return [(i, m.group(1)) for i, r in enumerate(rows) if (m := REPORT.match(r))]


@unittest.skipUnless(tmux_available(), "tmux is not installed")
class FailureReports(unittest.TestCase):
    @unittest.skipUnless(os.geteuid() == 0, "needs root to run the program as another user")
    def test_a_read_only_data_file_fails_on_quit_and_writes_no_launch_file(self):
        workdir = open_workdir()
        data = os.path.join(workdir, "GRIXZARN.DAT")
        with open(data, "wb") as f:
            f.write(RECORD)
        os.chmod(data, 0o444)
        with TmuxRun(workdir=workdir, prefix=" ".join(NOBODY),
                     env={"GRIXZARN_BIN": program_for_another_user()}) as run:
            run.wait_for_text("(!) Abort!")
            run.send_text("q")
            rows = run.wait_for_text("Press any key to return to system")
            reports = report_rows(rows)
            self.assertEqual([m for _, m in reports], ["Path/File access error"], rows)
            row = reports[0][0]
            self.assertEqual(rows[row - 1], "", "a blank row stands before the report")
            self.assertEqual(rows[row + 2], "Press any key to return to system")
            self.assertFalse(run.exited(), "the exit pause waits for a key")
            self.assertEqual(run.answer_exit_pause(" "), 255)
            self.assertIsNone(run.file("HOLLENT.CFG"))
            self.assertEqual(run.file("GRIXZARN.DAT"), RECORD)
            self.assertEqual(run.stty("after"), run.stty("before"))

    def test_a_launch_file_that_cannot_be_written_is_reported_after_the_record_is_saved(self):
        workdir = open_workdir()
        with open(os.path.join(workdir, "GRIXZARN.DAT"), "wb") as f:
            f.write(RECORD)
        os.mkdir(os.path.join(workdir, "HOLLENT.CFG"))
        with TmuxRun(workdir=workdir) as run:
            run.wait_for_text("(!) Abort!")
            run.send_text("aq")
            rows = run.wait_for_text("Press any key to return to system")
            self.assertEqual([m for _, m in report_rows(rows)], ["Path/File access error"], rows)
            self.assertEqual(run.answer_exit_pause(" "), 255)
            self.assertEqual(run.file("GRIXZARN.DAT"), b"OFF" + RECORD[3:], "the record is saved")
            self.assertTrue(os.path.isdir(os.path.join(workdir, "HOLLENT.CFG")))
            self.assertEqual(sorted(os.listdir(workdir)), ["GRIXZARN.DAT", "HOLLENT.CFG"])
            self.assertEqual(run.stty("after"), run.stty("before"))

    def test_a_directory_or_a_fifo_under_the_data_file_name_is_refused_at_once(self):
        for make in (os.mkdir, os.mkfifo):
            with self.subTest(make.__name__):
                workdir = open_workdir()
                make(os.path.join(workdir, "GRIXZARN.DAT"))
                with TmuxRun(workdir=workdir) as run:
                    rows = run.wait_for_text("Press any key to return to system")
                    self.assertEqual(len(report_rows(rows)), 1, rows)
                    self.assertEqual(run.answer_exit_pause("x"), 255)

    @unittest.skipUnless(os.geteuid() == 0, "mounting a small tmpfs needs root")
    def test_a_full_disk_takes_the_launch_file_in_the_old_ones_room_or_keeps_the_old_one(self):
        # A new file gets no blocks; the old one's room holds the new content, unless the
        # old file has none (it is empty): then "Disk full", and the old file as it was.
        for old_launch, saved in ((b"the old launch file\r\n", True), (b"", False)):
            with self.subTest(old_bytes=len(old_launch)):
                self.run_on_a_full_disk(old_launch, saved)

    def run_on_a_full_disk(self, old_launch, saved):
        workdir = open_workdir()
        if subprocess.run(["mount", "-t", "tmpfs", "-o", "size=64k", "tmpfs", workdir],
                          capture_output=True).returncode != 0:
            self.skipTest("this machine may not mount a tmpfs")
        try:
            with open(os.path.join(workdir, "GRIXZARN.DAT"), "wb") as f:
                f.write(RECORD)
            with open(os.path.join(workdir, "HOLLENT.CFG"), "wb") as f:
                f.write(old_launch)
            try:  # fill what is left
                with open(os.path.join(workdir, "filler"), "wb") as f:
                    while True:
                        f.write(b"\0" * 4096)
                        f.flush()
            except OSError:
                pass
            with TmuxRun(workdir=workdir) as run:
                run.wait_for_text("(!) Abort!")
                run.send_text("aq")
                if saved:
                    self.assertEqual(run.wait_exit(), 0)
                    self.assertIn(b"ARGS:  -EPISODE  1  -SKILL  2 \r\n", run.file("HOLLENT.CFG"))
                else:
                    rows = run.wait_for_text("Press any key to return to system")
                    self.assertEqual([m for _, m in report_rows(rows)], ["Disk full"], rows)
                    self.assertEqual(run.answer_exit_pause(" "), 255)
                    self.assertEqual(run.file("HOLLENT.CFG"), old_launch)
                self.assertEqual(run.file("GRIXZARN.DAT")[:3], b"OFF", "the record is saved")
                leftovers = set(os.listdir(workdir)) - {"GRIXZARN.DAT", "HOLLENT.CFG", "filler"}
                self.assertEqual(leftovers, set(), "no temporary file is left behind")
        finally:
            subprocess.run(["umount", "-l", workdir])


@unittest.skipUnless(tmux_available(), "tmux is not installed")
class Breaks(unittest.TestCase):
    def test_ctrl_c_at_the_number_prompt_breaks_without_writing_anything(self):
        with TmuxRun() as run:
            run.wait_for_text("(!) Abort!")
            run.send_text("g")
            run.wait_for_text("Number to dial:")
            run.send_text("555")
            run.wait_for_text("Number to dial: 555")
            run.send_keys("C-c")
            rows = run.wait_for_text("Press any key to return to system")
            self.assertIn("Number to dial: 555*Break*", rows)
            self.assertEqual(run.answer_exit_pause("Left"), 0)
            self.assertEqual(run.file("GRIXZARN.DAT"), b"")
            self.assertIsNone(run.file("HOLLENT.CFG"))
            self.assertEqual(run.stty("after"), run.stty("before"))


@unittest.skipUnless(tmux_available(), "tmux is not installed")
class Redirection(unittest.TestCase):
    def test_with_output_redirected_the_report_goes_there_and_no_key_is_awaited(self):
        workdir = open_workdir()
        os.mkdir(os.path.join(workdir, "GRIXZARN.DAT"))
        with TmuxRun(workdir=workdir, stdout="out.txt") as run:
            self.assertEqual(run.wait_exit(), 255)
            out = run.file("out.txt")
            self.assertRegex(out, rb"\r\n.+ in module GRIXZARN at address "
                                  rb"[0-9A-F]{4}:[0-9A-F]{4}\r\n$")
            self.assertNotIn(b"Press any key", out)
            self.assertNotIn(b"\x1b", out, "no escape sequence reaches redirected output")

    def test_piped_input_that_ends_before_quitting_fails(self):
        workdir = open_workdir()
        result = subprocess.run([os.environ.get("GRIXZARN_BIN", "../../build/grixzarn")],
                                input=b"a", capture_output=True, cwd=workdir, timeout=10)
        self.assertEqual(result.returncode, 255)
        self.assertTrue(result.stdout.endswith(b"\r\n"), result.stdout[-80:])
        self.assertRegex(result.stdout, rb"Input past end of file in module GRIXZARN")
        self.assertEqual(result.stdout.count(b"(!) Abort!"), 2, "drawn before and after a")

    def test_piped_keys_and_lines_edit_and_save(self):
        workdir = open_workdir()
        result = subprocess.run([os.environ.get("GRIXZARN_BIN", "../../build/grixzarn")],
                                input=b"c3\r\nd2\ng\"555,12\"\rq", capture_output=True,
                                cwd=workdir, timeout=10)
        self.assertEqual(result.returncode, 0, result.stdout[-300:])
        with open(os.path.join(workdir, "GRIXZARN.DAT"), "rb") as f:
            record = f.read()
        self.assertEqual(record[15:22], b"555,12 ")
        self.assertEqual(record[23:27], bytes([3, 0, 2, 0]))
        self.assertEqual(result.stdout.count(b"(!) Abort!"), 4, "one menu per key, CR LF one key")


@unittest.skipUnless(tmux_available(), "tmux is not installed")
class Signals(unittest.TestCase):
    def test_ending_signals_give_the_terminal_back_and_write_nothing(self):
        cases = [(s, p) for s in (signal.SIGHUP, signal.SIGTERM) for p in (False, True)]
        cases += [(signal.SIGINT, False), (signal.SIGQUIT, True)]
        for signal_number, at_prompt in cases:
            with self.subTest(signal=signal_number.name, at_prompt=at_prompt):
                with TmuxRun() as run:
                    run.wait_for_text("(!) Abort!")
                    if at_prompt:
                        run.send_text("c12")
                        run.wait_for_text("Skill level (1-4):12")
                    pid = run.pid()
                    self.assertIsNotNone(pid)
                    os.kill(pid, signal_number)
                    self.assertEqual(run.wait_exit(), 128 + signal_number)
                    self.assertEqual(run.stty("after"), run.stty("before"))
                    self.assertEqual(run.file("GRIXZARN.DAT"), b"")
                    self.assertIsNone(run.file("HOLLENT.CFG"))

    def test_a_crash_still_gives_the_terminal_back(self):
        with TmuxRun() as run:
            run.wait_for_text("(!) Abort!")
            os.kill(run.pid(), signal.SIGSEGV)
            self.assertEqual(run.wait_exit(), 128 + signal.SIGSEGV)
            self.assertEqual(run.stty("after"), run.stty("before"))


if __name__ == "__main__":
    unittest.main()
