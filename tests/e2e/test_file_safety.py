"""The files of a quit against what goes wrong around them: the program killed at random
instants while it quits, a file-size limit, and launch files of another user in shared
folders. Keys are piped in and the screen's text piped out (no terminal is needed), with the
program in a session of its own, so it has no controlling terminal to draw on."""

import fcntl
import os
import random
import select
import shutil
import signal
import subprocess
import time
import unittest

from piped_runs import RECORD, files_of
from tmux_harness import (BIN, NOBODY, built_with_address_sanitizer, program_for_another_user,
                          remove_folder, temp_folder, wait_until)

OLD_LAUNCH = b"an old launch file\r\n"
EDIT = b"g7777777\r"          # the number to dial changed, then the menu again
NEXT_EDIT = b"g1234567\r"
KILLS = 40
MENU_END = b"(!) Abort!"


def prepared_folder(mode=None):
    folder = temp_folder()
    if mode is not None:
        os.chmod(folder, mode)
    with open(os.path.join(folder, "GRIXZARN.DAT"), "wb") as f:
        f.write(RECORD)
    with open(os.path.join(folder, "HOLLENT.CFG"), "wb") as f:
        f.write(OLD_LAUNCH)
    return folder


def quit_with(folder, keys, prefix=(), program=BIN):
    """Runs the program to its end on piped keys; gives the exit code and the output."""
    result = subprocess.run([*prefix, program], input=keys, capture_output=True, cwd=folder,
                            start_new_session=True, timeout=30)
    return result.returncode, result.stdout


def environment_for_a_kill():
    """The environment of a run that is killed on purpose. In the sanitizer build such a run
    checks no leaks at its end: a kill that lands in the middle of that check makes the
    sanitizer report the threads it could no longer stop, which is no fault of the program."""
    env = dict(os.environ)
    if "ASAN_OPTIONS" in env:
        env["ASAN_OPTIONS"] += ":detect_leaks=0"
    return env


class AtTheMenu:
    """The program started in `folder`, given EDIT, and waiting at the menu drawn after it."""

    def __init__(self, folder, env=None):
        self.process = subprocess.Popen([BIN], stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                                        stderr=subprocess.DEVNULL, cwd=folder, env=env,
                                        start_new_session=True)
        self.process.stdin.write(EDIT)
        self.process.stdin.flush()
        self.output = b""
        wait_until(lambda: self._read() >= 2, 30, "the menu after the edit")

    def _read(self):
        ready, _, _ = select.select([self.process.stdout], [], [], 0.05)
        if ready:
            self.output += os.read(self.process.stdout.fileno(), 65536)
        return self.output.count(MENU_END)

    def quit(self):
        self.process.stdin.write(b"q")
        self.process.stdin.close()

    def finish(self):
        self.process.stdout.read()
        self.process.stdout.close()
        return self.process.wait(timeout=30)


class KilledWhileQuitting(unittest.TestCase):
    def test_a_kill_at_any_instant_of_a_quit_leaves_whole_files_and_the_next_quit_clears_the_rest(self):
        # What a quit leaves when nothing stops it, and how long it takes here, each time in
        # a fresh folder as below (syncing new files is what takes the time).
        durations = []
        for _ in range(5):
            folder = prepared_folder()
            run = AtTheMenu(folder)
            start = time.perf_counter()
            run.quit()
            self.assertEqual(run.finish(), 0)
            durations.append(time.perf_counter() - start)
            new = files_of(folder)
            remove_folder(folder)
        folder = prepared_folder()
        self.assertEqual(quit_with(folder, NEXT_EDIT + b"q")[0], 0)
        after_next = files_of(folder)
        remove_folder(folder)
        self.assertEqual(sorted(new), ["GRIXZARN.DAT", "HOLLENT.CFG"])
        # Past the end of most quits: a quit killed takes longer than one left alone (it is
        # stopped in the middle of syncing), and some kills should come after the end.
        span = 3 * max(durations)

        seed = random.randrange(1 << 30)
        chosen = random.Random(seed)
        outcomes = {}
        left_after_kill = left_after_next = 0
        for kill in range(KILLS):
            with self.subTest(kill=kill, seed=seed):
                folder = prepared_folder()
                run = AtTheMenu(folder, environment_for_a_kill())
                instant = time.perf_counter() + chosen.uniform(0, span)
                run.quit()
                while time.perf_counter() < instant:
                    pass  # a busy wait: sleeping is too coarse for instants within a quit
                run.process.send_signal(signal.SIGKILL)
                code = run.finish()
                left = files_of(folder)
                record, launch = left.pop("GRIXZARN.DAT"), left.pop("HOLLENT.CFG")
                self.assertIn(record, (RECORD, new["GRIXZARN.DAT"]))
                self.assertIn(launch, (OLD_LAUNCH, new["HOLLENT.CFG"]))
                self.assertFalse(record == RECORD and launch == new["HOLLENT.CFG"],
                                 "a launch file without its record")
                key = ("old" if record == RECORD else "new", "old" if launch == OLD_LAUNCH
                       else "new", "killed" if code == -signal.SIGKILL else "ended first")
                outcomes[key] = outcomes.get(key, 0) + 1
                left_after_kill += len(left)

                self.assertEqual(quit_with(folder, NEXT_EDIT + b"q")[0], 0)
                self.assertEqual(files_of(folder), after_next, "the next quit clears the rest")
                left_after_next += len(files_of(folder)) - 2
                remove_folder(folder)
        print(f"\n  {KILLS} kills within {span * 1000:.2f} ms of q (seed {seed}): " +
              "; ".join(f"{n} {r} record, {l} launch file, {how}"
                        for (r, l, how), n in sorted(outcomes.items())) +
              f"; leftovers {left_after_kill} after the kills, {left_after_next} after the "
              "next quit")


