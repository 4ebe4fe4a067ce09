"""Runs one module of end-to-end tests as `python3 -m unittest -v MODULE` does, from the folder
that holds it, and where GRIXZARN_SKIP_DIR names a folder, writes each skipped test there with
its reason (self.skipTest, the skip decorators, SkipTest in setUpClass), so that `make test`
can say at its end what did not run and why. A module whose every test was skipped exits
with SKIPPED, which ctest shows as a skip rather than a pass.

Each test has a time limit (TEST_LIMIT seconds, GRIXZARN_E2E_TEST_LIMIT to change it) and the
module one of its own (the --limit given, below ctest's so that the runner, not ctest's kill,
ends it): a test that runs past it fails with where it was. After each test, every terminal
session it started and did not close (a failed test's, most often) is ended at once, its
program, its wrapper and its tmux or screen server; so are all that are left when the module
ends, whatever ends it.

    run_e2e.py [--limit SECONDS] MODULE...   (or MODULE.Class.test_name)"""

import os
import signal
import sys
import time
import unittest

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "e2e"))
import tmux_harness  # noqa: E402 (found on the path just set)

SKIPPED = 77
TEST_LIMIT = float(os.environ.get("GRIXZARN_E2E_TEST_LIMIT") or 120)


class TimeLimit(Exception):
    """A test ran past its time limit."""


def past_the_limit(signum, frame):
    raise TimeLimit(f"the test ran past its time limit of {past_the_limit.seconds:g} s")


past_the_limit.seconds = TEST_LIMIT


class EndedBySignal(KeyboardInterrupt):
    """The runner was told to end (unittest lets only this kind through, to main)."""

    def __init__(self, signum):
        super().__init__(f"ended by signal {signum}")
        self.signum = signum


def ended_by_signal(signum, frame):
    raise EndedBySignal(signum)


class SkipRecordingResult(unittest.TextTestResult):
    module_deadline = None  # time.monotonic() by which the module is to have ended

    def __init__(self, *args, **kwargs):
        super().__init__(*args, **kwargs)
        self.passed = 0
        self.sessions_before = 0

    def startTest(self, test):
        super().startTest(test)
        self.sessions_before = tmux_harness.running_count()
        limit = TEST_LIMIT
        if self.module_deadline is not None:
            limit = min(limit, max(self.module_deadline - time.monotonic(), 1.0))
        past_the_limit.seconds = limit
        # Again each second after, should the test catch the first.
        signal.setitimer(signal.ITIMER_REAL, limit, 1.0)

    def stopTest(self, test):
        signal.setitimer(signal.ITIMER_REAL, 0)
        for session in tmux_harness.end_sessions_since(self.sessions_before):
            self.stream.writeln(f"  ended what {test.id()} left running: {session}")
        super().stopTest(test)
        if self.module_deadline is not None and time.monotonic() > self.module_deadline:
            self.stream.writeln("the module ran past its time limit: the rest does not run")
            self.stop()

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


def main(names, limit=None):
    sys.path.insert(0, os.getcwd())
    signal.signal(signal.SIGALRM, past_the_limit)
    for ending in (signal.SIGTERM, signal.SIGHUP):
        signal.signal(ending, ended_by_signal)
    if limit:
        SkipRecordingResult.module_deadline = time.monotonic() + limit
    runner = unittest.TextTestRunner(verbosity=2, resultclass=SkipRecordingResult)
    try:
        program = unittest.main(module=None, argv=[sys.argv[0], *names], testRunner=runner,
                                exit=False)
    except EndedBySignal as ended:
        for session in tmux_harness.end_sessions_since(0):
            print(f"ended by signal {ended.signum}, and so ended {session}", file=sys.stderr)
        return 128 + ended.signum
    result = program.result
    if not result.wasSuccessful():
        return 1
    if result.skipped and result.passed == 0:
        return SKIPPED
    return 0


if __name__ == "__main__":
    args = sys.argv[1:]
    module_limit = None
    if len(args) >= 2 and args[0] == "--limit":
        module_limit = float(args[1])
        args = args[2:]
    if not args:
        sys.exit("usage: run_e2e.py [--limit SECONDS] MODULE... (run from the module's folder)")
    sys.exit(main(args, module_limit))
