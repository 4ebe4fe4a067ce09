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


@unittest.skipUnless(shutil.which("prlimit"), "prlimit is not installed")
@unittest.skipIf(built_with_address_sanitizer(),
                 "the sanitizers' runtime needs descriptors of its own (its checks open "
                 "pipes), so a descriptor limit would test the runtime, not the program")
class DescriptorLimits(unittest.TestCase):
    def test_every_limit_leaves_both_files_new_or_both_old(self):
        folder = prepared_folder()
        self.assertEqual(quit_with(folder, EDIT + b"q")[0], 0)
        new = files_of(folder)
        remove_folder(folder)
        outcomes = []
        for limit in range(3, 13):
            with self.subTest(limit=limit):
                folder = prepared_folder()
                code, out = quit_with(folder, EDIT + b"q", prefix=["prlimit", f"--nofile={limit}"])
                left = files_of(folder)
                remove_folder(folder)
                pair = (left["GRIXZARN.DAT"] == new["GRIXZARN.DAT"],
                        left["HOLLENT.CFG"] == new["HOLLENT.CFG"])
                self.assertIn(pair, ((True, True), (False, False)), "a pair split by the limit")
                # 127: below what the dynamic loader needs to open the libraries at all.
                self.assertIn(code, (0,) if pair[0] else (255, 127), out[-200:])
                self.assertEqual(sorted(left), ["GRIXZARN.DAT", "HOLLENT.CFG"])
                if not pair[0]:
                    self.assertEqual(left["GRIXZARN.DAT"], RECORD)
                    self.assertEqual(left["HOLLENT.CFG"], OLD_LAUNCH)
                    if code == 255:
                        self.assertIn(b"Too many files in module GRIXZARN", out)
                outcomes.append(f"{limit}: " + ("both new" if pair[0] else
                                                "both old" if code == 255 else "no start"))
        print("\n  ulimit -n " + "; ".join(outcomes))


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