@unittest.skipUnless(shutil.which("prlimit"), "prlimit is not installed")
class FileSizeLimit(unittest.TestCase):
    def test_a_record_that_passes_the_limit_leaves_the_old_bytes_and_no_launch_file(self):
        folder = prepared_folder()
        with open(os.path.join(folder, "GRIXZARN.DAT"), "wb") as f:
            f.write(RECORD[:10])
        code, out = quit_with(folder, b"q", prefix=["prlimit", "--fsize=20"])
        self.assertEqual(code, 255, out[-200:])
        self.assertIn(b"Disk full in module GRIXZARN", out)
        self.assertEqual(files_of(folder), {"GRIXZARN.DAT": RECORD[:10], "HOLLENT.CFG": OLD_LAUNCH})


EDITED_RECORD = RECORD[:15] + b"7777777" + RECORD[22:]


@unittest.skipUnless(shutil.which("prlimit"), "prlimit is not installed")
@unittest.skipIf(built_with_address_sanitizer(),
                 "the sanitizers' runtime needs descriptors of its own (its checks open "
                 "pipes), so a descriptor limit would test the runtime, not the program")
class DescriptorLimits(unittest.TestCase):
    def test_every_limit_saves_the_record_and_then_writes_the_launch_file_or_reports_it(self):
        folder = prepared_folder()
        self.assertEqual(quit_with(folder, EDIT + b"q")[0], 0)
        new = files_of(folder)
        remove_folder(folder)
        self.assertEqual(new["GRIXZARN.DAT"], EDITED_RECORD)
        outcomes = {}
        for limit in range(3, 13):
            with self.subTest(limit=limit):
                folder = prepared_folder()
                code, out = quit_with(folder, EDIT + b"q", prefix=["prlimit", f"--nofile={limit}"])
                left = files_of(folder)
                remove_folder(folder)
                self.assertEqual(sorted(left), ["GRIXZARN.DAT", "HOLLENT.CFG"])
                record_new = left["GRIXZARN.DAT"] == new["GRIXZARN.DAT"]
                launch_new = left["HOLLENT.CFG"] == new["HOLLENT.CFG"]
                if code == 0:
                    outcome = "both new"
                    self.assertTrue(record_new and launch_new, "a quit that ended well")
                elif code == 127:  # below what the dynamic loader needs to open the libraries
                    outcome = "no start"
                    self.assertEqual(left, {"GRIXZARN.DAT": RECORD, "HOLLENT.CFG": OLD_LAUNCH})
                else:
                    self.assertEqual(code, 255, out[-200:])
                    self.assertIn(b"Too many files in module GRIXZARN", out)
                    self.assertEqual(left["HOLLENT.CFG"], OLD_LAUNCH, "the old launch file whole")
                    if record_new:
                        outcome = "record new, launch file old"
                    else:
                        # Only the load at the start may find no descriptor: then the menu
                        # was never drawn, and nothing was changed to be lost.
                        outcome = "refused at the start"
                        self.assertNotIn(MENU_END, out, "a quit that lost the record")
                        self.assertEqual(left["GRIXZARN.DAT"], RECORD)
                outcomes[limit] = outcome
        print("\n  ulimit -n " + "; ".join(f"{n}: {o}" for n, o in outcomes.items()))
        lowest = min((n for n, o in outcomes.items() if o == "both new"), default=None)
        self.assertIsNotNone(lowest, "some limit lets the quit through")
        self.assertEqual({o for n, o in outcomes.items() if n >= lowest}, {"both new"},
                         "every higher limit lets it through too")
        self.assertEqual(outcomes[lowest - 1], "record new, launch file old",
                         "one descriptor fewer than the quit needs still saves the record")
        # The three standard descriptors and the two a quit holds at once: the wake-up pipe
        # for signals gives way where it would leave the files less.
        self.assertLessEqual(lowest, 5, "a quit needs more than the standard three and two")


