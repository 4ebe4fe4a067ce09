"""The program on a pty whose terminal this object plays, answering by a policy the test sets:
its position requests (CSI 6 n) after a delay, a given number of times, or never; its
question for the cursor style (DECRQSS for DECSCUSR) with given bytes or not at all. Keys
are sent at set times by the same thread that reads, so a split of 60 ms is one. Everything
the program writes is recorded with the time it came (time.monotonic), and so is its end.

Keys typed before the program starts (`typed_ahead`) go in before it is even forked, so they
wait in the pty's input as translated by its cooked settings (ICRNL turns CR into LF), as
keys typed into a terminal while a slow command starts do.
"""

import fcntl
import os
import pty
import select
import signal
import struct
import termios
import threading
import time

POSITION_REQUEST = b"\x1b[6n"
STYLE_QUESTION = b"\x1bP$q q\x1b\\"
ANSWER = b"\x1b[24;1R"


def _raw(mode):
    mode = list(mode)
    mode[3] &= ~(termios.ICANON | termios.ECHO)
    mode[6] = list(mode[6])
    mode[6][termios.VMIN] = 0
    mode[6][termios.VTIME] = 0
    return mode


class AnsweringPty:
    def __init__(self, program, workdir, term="xterm-256color", size=(80, 25),
                 answer_delay=0.0, answers=None, style_answer=None, typed_ahead=b"",
                 baud=None, answer_split=None):
        """`answer_delay`: seconds from a request to its answer, None for a terminal that
        never answers; `answers`: how many requests are answered before it falls silent
        (None: all). `style_answer`: the bytes sent back for the style question, if any.
        `baud`: the pty's output speed, where it is to be set. `answer_split`: seconds
        between the two halves of each position answer, where the line splits them."""
        self.answer_split = answer_split
        self._answers_free_at = 0.0
        self.answer_delay = answer_delay
        self.answers_left = answers
        self.style_answer = style_answer
        self.output = b""
        self.pieces = []  # (time, bytes) as the program wrote them
        self.requests = []  # times of the position requests seen
        self.answered = []  # times the answers went
        self.exit_status = None
        self.ended_at = None
        self._due = []  # (time, order, bytes) to send
        self._count = 0
        self._lock = threading.Lock()
        self._seen = b""  # the tail of the output, for a request split across reads
        self.master, slave = pty.openpty()
        fcntl.ioctl(slave, termios.TIOCSWINSZ, struct.pack("HHHH", size[1], size[0], 0, 0))
        if baud is not None:
            mode = termios.tcgetattr(slave)
            speed = getattr(termios, f"B{baud}")
            mode[4] = mode[5] = speed
            termios.tcsetattr(slave, termios.TCSANOW, mode)
        if typed_ahead:
            os.write(self.master, typed_ahead)
        env = dict(os.environ, TERM=term, LC_ALL="C.UTF-8")
        self.pid = os.fork()
        if self.pid == 0:
            try:
                os.close(self.master)
                os.setsid()
                fcntl.ioctl(slave, termios.TIOCSCTTY, 0)
                for fd in (0, 1, 2):
                    os.dup2(slave, fd)
                os.chdir(workdir)
                os.execve(program, [program], env)
            finally:
                os._exit(127)
        self._slave = slave  # kept open: it tells how much of its input the program has read
        self.started = time.monotonic()
        self._closed = False
        self._thread = threading.Thread(target=self._run, daemon=True)
        self._thread.start()

    # What the test does.

    def send(self, data, after=0.0):
        """Sends `data` as typed, `after` seconds from now."""
        with self._lock:
            self._queue((time.monotonic() + after, data))

    def send_split(self, parts, gap):
        """Sends the parts one after the other, `gap` seconds apart."""
        now = time.monotonic()
        with self._lock:
            for i, part in enumerate(parts):
                self._queue((now + i * gap, part))

    def input_read(self):
        """True once the program has read everything sent to it."""
        return self.unread() == 0

    def all_sent(self):
        """True once everything due to be sent has gone."""
        with self._lock:
            return not self._due

    def unread(self):
        """The bytes sent that the program has not read (after its end: left for the shell)."""
        return struct.unpack("i", fcntl.ioctl(self._slave, termios.FIONREAD, b"\0" * 4))[0]

    def left_for_shell(self):
        """After the program's end, once all due has been sent: what it left unread, as the
        shell would read it."""
        termios.tcsetattr(self._slave, termios.TCSANOW, _raw(termios.tcgetattr(self._slave)))
        os.set_blocking(self._slave, False)
        left = b""
        try:
            while True:
                piece = os.read(self._slave, 4096)
                if not piece:
                    break
                left += piece
        except BlockingIOError:
            pass
        return left

    def hang_up(self):
        """The terminal goes away: its side of the pty is closed."""
        with self._lock:
            if not self._closed:
                self._closed = True
                os.close(self.master)

    def wait_for_output(self, text, timeout=10.0, start=0):
        """The time the output first held `text` from byte `start` on; fails after timeout."""
        deadline = time.monotonic() + timeout
        while time.monotonic() < deadline:
            with self._lock:
                at = self.output.find(text, start)
                if at >= 0:
                    total = 0
                    for when, piece in self.pieces:
                        total += len(piece)
                        if total >= at + len(text):
                            return when
            if self.exit_status is not None and self.output.find(text, start) < 0:
                break
            time.sleep(0.005)
        raise AssertionError(f"{text!r} never came; the output ended {self.output[-200:]!r}")

    def wait_for_exit(self, timeout=10.0):
        """The exit code (128 + n for a signal n), once the program has ended."""
        deadline = time.monotonic() + timeout
        while self.exit_status is None and time.monotonic() < deadline:
            time.sleep(0.005)
        if self.exit_status is None:
            raise AssertionError(f"the program did not end within {timeout} s; "
                                 f"its output ended {self.output[-200:]!r}")
        return self.exit_status

    def close(self):
        if self.exit_status is None:
            try:
                os.kill(self.pid, signal.SIGKILL)
            except ProcessLookupError:
                pass
            self.wait_for_exit(10)
        self.hang_up()
        self._thread.join(5)
        if self._slave is not None:
            os.close(self._slave)
            self._slave = None

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        self.close()

    # The terminal's side.

    def _queue(self, item):
        """Bytes due at a time; those due at one time go in the order they were queued."""
        when, data = item
        self._count += 1
        self._due.append((when, self._count, data))

    def _answer(self, data):
        now = time.monotonic()
        seen = self._seen + data
        for _ in range(seen.count(POSITION_REQUEST)):
            self.requests.append(now)
            if self.answer_delay is None or self.answers_left == 0:
                continue
            if self.answers_left is not None:
                self.answers_left -= 1
            # Answers come in order, each whole before the next begins.
            at = max(now + self.answer_delay, self._answers_free_at)
            self._answers_free_at = at + (self.answer_split or 0)
            if self.answer_split is None:
                self._queue((at, ANSWER))
            else:
                self._queue((at, ANSWER[:5]))
                self._queue((at + self.answer_split, ANSWER[5:]))
        if self.style_answer is not None and STYLE_QUESTION in seen:
            self._queue((now, self.style_answer))
        # Keep what could be the start of a request or question cut by the read.
        self._seen = b""
        for whole in (POSITION_REQUEST, STYLE_QUESTION):
            for cut in range(len(whole) - 1, 0, -1):
                if seen.endswith(whole[:cut]):
                    self._seen = max(self._seen, whole[:cut], key=len)
                    break

    def _run(self):
        while True:
            with self._lock:
                closed = self._closed
            if closed:
                # Hung up: only the program's end is still to come.
                if self.exit_status is not None:
                    break
                self._reap()
                time.sleep(0.002)
                continue
            with self._lock:
                now = time.monotonic()
                due = sorted(self._due)
                ready = [data for when, _, data in due if when <= now]
                self._due = [item for item in due if item[0] > now]
                for data in ready:
                    if data.endswith(ANSWER[-2:]):
                        self.answered.append(now)
                    try:
                        os.write(self.master, data)
                    except OSError:
                        pass
            try:
                readable = select.select([self.master], [], [], 0.002)[0]
            except (OSError, ValueError):
                readable = []
            if readable:
                try:
                    data = os.read(self.master, 65536)
                except OSError:
                    data = b""
                if data:
                    with self._lock:
                        self.output += data
                        self.pieces.append((time.monotonic(), data))
                        self._answer(data)
            if self.exit_status is None:
                self._reap()
            elif not readable:
                time.sleep(0.002)

    def _reap(self):
        done, status = os.waitpid(self.pid, os.WNOHANG)
        if done == self.pid:
            self.ended_at = time.monotonic()
            code = os.waitstatus_to_exitcode(status)
            self.exit_status = code if code >= 0 else 128 - code
