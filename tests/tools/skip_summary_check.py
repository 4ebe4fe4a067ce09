"""Checks the skip summary that closes `make test`: skips in a unit test binary (our GoogleTest
main) and in end-to-end modules (run_e2e.py) reach it with their reasons, however a test
skips, and nothing that ran does.

    skip_summary_check.py SKIP_PROBE_BINARY"""

import os
import shutil
import subprocess
import sys
import tempfile

TOOLS = os.path.dirname(os.path.abspath(__file__))

SOME_SKIPPED = '''
import unittest

@unittest.skipUnless(False, "no frobnicator here")
class Skipped(unittest.TestCase):
    def test_one(self):
        pass

class Mixed(unittest.TestCase):
    def test_runs(self):
        pass

    def test_skips_itself(self):
        self.skipTest("no frobnicator here")
'''

ALL_SKIPPED = '''
import unittest

class AllSkipped(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        raise unittest.SkipTest("needs a second machine")

    def test_never(self):
        pass
'''

EXPECTED = """skipped 5:
  no frobnicator here (2)
    test_some.Mixed.test_skips_itself
    test_some.Skipped.test_one
  a reason over two lines (1)
    SkipProbe.SkipsWithAReason
  needs a second machine (1)
    setUpClass (test_all.AllSkipped)
  no reason given (1)
    SkipProbe.SkipsWithoutAReason"""


def run(command, folder, env):
    return subprocess.run(command, cwd=folder, env=env, capture_output=True, text=True,
                          timeout=60)


def main(probe):
    folder = tempfile.mkdtemp(prefix="grixzarn-skips-")
    try:
        records = os.path.join(folder, "skipped")
        os.mkdir(records)
        env = dict(os.environ, GRIXZARN_SKIP_DIR=records)
        for name, text in (("test_some", SOME_SKIPPED), ("test_all", ALL_SKIPPED)):
            with open(os.path.join(folder, name + ".py"), "w") as f:
                f.write(text)
        failures = []
        codes = {"the probe binary": run([probe], folder, env).returncode,
                 "a module with a test that ran": run(
                     [sys.executable, os.path.join(TOOLS, "run_e2e.py"), "test_some"],
                     folder, env).returncode,
                 "a module whose every test skipped": run(
                     [sys.executable, os.path.join(TOOLS, "run_e2e.py"), "test_all"],
                     folder, env).returncode}
        expected_codes = {"the probe binary": 0, "a module with a test that ran": 0,
                          "a module whose every test skipped": 77}
        if codes != expected_codes:
            failures.append(f"exit codes {codes}, expected {expected_codes}")
        summary = run([sys.executable, os.path.join(TOOLS, "skip_summary.py"), records],
                      folder, env).stdout.rstrip("\n")
        if summary != EXPECTED:
            failures.append(f"the summary reads\n{summary}\nwhere it should read\n{EXPECTED}")
        for failure in failures:
            print(failure)
        return 1 if failures else 0
    finally:
        shutil.rmtree(folder, ignore_errors=True)


if __name__ == "__main__":
    sys.exit(main(sys.argv[1]))
