#!/usr/bin/env python3
"""A slow line between a terminal and a program: runs the program on a pty of its own and
passes what it writes on to this process's terminal at a fixed rate (240 bytes a second is
2400 baud), and what is typed straight back. The program sees an ordinary pty: its speed
setting reads 38400 and nothing tells it how far its bytes have got, as on a real link.

--log records every piece passed on to the terminal with the time it went (the system's
monotonic clock, which the caller shares): records of a float64 time, a uint32 length and
the bytes. --no-answers drops the terminal's answers to position requests (CSI r ; c R) on
their way back, as a terminal that never answers would. --hold-answers DIR holds them back
instead, as a line that brings them after keys typed later: DIR/held appears once one is
held. They are passed on once DIR/release exists and the program has read all it was sent,
or once DIR/release-after-key exists and the program has read a key typed after the answer
came; then DIR/released appears, and later answers pass as they come.

Usage: pacing_relay.py [--rate BYTES_PER_SECOND] [--log FILE]
                       [--no-answers | --hold-answers DIR] -- COMMAND...
"""

import argparse
import fcntl
import os
import pty
import re
import select
import struct
import sys
import termios
import time
import tty

TICK = 0.005  # seconds between the pieces passed on
ANSWER = re.compile(rb"\x1b\[[0-9]+;[0-9]+R")
# The start of an answer that a read may have cut: held back until the rest comes.
ANSWER_START = re.compile(rb"\x1b(\[[0-9]*(;[0-9]*)?)?$")
HELD_ANSWER_LIMIT = 0.05  # seconds an unfinished answer may wait for its rest
# A key passed on counts as read once the program's input was seen holding it and then empty,
# or has been empty this long (the program took it before it could be seen).
KEY_READ_AFTER = 0.3


def record(log, data):
    if log is not None:
        log.write(struct.pack("<dI", time.monotonic(), len(data)) + data)
        log.flush()


def read_log(path):
    """The records of a --log file: (time, bytes) pairs."""
    with open(path, "rb") as f:
        raw = f.read()
    records, at = [], 0
    while at + 12 <= len(raw):
        when, size = struct.unpack_from("<dI", raw, at)
        records.append((when, raw[at + 12:at + 12 + size]))
        at += 12 + size
    return records


def start_child(command):
    """The command on a new pty, as the leader of a session of its own, at the terminal's
    size. Gives (pid, master, slave): the slave kept open here tells how much of its input
    the program has not read yet."""
    master, slave = pty.openpty()
    if os.isatty(0):
        fcntl.ioctl(slave, termios.TIOCSWINSZ, fcntl.ioctl(0, termios.TIOCGWINSZ, b"\0" * 8))
    pid = os.fork()
    if pid == 0:
        os.close(master)
        os.setsid()
        fcntl.ioctl(slave, termios.TIOCSCTTY, 0)
        for fd in (0, 1, 2):
            os.dup2(slave, fd)
        if slave > 2:
            os.close(slave)
        os.execvp(command[0], command)
    return pid, master, slave


def unread_input(slave):
    return struct.unpack("i", fcntl.ioctl(slave, termios.FIONREAD, b"\0" * 4))[0]


class PassAll:
    """What is typed goes to the program as it comes."""

    def take(self, typed):
        return typed

    def due(self, slave):
        """Bytes held back that may go now, or None."""
        return None

    def released(self):
        """What due gave has gone to the program."""


