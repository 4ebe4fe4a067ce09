"""The shipped examples: each data file, run through the program with the single key "q",
gives exactly the launch file kept beside it, and is saved back unchanged."""

import os
import shutil
import subprocess
import unittest

from tmux_harness import BIN, temp_folder

EXAMPLES = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "examples")
RECORD_SIZE = 33


def example_folders():
    return sorted(name for name in os.listdir(EXAMPLES)
                  if os.path.isdir(os.path.join(EXAMPLES, name)))


def read(path):
    with open(path, "rb") as f:
        return f.read()


class ShippedExamples(unittest.TestCase):
    def test_every_variant_is_shipped(self):
        self.assertGreaterEqual(set(example_folders()), {
            "standard", "standard-no-deathmatch", "load-game", "load-game-no-deathmatch",
            "load-game-no-slot", "new-data-file"})

    def test_each_data_file_gives_its_launch_file_byte_for_byte(self):
        for name in example_folders():
            with self.subTest(example=name):
                source = os.path.join(EXAMPLES, name)
                data = read(os.path.join(source, "GRIXZARN.DAT"))
                work = temp_folder("grixzarn-example-")
                shutil.copy(os.path.join(source, "GRIXZARN.DAT"), work)
                # A session of its own: no controlling terminal for the screen to go to.
                result = subprocess.run([os.path.abspath(BIN)], input=b"q", cwd=work,
                                        capture_output=True, start_new_session=True,
                                        timeout=10)
                self.assertEqual(result.returncode, 0, result.stdout[-300:])
                self.assertEqual(read(os.path.join(work, "HOLLENT.CFG")),
                                 read(os.path.join(source, "HOLLENT.CFG")))
                saved = data[:RECORD_SIZE].ljust(RECORD_SIZE, b"\0") + data[RECORD_SIZE:]
                self.assertEqual(read(os.path.join(work, "GRIXZARN.DAT")), saved)

if __name__ == "__main__":
    unittest.main()
