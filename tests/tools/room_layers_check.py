"""Checks the layering check itself on a small tree of its own: a system header a room may not
include fails with its file and line, the headers a room may have pass, and every room of the
layers has its line in the table of system headers.

    room_layers_check.py"""

import os
import shutil
import subprocess
import sys
import tempfile
import unittest

TOOLS = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, TOOLS)
import room_layers  # noqa: E402 (found on the path just set)


class SystemHeaders(unittest.TestCase):
    def setUp(self):
        self.src = tempfile.mkdtemp(prefix="grixzarn-rooms-")
        self.addCleanup(shutil.rmtree, self.src, True)

    def write(self, path, text):
        full = os.path.join(self.src, path)
        os.makedirs(os.path.dirname(full), exist_ok=True)
        with open(full, "w") as f:
            f.write(text)

    def check(self):
        run = subprocess.run([sys.executable, os.path.join(TOOLS, "room_layers.py"), self.src],
                             capture_output=True, text=True)
        return run.returncode, run.stdout

    def test_a_header_a_room_may_not_include_fails_with_its_file_and_line(self):
        cases = [
            ("console/keys/key_decoder.cpp", "unistd.h"),   # POSIX in a pure room
            ("console/presenter/painter.h", "stdio.h"),     # the C name, not <cstdio>
            ("app/program_flow.cpp", "windows.h"),
            ("console/terminal/terminal.cpp", "windows.h"),  # the other platform's
            ("console/terminal/windows/console.cpp", "termios.h"),
            ("console/files/posix/lock.cpp", "conio.h"),
        ]
        for path, header in cases:
            with self.subTest(path=path, header=header):
                self.write(path, f"// a file\n#include <string>\n  #  include <{header}>\n")
                status, out = self.check()
                os.remove(os.path.join(self.src, path))
                self.assertEqual(status, 1, out)
                self.assertIn(f"{path}:3: #  include <{header}>", out)
                self.assertIn(f"may not include <{header}>", out)

    def test_the_headers_a_room_may_have_pass(self):
        self.write("console/keys/key_decoder.cpp", "#include <string_view>\n#include <map>\n")
        self.write("console/terminal/terminal.cpp", "#include <termios.h>\n#include <vector>\n")
        self.write("console/terminal/posix/poll.cpp", "#include <poll.h>\n")
        self.write("console/terminal/windows/console.cpp", "#include <windows.h>\n")
        self.write("console/files/windows/lock.cpp", "#include <io.h>\n")
        self.write("console/files/posix/lock.cpp", "#include <sys/file.h>\n")
        self.write("main.cpp", '#include <unistd.h>\n#include "app/program_flow.h"\n')
        self.write("app/program_flow.h", "#include <span>\n")
        status, out = self.check()
        self.assertEqual(status, 0, out)

    def test_a_room_without_its_system_headers_fails(self):
        self.write("console/sound/beep.cpp", "#include <string>\n")
        faults = room_layers.system_header_faults(room_layers.system_includes_of(self.src))
        self.assertEqual(faults, ["console/sound: a room without its system headers; give it "
                                  "its kinds in SYSTEM_HEADERS"])

    def test_every_room_of_the_layers_has_its_system_headers(self):
        missing = sorted(set(room_layers.ROOMS) - set(room_layers.SYSTEM_HEADERS))
        self.assertEqual(missing, [], "rooms with no line in SYSTEM_HEADERS")
        for room, kinds in room_layers.SYSTEM_HEADERS.items():
            self.assertIn("standard", kinds, room)
            self.assertLessEqual(set(kinds), set(room_layers.HEADERS), room)


if __name__ == "__main__":
    unittest.main(verbosity=2)
