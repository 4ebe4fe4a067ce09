"""The developer's decoder of failure addresses (tests/tools/where_failed.py) names the call
that failed, for a report the real program wrote."""

import os
import re
import subprocess
import sys
import unittest

from tmux_harness import BIN, temp_folder

DECODER = os.path.join(os.path.dirname(__file__), "..", "tools", "where_failed.py")


class FailureAddress(unittest.TestCase):
    def test_the_address_of_a_report_decodes_to_the_call_that_failed(self):
        workdir = temp_folder()
        os.mkdir(os.path.join(workdir, "GRIXZARN.DAT"))  # refused when the record is loaded
        result = subprocess.run([BIN], input=b"q", capture_output=True, cwd=workdir, timeout=30)
        self.assertEqual(result.returncode, 255)
        report = re.search(rb"Path/File access error in module GRIXZARN at address \S+",
                           result.stdout)
        self.assertIsNotNone(report, result.stdout[-200:])
        decoded = subprocess.run([sys.executable, DECODER, report.group(0).decode()],
                                 capture_output=True, text=True, timeout=30)
        self.assertEqual(decoded.returncode, 0, decoded.stdout + decoded.stderr)
        self.assertRegex(decoded.stdout, r"src/settings/settings_store\.cpp:\d+: .*OpenRandom",
                         "the address names the store's opening of the data file")


if __name__ == "__main__":
    unittest.main()
