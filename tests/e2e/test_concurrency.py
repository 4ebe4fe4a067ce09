"""Instances racing in one directory: each quits at the same moment as another, and the files
they leave are always one writer's whole work: the record and the launch file of the same
instance, never cut short, and no temporary file stays behind."""

import os
import subprocess
import threading
import unittest

from piped_runs import RECORD, files_of
from tmux_harness import BIN, remove_folder, temp_folder

PAIRS = 200
# Up to the quitting key, each instance of a pair types a different number to dial.
NUMBERS = (b"1111111", b"2222222")


def start(workdir, number):
    process = subprocess.Popen([BIN], stdin=subprocess.PIPE, stdout=subprocess.DEVNULL,
                               stderr=subprocess.DEVNULL, cwd=workdir,
                               start_new_session=True)
    process.stdin.write(b"g" + number + b"\r")
    process.stdin.flush()
    return process


class RacingInstances(unittest.TestCase):
    def expected_outcomes(self):
        """What each instance leaves when it runs alone."""
        outcomes = []
        for number in NUMBERS:
            workdir = temp_folder()
            with open(os.path.join(workdir, "GRIXZARN.DAT"), "wb") as f:
                f.write(RECORD)
            process = start(workdir, number)
            process.communicate(b"q")
            self.assertEqual(process.returncode, 0)
            outcomes.append(files_of(workdir))
            remove_folder(workdir)
        self.assertNotEqual(outcomes[0], outcomes[1])
        self.assertEqual(sorted(outcomes[0]), ["GRIXZARN.DAT", "HOLLENT.CFG"])
        return outcomes

    def test_pairs_quitting_at_once_leave_one_writers_whole_files(self):
        outcomes = self.expected_outcomes()
        mixes = 0
        for pair in range(PAIRS):
            with self.subTest(pair=pair):
                workdir = temp_folder()
                # Half the pairs start from an old launch file, which must be replaced whole.
                if pair % 2:
                    with open(os.path.join(workdir, "HOLLENT.CFG"), "wb") as f:
                        f.write(b"an old launch file, longer than the new ones\r\n" * 20)
                with open(os.path.join(workdir, "GRIXZARN.DAT"), "wb") as f:
                    f.write(RECORD)
                processes = [start(workdir, number) for number in NUMBERS]
                barrier = threading.Barrier(len(processes))

                def quit_now(process):
                    barrier.wait()
                    process.stdin.write(b"q")
                    process.stdin.close()

                threads = [threading.Thread(target=quit_now, args=(p,)) for p in processes]
                for thread in threads:
                    thread.start()
                for thread in threads:
                    thread.join()
                for process in processes:
                    self.assertEqual(process.wait(timeout=30), 0)

                left = files_of(workdir)
                self.assertEqual(sorted(left), ["GRIXZARN.DAT", "HOLLENT.CFG"],
                                 "no temporary file stays behind")
                self.assertIn(left["GRIXZARN.DAT"],
                              [o["GRIXZARN.DAT"] for o in outcomes], "a whole record")
                self.assertIn(left["HOLLENT.CFG"],
                              [o["HOLLENT.CFG"] for o in outcomes], "one writer's whole file")
                if left not in outcomes:
                    mixes += 1  # the record of one, the launch file of the other
                remove_folder(workdir)
        print(f"\n  {PAIRS} pairs ({2 * PAIRS} instances) raced; {PAIRS - mixes} left one "
              f"instance's record and launch file, {mixes} a mix")
        self.assertEqual(mixes, 0, "a record beside the other instance's launch file")


if __name__ == "__main__":
    unittest.main()