def kind_of(path):
    """What is under a name, without opening anything but a regular file."""
    if not os.path.lexists(path):
        return None
    if os.path.islink(path):
        return "link to " + os.readlink(path)
    if not os.path.isfile(path):
        return "not a file: " + oct(os.lstat(path).st_mode)
    with open(path, "rb") as f:
        return f.read()


def launch_file(make):
    return lambda folder: make(os.path.join(folder, "HOLLENT.CFG"))


def a_read_only_launch_file(folder):
    path = os.path.join(folder, "HOLLENT.CFG")
    with open(path, "wb") as f:
        f.write(OLD_LAUNCH)
    os.chmod(path, 0o444)


# The launch files a quit cannot open or write, as the current user, and the message of each.
REFUSED_LAUNCH_FILES = [
    ("a folder", launch_file(os.mkdir), "Path/File access error"),
    ("a FIFO", launch_file(os.mkfifo), "Path/File access error"),
    ("a link to /dev/full", launch_file(lambda p: os.symlink("/dev/full", p)),
     "Path/File access error"),
    ("a link to /dev/null", launch_file(lambda p: os.symlink("/dev/null", p)),
     "Path/File access error"),
    ("a link to itself", launch_file(lambda p: os.symlink("HOLLENT.CFG", p)), "Too many files"),
]


class RefusedLaunchFiles(unittest.TestCase):
    """Each gives the failure report and exit code 255 after the record is saved, with the
    old launch file as it was and no new file left behind."""

    def check_refused(self, folder, message, prefix=(), program=BIN):
        launch_before = kind_of(os.path.join(folder, "HOLLENT.CFG"))
        names_before = sorted(os.listdir(folder))
        code, out = quit_with(folder, EDIT + b"q", prefix=prefix, program=program)
        self.assertEqual(code, 255, out[-200:])
        self.assertIn(message.encode() + b" in module GRIXZARN at address ", out)
        with open(os.path.join(folder, "GRIXZARN.DAT"), "rb") as f:
            self.assertEqual(f.read(), EDITED_RECORD, "the record is saved")
        self.assertEqual(kind_of(os.path.join(folder, "HOLLENT.CFG")), launch_before,
                         "the old launch file as it was")
        self.assertEqual(sorted(os.listdir(folder)), names_before, "no new file is left")

    def test_a_launch_file_that_is_no_file_is_reported_with_the_record_saved(self):
        for what, make, message in REFUSED_LAUNCH_FILES:
            with self.subTest(launch_file=what):
                folder = prepared_folder()
                os.remove(os.path.join(folder, "HOLLENT.CFG"))
                make(folder)
                self.check_refused(folder, message)
                remove_folder(folder)

    @unittest.skipUnless(os.geteuid() == 0 and shutil.which("setpriv"),
                         "needs root and setpriv to run the program as a user that file "
                         "modes bind")
    def test_a_launch_file_or_folder_closed_to_the_user_is_reported_with_the_record_saved(self):
        cases = [("a read-only launch file", 0o777, a_read_only_launch_file),
                 ("a read-only folder and no launch file", 0o555,
                  lambda folder: os.remove(os.path.join(folder, "HOLLENT.CFG")))]
        for what, folder_mode, make in cases:
            with self.subTest(what):
                folder = prepared_folder()
                os.chmod(os.path.join(folder, "GRIXZARN.DAT"), 0o666)
                make(folder)
                os.chmod(folder, folder_mode)
                self.check_refused(folder, "Path/File access error", prefix=NOBODY,
                                   program=program_for_another_user())
                remove_folder(folder)

    @unittest.skipUnless(os.geteuid() == 0, "mounting a tmpfs of few inodes needs root")
    def test_no_free_inode_for_a_new_launch_file_is_reported_with_the_record_saved(self):
        folder = temp_folder()
        if subprocess.run(["mount", "-t", "tmpfs", "-o", "size=1m,nr_inodes=16", "tmpfs",
                           folder], capture_output=True).returncode != 0:
            self.skipTest("this machine may not mount a tmpfs")
        try:
            with open(os.path.join(folder, "GRIXZARN.DAT"), "wb") as f:
                f.write(RECORD)
            filler = os.path.join(folder, "filler")
            os.mkdir(filler)
            try:  # take every inode that is left
                for n in range(64):
                    open(os.path.join(filler, str(n)), "wb").close()
            except OSError:
                pass
            self.check_refused(folder, "Too many files")
        finally:
            subprocess.run(["umount", "-l", folder])
            remove_folder(folder)


