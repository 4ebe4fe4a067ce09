#!/usr/bin/env python3
"""A job-control shell of the least kind, for the tests: runs one command as a foreground
job of its terminal and, each time the job stops and when it ends, takes the terminal back
and reads what is waiting in its input, as the next command of a shell would, before
continuing the job in the foreground again.

What was waiting is found by asking the terminal for its device attributes (CSI c): the
terminal answers in order, after everything it had to send before, so every byte that comes
before that answer was left in the input by the job. The findings are lines of the file
named first: "job <pid>" once the job runs, then "stop <hex>" or "exit <code> <hex>", the
bytes in hex ("-" for none).

With a gate folder (--gate), each reading waits for <gate>/released first: the moment the
relay in front of the terminal has passed on the answers it held back.

Usage: job_shell.py [--gate DIR] FINDINGS COMMAND...
"""

import argparse
import os
import re
import select
import signal
import sys
import termios
import time
import tty

ATTRIBUTES_REQUEST = b"\x1b[c"
ATTRIBUTES_ANSWER = re.compile(rb"\x1b\[\?[0-9;]*c")
DEADLINE = 30.0  # seconds for the terminal's answer, or for the gate


def wait_for_gate(gate):
    deadline = time.monotonic() + DEADLINE
    while gate and not os.path.exists(os.path.join(gate, "released")):
        if time.monotonic() > deadline:
            return
        time.sleep(0.01)


def waiting_input(gate):
    """The bytes waiting in the terminal's input, up to the answer to a new request."""
    wait_for_gate(gate)
    saved = termios.tcgetattr(0)
    try:
        tty.setraw(0, termios.TCSANOW)  # TCSAFLUSH, the default, would drop what waits
        os.write(1, ATTRIBUTES_REQUEST)
        received = b""
        deadline = time.monotonic() + DEADLINE
        while not ATTRIBUTES_ANSWER.search(received):
            left = deadline - time.monotonic()
            if left <= 0:
                return received + b"<no answer>"
            if select.select([0], [], [], left)[0]:
                received += os.read(0, 4096)
        return received[:ATTRIBUTES_ANSWER.search(received).start()]
    finally:
        termios.tcsetattr(0, termios.TCSANOW, saved)


def take_terminal():
    os.tcsetpgrp(0, os.getpgrp())


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--gate")
    parser.add_argument("findings")
    parser.add_argument("command", nargs="+")
    args = parser.parse_args()
    # A shell's own: taking the terminal back from the background would stop it otherwise.
    for stop in (signal.SIGTTOU, signal.SIGTTIN, signal.SIGTSTP):
        signal.signal(stop, signal.SIG_IGN)

    job = os.fork()
    if job == 0:
        os.setpgid(0, 0)
        os.tcsetpgrp(0, os.getpgrp())
        for stop in (signal.SIGTTOU, signal.SIGTTIN, signal.SIGTSTP):
            signal.signal(stop, signal.SIG_DFL)
        os.execvp(args.command[0], args.command)
    # Both sides put the job in its group and at the front, as shells do, so that neither
    # order of the two processes leaves it behind; the child may have done so and exec'd
    # already, which refuses the parent's setpgid (EACCES).
    try:
        os.setpgid(job, job)
    except PermissionError:
        pass
    os.tcsetpgrp(0, job)

    def note(line):
        with open(args.findings, "a") as f:
            f.write(line + "\n")

    note(f"job {job}")

    while True:
        _, status = os.waitpid(job, os.WUNTRACED)
        take_terminal()
        left = waiting_input(args.gate)
        shown = left.hex() or "-"
        if os.WIFSTOPPED(status):
            note(f"stop {shown}")
            os.tcsetpgrp(0, job)
            os.killpg(job, signal.SIGCONT)
            continue
        note(f"exit {os.waitstatus_to_exitcode(status)} {shown}")
        return 0


if __name__ == "__main__":
    sys.exit(main())
