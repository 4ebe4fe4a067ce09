"""Checks that the end-to-end runner ends what a test started: a test that hangs fails at its
time limit, even one that catches the first signal of it; a test that fails and one that
hangs leave no program, tmux server or socket behind; a module past its own limit stops; and
a runner ended by SIGTERM ends what runs. Needs tmux and the built program (GRIXZARN_BIN).

    run_e2e_check.py"""

import os
import shutil
import signal
import subprocess
import sys
import tempfile
import time
import unittest

TOOLS = os.path.dirname(os.path.abspath(__file__))

# Each test writes what it started into the folder MARKS names: the tmux socket, the server's
# process id and the program's.
MODULE = '''
import os
import time
import unittest

from tmux_harness import TmuxRun, wait_until


def started(name):
    run = TmuxRun()
    program = wait_until(lambda: os.path.exists(os.path.join(run.control, "pid")) and run.pid())
    with open(os.path.join(os.environ["MARKS"], name), "w") as f:
        f.write(f"{run.socket} {run.server_pid} {program}")
    return run


class Planted(unittest.TestCase):
    def test_fails(self):
        started("fails")
        self.fail("planted failure")

    def test_hangs(self):
        # What the failed test before started is to be ended by now, not at the module's end.
        fails = os.path.join(os.environ["MARKS"], "fails")
        if os.path.exists(fails):
            with open(fails) as f:
                program = f.read().split()[2]
            try:
                with open(f"/proc/{program}/stat") as f:
                    left = f.read().rsplit(")", 1)[1].split()[0] != "Z"
            except FileNotFoundError:
                left = False
            if left:
                open(os.path.join(os.environ["MARKS"], "fails-still-running"), "w").close()
        started("hangs")
        time.sleep(600)

    def test_hangs_catching_the_first_signal(self):
        try:
            time.sleep(600)
        except Exception:
            time.sleep(600)

    def test_passes(self):
        with TmuxRun() as run:
            run.wait_for_text("Q")
'''


def alive(pid):
    """Whether a process runs (a zombie does not)."""
    try:
        with open(f"/proc/{pid}/stat") as f:
            return f.read().rsplit(")", 1)[1].split()[0] != "Z"
    except FileNotFoundError:
        return False


@unittest.skipUnless(shutil.which("tmux"), "tmux is not installed")
@unittest.skipUnless(os.path.isdir("/proc/self"), "no /proc to see which processes run")
class EndsWhatATestStarted(unittest.TestCase):
    def setUp(self):
        self.folder = tempfile.mkdtemp(prefix="grixzarn-runner-")
        self.addCleanup(shutil.rmtree, self.folder, True)
        self.marks = os.path.join(self.folder, "marks")
        os.mkdir(self.marks)
        with open(os.path.join(self.folder, "test_planted.py"), "w") as f:
            f.write(MODULE)
        self.env = dict(os.environ, MARKS=self.marks, GRIXZARN_E2E_TEST_LIMIT="2")
        self.env.pop("GRIXZARN_SKIP_DIR", None)

    def runner(self, *args):
        return [sys.executable, os.path.join(TOOLS, "run_e2e.py"), *args]

    def started(self, name):
        with open(os.path.join(self.marks, name)) as f:
            socket, server, program = f.read().split()
        return socket, int(server), int(program)

    def assert_ended(self, name):
        socket, server, program = self.started(name)
        deadline = time.monotonic() + 10
        while (alive(server) or alive(program)) and time.monotonic() < deadline:
            time.sleep(0.05)
        self.assertFalse(alive(program), f"the program {name} started still runs")
        self.assertFalse(alive(server), f"the tmux server {name} started still runs")
        self.assertFalse(os.path.exists(socket), f"the socket of {name} is left behind")

    def test_a_failed_or_hung_test_ends_what_it_started_and_the_others_run(self):
        began = time.monotonic()
        try:
            run = subprocess.run(self.runner("test_planted"), cwd=self.folder, env=self.env,
                                 capture_output=True, text=True, timeout=60)
        except subprocess.TimeoutExpired:
            self.fail("the runner did not end the hung tests within a minute")
        out = run.stdout + run.stderr
        self.assertEqual(run.returncode, 1, out)
        for hung in ("test_hangs", "test_hangs_catching_the_first_signal"):
            self.assertIn(f"ERROR: {hung} (", out)
        self.assertIn("TimeLimit: the test ran past its time limit of 2 s", out)
        self.assertIn("test_passes (test_planted.Planted.test_passes) ... ok", out)
        self.assertIn("ended what test_planted.Planted.test_fails left running: tmux", out)
        self.assertLess(time.monotonic() - began, 60, "the limits did not end the hangs")
        self.assertFalse(os.path.exists(os.path.join(self.marks, "fails-still-running")),
                         "the failed test's program still ran when the next test began")
        self.assert_ended("fails")
        self.assert_ended("hangs")

    def test_a_module_past_its_limit_runs_no_further_test(self):
        run = subprocess.run(self.runner("--limit", "1", "test_planted.Planted.test_hangs",
                                         "test_planted.Planted.test_passes"),
                             cwd=self.folder, env=self.env, capture_output=True, text=True,
                             timeout=120)
        out = run.stdout + run.stderr
        self.assertIn("the module ran past its time limit", out)
        self.assertNotIn("test_passes", out)
        self.assert_ended("hangs")

    def test_a_runner_ended_by_sigterm_ends_what_runs(self):
        env = dict(self.env, GRIXZARN_E2E_TEST_LIMIT="600")
        runner = subprocess.Popen(self.runner("test_planted.Planted.test_hangs"),
                                  cwd=self.folder, env=env, stdout=subprocess.DEVNULL,
                                  stderr=subprocess.DEVNULL)
        self.addCleanup(lambda: runner.poll() is None and (runner.kill(), runner.wait()))
        deadline = time.monotonic() + 30
        while not os.path.exists(os.path.join(self.marks, "hangs")):
            self.assertLess(time.monotonic(), deadline, "the planted test never started")
            time.sleep(0.05)
        runner.send_signal(signal.SIGTERM)
        self.assertEqual(runner.wait(timeout=30), 128 + signal.SIGTERM)
        self.assert_ended("hangs")


if __name__ == "__main__":
    unittest.main(verbosity=2)