class LeftoversOfOtherSaves(unittest.TestCase):
    """A launch file shared by two game folders through a symbolic link: the other folder's
    copy saves under a lock this one does not take, in a process it may not see."""

    def test_a_young_new_file_that_a_save_still_holds_stays_and_an_unheld_one_goes(self):
        folder = prepared_folder()
        shared = temp_folder()
        os.replace(os.path.join(folder, "HOLLENT.CFG"), os.path.join(shared, "HOLLENT.CFG"))
        os.symlink(os.path.join(shared, "HOLLENT.CFG"), os.path.join(folder, "HOLLENT.CFG"))
        # A pid no process here has: a copy in another namespace, or on another machine.
        held = os.path.join(shared, ".HOLLENT.CFG.999999999-0123456789abcdef.new")
        dead = os.path.join(shared, ".HOLLENT.CFG.999999998-0123456789abcdef.new")
        for path in (held, dead):
            with open(path, "wb") as f:
                f.write(b"half a launch file")
        saving = os.open(held, os.O_RDONLY)
        fcntl.flock(saving, fcntl.LOCK_EX)
        try:
            self.assertEqual(quit_with(folder, EDIT + b"q")[0], 0)
            self.assertTrue(os.path.exists(held), "the live save's new file stays")
            self.assertFalse(os.path.exists(dead), "one that no save holds goes")
            with open(os.path.join(shared, "HOLLENT.CFG"), "rb") as f:
                self.assertIn(b"NUMBER: 7777777\r\n", f.read())
        finally:
            os.close(saving)
        remove_folder(folder)
        remove_folder(shared)


class HardLinks(unittest.TestCase):
    def test_a_file_with_a_second_link_is_written_in_place_and_both_names_see_it(self):
        folder = prepared_folder()
        os.link(os.path.join(folder, "HOLLENT.CFG"), os.path.join(folder, "GAME.CFG"))
        self.assertEqual(quit_with(folder, EDIT + b"q")[0], 0)
        files = files_of(folder)
        self.assertIn(b"NUMBER: 7777777\r\n", files["HOLLENT.CFG"])
        self.assertEqual(files["GAME.CFG"], files["HOLLENT.CFG"])
        self.assertEqual(os.stat(os.path.join(folder, "HOLLENT.CFG")).st_nlink, 2)



@unittest.skipUnless(os.geteuid() == 0 and shutil.which("setpriv"),
                     "needs root and setpriv to run the program as a second user")
class AnotherUsersLaunchFile(unittest.TestCase):
    def test_in_a_shared_or_closed_folder_it_is_written_in_place_and_keeps_its_owner(self):
        for mode in (0o1777, 0o777, 0o555):
            with self.subTest(folder_mode=oct(mode)):
                folder = prepared_folder(mode)
                launch = os.path.join(folder, "HOLLENT.CFG")
                os.chmod(launch, 0o666)
                os.chmod(os.path.join(folder, "GRIXZARN.DAT"), 0o666)
                before = os.stat(launch)
                code, out = quit_with(folder, EDIT + b"q", prefix=NOBODY,
                                      program=program_for_another_user())
                self.assertEqual(code, 0, out[-200:])
                after = os.stat(launch)
                self.assertIn(b"NUMBER: 7777777\r\n", files_of(folder)["HOLLENT.CFG"])
                self.assertEqual((after.st_ino, after.st_uid, after.st_mode & 0o7777),
                                 (before.st_ino, 0, 0o666), "in place, owner and mode kept")
                self.assertEqual(sorted(os.listdir(folder)), ["GRIXZARN.DAT", "HOLLENT.CFG"])
                remove_folder(folder)



if __name__ == "__main__":
    unittest.main()
