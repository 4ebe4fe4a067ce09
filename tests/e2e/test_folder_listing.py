"""A folder that cannot be listed, end to end: readdir fails part way (a preloaded shim) while
the user's settings are in grixzarn.dat. The program cannot know whether a file in another
letter case is there, so it reports the failure and makes no GRIXZARN.DAT beside it."""

import errno
import os
import re
import subprocess
import unittest

from tmux_harness import BIN, built_with_address_sanitizer, remove_folder, temp_folder

SHIM = os.environ.get("GRIXZARN_READDIR_SHIM", "")
RECORD = b"ON OFF9600 ATDP5551234" + b"3" + bytes([2, 0, 1, 0]) + b"OFFOFF"


@unittest.skipIf(built_with_address_sanitizer(),
                 "the sanitizers' runtime must come first, before any preloaded library")
@unittest.skipUnless(os.path.exists(SHIM),
                     "the readdir shim was not built (GRIXZARN_READDIR_SHIM)")
class FailingFolderListing(unittest.TestCase):
    def run_quit(self, error_number):
        workdir = temp_folder()
        self.addCleanup(remove_folder, workdir)
        for name in ("a", "b", "c"):  # the shim lets the first entry through
            open(os.path.join(workdir, name), "wb").close()
        with open(os.path.join(workdir, "grixzarn.dat"), "wb") as f:
            f.write(RECORD)
        env = dict(os.environ, LD_PRELOAD=SHIM, GRIXZARN_READDIR_ERRNO=str(error_number))
        result = subprocess.run([BIN], input=b"q", capture_output=True, cwd=workdir, env=env,
                                timeout=30)
        return workdir, result

    def test_the_failure_is_reported_and_no_file_is_made(self):
        for error_number, message in ((errno.EIO, b"Device I/O error"),
                                      (errno.EOVERFLOW, b"Path/File access error")):
            with self.subTest(errno=error_number):
                workdir, result = self.run_quit(error_number)
                self.assertEqual(result.returncode, 255, result.stdout[-300:])
                self.assertRegex(result.stdout, re.escape(message) +
                                 rb" in module GRIXZARN at address [0-9A-F]{4}:[0-9A-F]{4}\r\n$")
                self.assertEqual(sorted(os.listdir(workdir)), ["a", "b", "c", "grixzarn.dat"])
                with open(os.path.join(workdir, "grixzarn.dat"), "rb") as f:
                    self.assertEqual(f.read(), RECORD)


if __name__ == "__main__":
    unittest.main()