class HeldAnswers(PassAll):
    """The answers held back for --hold-answers, and when they may go."""

    def __init__(self, folder):
        self.folder = folder
        self.held = b""
        self.key_at = None  # when a key came after the answer held
        self.key_seen_unread = False
        self.done = False
        self.cut = AnswerFilter()  # keeps back the start of an answer that a read cut off

    def take(self, typed):
        """What of the typed bytes passes now."""
        data = self.cut.pending + typed
        if self.done:
            self.cut.pending = b""
            return data
        answers = ANSWER.findall(data)
        if answers:
            self.held += b"".join(answers)
            open(os.path.join(self.folder, "held"), "w").close()
        self.cut.pending = b""
        keys = self.cut.take(ANSWER.sub(b"", data))
        if self.held and keys and self.key_at is None:
            self.key_at = time.monotonic()
        return keys

    def due(self, slave):
        """The held answers once they may go (b"" when none were held), else None."""
        if self.done:
            return None
        unread = unread_input(slave)
        self.key_seen_unread = self.key_seen_unread or (self.key_at is not None and unread > 0)
        if unread > 0:
            return None
        key_read = self.key_at is not None and (
            self.key_seen_unread or time.monotonic() - self.key_at >= KEY_READ_AFTER)
        if not (os.path.exists(os.path.join(self.folder, "release")) or
                (key_read and os.path.exists(os.path.join(self.folder, "release-after-key")))):
            return None
        self.done = True
        return self.held

    def released(self):
        open(os.path.join(self.folder, "released"), "w").close()


def drain(master):
    """What the program wrote and the relay has not read yet."""
    data = b""
    while select.select([master], [], [], 0)[0]:
        try:
            piece = os.read(master, 65536)
        except OSError:
            break
        if not piece:
            break
        data += piece
    return data


class AnswerFilter(PassAll):
    """Drops the answers to position requests from what is typed (--no-answers); the start
    of one that a read cut off waits a little for its rest."""

    def __init__(self):
        self.pending = b""
        self.since = None

    def take(self, typed):
        data = ANSWER.sub(b"", self.pending + typed)
        self.pending = b""
        cut = ANSWER_START.search(data)
        now = time.monotonic()
        if cut and (self.since is None or now - self.since < HELD_ANSWER_LIMIT):
            self.since = self.since or now
            data, self.pending = data[:cut.start()], data[cut.start():]
        else:
            self.since = None
        return data


def relay(command, rate, log, answers):
    """Runs the command behind the line until it ends and its output is through; `answers`
    filters what is typed. Gives the command's exit code."""
    pid, master, slave = start_child(command)
    saved = termios.tcgetattr(0) if os.isatty(0) else None
    if saved is not None:
        tty.setraw(0)
    outgoing = b""
    started = time.monotonic()
    sent = 0
    status = None
    try:
        while status is None or outgoing:
            allowance = int((time.monotonic() - started) * rate) - sent
            if outgoing and allowance > 0:
                piece, outgoing = outgoing[:allowance], outgoing[allowance:]
                os.write(1, piece)
                record(log, piece)
                sent += len(piece)
            elif not outgoing:
                # An idle line: the next byte goes at once, not in a burst of saved credit.
                started = time.monotonic() - sent / rate
            ready, _, _ = select.select([0, master] if status is None else [0], [], [], TICK)
            if status is None and master in ready:
                outgoing += drain(master)
            typed = b""
            if 0 in ready:
                typed = os.read(0, 65536)
                if not typed:
                    break  # the terminal is gone
            if status is None:
                forward = answers.take(typed)
                if forward:
                    os.write(master, forward)
                late = answers.due(slave)
                if late is not None:
                    os.write(master, late)
                    answers.released()
                done, code = os.waitpid(pid, os.WNOHANG)
                if done == pid:
                    status = code
                    outgoing += drain(master)  # what it wrote last
    finally:
        if saved is not None:
            termios.tcsetattr(0, termios.TCSADRAIN, saved)
    return os.waitstatus_to_exitcode(status) if status is not None else 1


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--rate", type=float, default=240.0, help="bytes a second out")
    parser.add_argument("--log", help="where to record what was passed on, and when")
    answers = parser.add_mutually_exclusive_group()
    answers.add_argument("--no-answers", action="store_true",
                         help="drop the answers to position requests")
    answers.add_argument("--hold-answers", metavar="DIR",
                         help="hold the answers back until DIR/release exists")
    parser.add_argument("command", nargs="+")
    args = parser.parse_args()
    log = open(args.log, "wb") if args.log else None
    try:
        if args.hold_answers:
            answers = HeldAnswers(args.hold_answers)
        else:
            answers = AnswerFilter() if args.no_answers else PassAll()
        return relay(args.command, args.rate, log, answers)
    finally:
        if log is not None:
            log.close()


if __name__ == "__main__":
    sys.exit(main())
