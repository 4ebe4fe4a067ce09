"""Runs one module of end-to-end tests as `python3 -m unittest -v MODULE` does, from the folder
that holds it, and where GRIXZARN_SKIP_DIR names a folder, writes each skipped test there with
its reason (self.skipTest, the skip decorators, SkipTest in setUpClass), so that `make test`
can say at its end what did not run and why. A module whose every test was skipped exits
with SKIPPED, which ctest shows as a skip rather than a pass."""

import os
import sys
import unittest

SKIPPED = 77


class SkipRecordingResult(unittest.TextTestResult):
    def __init__(self, *args, **kwargs):
        super().__init__(*args, **kwargs)
        self.passed = 0

    def addSuccess(self, test):
        super().addSuccess(test)
        self.passed += 1

    def addSkip(self, test, reason):
        super().addSkip(test, reason)
        folder = os.environ.get("GRIXZARN_SKIP_DIR")
        if not folder:
            return
        reason = " ".join(str(reason).split()) or "no reason given"
        name = " ".join(test.id().split())
        # One file a process: ctest runs the modules side by side.
        with open(os.path.join(folder, f"e2e-{os.getpid()}.tsv"), "a") as f:
            f.write(f"{name}\t{reason}\n")


def main(module):
    sys.path.insert(0, os.getcwd())
    runner = unittest.TextTestRunner(verbosity=2, resultclass=SkipRecordingResult)
    program = unittest.main(module=None, argv=[sys.argv[0], module], testRunner=runner,
                            exit=False)
    result = program.result
    if not result.wasSuccessful():
        return 1
    if result.skipped and result.passed == 0:
        return SKIPPED
    return 0


if __name__ == "__main__":
    if len(sys.argv) != 2:
        sys.exit("usage: run_e2e.py MODULE (run from the module's folder)")
    sys.exit(main(sys.argv[1]))
