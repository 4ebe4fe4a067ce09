"""The answers to the position requests of the flow control never reach the shell: at the
end by Q or !, at a stop from outside and at a failure, each while the answers to the
requests around the large first frame are still on their way.

The program runs as the job of a small job-control shell (job_shell.py), behind a relay
(tests/support/pacing_relay.py) that holds the terminal's answers back: as on a slow line, they come
after the keys typed meanwhile (here once the program has read the key that ends it), or
after a stop signal was sent. Whenever the job stops or ends, the shell reads what waits in
the terminal's input; an answer found there is one the program left for the shell.
"""

import os
import re
import signal
import subprocess
import sys
import unittest

from tmux_harness import BIN, TmuxRun, temp_folder, tmux_available, wait_until
from sample_records import sample_record  # on the path tmux_harness sets

HERE = os.path.dirname(os.path.abspath(__file__))
RELAY = os.path.join(HERE, "..", "support", "pacing_relay.py")
JOB_SHELL = os.path.join(HERE, "job_shell.py")
ANSWER = re.compile(rb"\x1b\[[0-9]+;[0-9]+R")
RECORD = sample_record("saved", SkillLevel=2)
RATE = "960"  # bytes a second: 9600 baud


@unittest.skipUnless(tmux_available(), "tmux is not installed")
class PositionAnswers(unittest.TestCase):
    def start(self, files=None, workdir=None):
        self.gate = temp_folder("grixzarn-gate-")
        self.findings = os.path.join(self.gate, "findings")
        command = [sys.executable, RELAY, "--rate", RATE, "--hold-answers", self.gate, "--",
                   sys.executable, JOB_SHELL, "--gate", self.gate, self.findings,
                   os.path.abspath(BIN)]
        run = TmuxRun(workdir=workdir, pane_command=command, files=files)
        # The session has asked, and the terminal's answer is held.
        try:
            wait_until(lambda: os.path.exists(os.path.join(self.gate, "held")), 30,
                       "the answer to a position request")
        except AssertionError as error:
            try:
                screen = "\n".join(run.rows())
            except subprocess.CalledProcessError:
                screen = "(none: the pane is gone, its command ended)"
            run.close()
            raise AssertionError(f"{error}; the job shell found {self.finding_lines()!r}; "
                                 f"the screen:\n{screen}") from None
        return run

    def release(self, after_key=False):
        """The held answer goes to the program once it has read all it was sent, or, with
        `after_key`, a key typed from now on."""
        open(os.path.join(self.gate, "release-after-key" if after_key else "release"),
             "w").close()

    def finding_lines(self):
        if not os.path.exists(self.findings):
            return []
        with open(self.findings) as f:
            return f.read().split("\n")[:-1]

    def ended(self):
        """The findings once the job has ended: (pid, [(event, bytes left)...])."""
        lines = self.finding_lines()
        if not lines or not lines[-1].startswith("exit "):
            return None
        findings = []
        for line in lines[1:]:
            event, left = line.rsplit(" ", 1)
            findings.append((event, b"" if left == "-" else bytes.fromhex(left)))
        return findings

    def assert_no_answer_left(self, findings, events):
        self.assertEqual([event for event, _ in findings], events)
        for event, left in findings:
            self.assertIsNone(ANSWER.search(left),
                              f"at '{event}' an answer was left for the shell: {left!r}")

    def test_no_answer_is_left_at_the_end(self):
        for key, code in (("q", 0), ("!", 0)):
            with self.subTest(key=key):
                with self.start({"GRIXZARN.DAT": RECORD}) as run:
                    self.release(after_key=True)
                    run.send_text(key)
                    findings = wait_until(self.ended, 30, "the program to end")
                    self.assert_no_answer_left(findings, [f"exit {code}"])

    def test_no_answer_is_left_at_a_stop(self):
        with self.start({"GRIXZARN.DAT": RECORD}) as run:
            job = int(wait_until(lambda: self.finding_lines(), 30, "the job")[0].split()[1])
            self.release()
            os.kill(job, signal.SIGTSTP)
            wait_until(lambda: len(self.finding_lines()) >= 2, 30, "the job to stop")
            # Continued by the shell: the whole screen again, then the end.
            run.wait_for_text("(!) Abort!")
            run.send_text("!")
            findings = wait_until(self.ended, 30, "the program to end")
            self.assert_no_answer_left(findings, ["stop", "exit 0"])

    def test_no_answer_is_left_at_a_failure(self):
        workdir = temp_folder()
        os.mkdir(os.path.join(workdir, "GRIXZARN.DAT"))  # refused at once: the report first
        with self.start(workdir=workdir) as run:
            self.release(after_key=True)

            def ended_after_a_key():
                # The exit pause drops the keys of its first moments: pressed again and again.
                findings = self.ended()
                if findings is None:
                    run.send_text(" ")
                return findings

            findings = wait_until(ended_after_a_key, 30, "the exit pause to take a key",
                                  interval=0.2)
            self.assert_no_answer_left(findings, ["exit 255"])


if __name__ == "__main__":
    unittest.main()
