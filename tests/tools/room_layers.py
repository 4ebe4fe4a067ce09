"""Fails when a folder of src/ includes a header of a folder it may not lean on.

Each folder of src/ is a room; a quoted #include from a file in one room of a header in another
is an edge between the two. The rooms form layers: ROOMS below is the one place that says which
rooms each room may include (the README's design section cites it). An include that the table
does not allow fails, and so does a room the table does not know, so a new folder is given its
place on purpose. The table itself must have no circle.

System headers (an #include <...>) are held to a second table, SYSTEM_HEADERS: the kinds of
header each room may include. Pure rooms get the C++ standard library alone, so that no
platform call creeps into code that every platform's build shares; the rooms at the terminal
and the files get their platform's headers too. A header of no kind the room may have fails
with its file and line, and so does a room without a line in that table.

Usage: room_layers.py [SRC_FOLDER]   (default: the src/ beside tests/)
Prints every include against the tables with its file and line, and what that room may
include; exits 1 when there is one, 0 otherwise.
"""

import os
import re
import sys

# Each room, lowest first, with the rooms it may include (besides its own).
ROOMS = {
    "console": [],                           # screen model, keys, traits, RunError
    "console/files": ["console"],            # file services over the FileSystem seam
    "console/line_input": ["console"],       # the line editor and the two parsers
    "console/keys": ["console"],             # key decoder, key tables, type-ahead, terminfo
    "console/presenter": ["console"],        # frames to terminal bytes, pure
    "console/terminal": ["console", "console/keys", "console/presenter"],  # at the terminal
    "console/failure": ["console", "console/files"],       # the report and the exit steps
    "settings": ["console", "console/files"],              # the record and its store
    "launch": ["console", "console/files", "settings"],    # the launch file
    "app": ["console", "console/files", "console/line_input", "settings", "launch"],
    # Each platform's own code, below main only: what no shared room may know of.
    "console/files/posix": ["console", "console/files"],
    "console/files/windows": ["console", "console/files"],
    "console/terminal/posix": ["console", "console/keys", "console/presenter",
                               "console/terminal"],
    "console/terminal/windows": ["console", "console/keys", "console/presenter",
                                 "console/terminal"],
    ".": ["app", "console", "console/failure", "console/files", "console/terminal",
          "console/files/posix", "console/files/windows", "console/terminal/posix",
          "console/terminal/windows"],  # main: the platform's choice
}

# The headers of each kind. The C++ standard library's own (C++20), the C ones by their <c...>
# names only; then each platform's.
HEADERS = {
    "standard": {
        "algorithm", "any", "array", "atomic", "barrier", "bit", "bitset", "cassert", "cctype",
        "cerrno", "cfenv", "cfloat", "charconv", "chrono", "cinttypes", "climits", "clocale",
        "cmath", "codecvt", "compare", "complex", "concepts", "condition_variable", "coroutine",
        "csetjmp", "csignal", "cstdarg", "cstddef", "cstdint", "cstdio", "cstdlib", "cstring",
        "ctime", "cuchar", "cwchar", "cwctype", "deque", "exception", "execution", "filesystem",
        "format", "forward_list", "fstream", "functional", "future", "initializer_list",
        "iomanip", "ios", "iosfwd", "iostream", "istream", "iterator", "latch", "limits", "list",
        "locale", "map", "memory", "memory_resource", "mutex", "new", "numbers", "numeric",
        "optional", "ostream", "queue", "random", "ranges", "ratio", "regex", "scoped_allocator",
        "semaphore", "set", "shared_mutex", "source_location", "span", "sstream", "stack",
        "stdexcept", "stop_token", "streambuf", "string", "string_view", "syncstream",
        "system_error", "thread", "tuple", "type_traits", "typeindex", "typeinfo",
        "unordered_map", "unordered_set", "utility", "valarray", "variant", "vector", "version",
    },
    "posix": {
        "dirent.h", "errno.h", "fcntl.h", "langinfo.h", "poll.h", "pthread.h", "signal.h",
        "stdlib.h",
        "termios.h", "time.h", "unistd.h", "sys/file.h", "sys/ioctl.h", "sys/mman.h",
        "sys/random.h", "sys/resource.h", "sys/select.h", "sys/stat.h", "sys/statvfs.h",
        "sys/time.h", "sys/types.h", "sys/wait.h", "sys/xattr.h",
    },
    "windows": {
        "windows.h", "bcrypt.h", "winbase.h", "wincon.h", "winerror.h", "winioctl.h", "consoleapi.h",
        "fileapi.h", "handleapi.h", "processenv.h", "synchapi.h", "aclapi.h", "sddl.h",
        "shlwapi.h", "io.h", "conio.h", "direct.h", "fcntl.h", "process.h", "share.h",
        "sys/stat.h", "sys/types.h",
    },
}

KIND_NAMES = {"standard": "the C++ standard library's", "posix": "POSIX",
              "windows": "Windows"}

# Each room with the kinds of system header it may include. Rooms named here before they exist
# (the platform rooms below the terminal and the files) are ready for their first file.
SYSTEM_HEADERS = {
    "console": ["standard"],
    "console/files": ["standard", "posix"],
    "console/files/posix": ["standard", "posix"],
    "console/files/windows": ["standard", "windows"],
    "console/line_input": ["standard"],
    "console/keys": ["standard"],
    "console/presenter": ["standard"],
    "console/terminal": ["standard", "posix"],
    "console/terminal/posix": ["standard", "posix"],
    "console/terminal/windows": ["standard", "windows"],
    "console/failure": ["standard"],
    "settings": ["standard"],
    "launch": ["standard"],
    "app": ["standard"],
    ".": ["standard", "posix"],  # main: the standard descriptors, before the console exists
}

INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"]+)"')
SYSTEM_INCLUDE = re.compile(r"^\s*#\s*include\s*<([^>]+)>")
SOURCE_ENDINGS = (".h", ".hpp", ".cpp", ".cc")


def room_of(path):
    room = os.path.dirname(path)
    return room if room else "."


def source_files(src):
    """(path, path from src) of every source file under src, in a stable order."""
    for folder, subfolders, names in os.walk(src):
        subfolders.sort()
        for name in sorted(names):
            if name.endswith(SOURCE_ENDINGS):
                path = os.path.join(folder, name)
                yield path, os.path.relpath(path, src)


def system_includes_of(src):
    """{room: [(header, 'file:line: #include <...>'), ...]} for every system include."""
    found = {}
    for path, relative in source_files(src):
        with open(path, encoding="utf-8", errors="replace") as source:
            for number, line in enumerate(source, 1):
                match = SYSTEM_INCLUDE.match(line)
                if match:
                    found.setdefault(room_of(relative), []).append(
                        (match.group(1).strip(), f"{relative}:{number}: {line.strip()}"))
    return found


def system_header_faults(includes, allowed=SYSTEM_HEADERS, headers=HEADERS):
    """Lines that name each system include a room may not have, in a stable order."""
    found = []
    for room, places in sorted(includes.items()):
        if room not in allowed:
            found.append(f"{room}: a room without its system headers; give it its kinds in "
                         "SYSTEM_HEADERS")
            continue
        kinds = allowed[room]
        for header, where in places:
            if not any(header in headers[kind] for kind in kinds):
                allowed_kinds = " and ".join(KIND_NAMES.get(kind, kind) for kind in kinds)
                found.append(f"{where}\n  {room} may not include <{header}> (it may include "
                             f"only {allowed_kinds} headers)")
    return found


def edges_of(src):
    """{(from_room, to_room): ['file:line: #include ...', ...]} for includes across rooms."""
    edges = {}
    for folder, _, names in os.walk(src):
        for name in sorted(names):
            if not name.endswith(SOURCE_ENDINGS):
                continue
            path = os.path.join(folder, name)
            relative = os.path.relpath(path, src)
            with open(path, encoding="utf-8", errors="replace") as source:
                for number, line in enumerate(source, 1):
                    match = INCLUDE.match(line)
                    if not match:
                        continue
                    included = match.group(1)
                    # Includes are spelled from src/; one spelled from its own folder is in
                    # that folder's room.
                    if not os.path.exists(os.path.join(src, included)):
                        included = os.path.join(os.path.dirname(relative), included)
                    edge = (room_of(relative), room_of(os.path.normpath(included)))
                    if edge[0] != edge[1]:
                        edges.setdefault(edge, []).append(f"{relative}:{number}: {line.strip()}")
    return edges


def circle_in(rooms):
    """A circle of the table as a list of rooms, or None."""
    state = {}

    def visit(room, path):
        state[room] = "open"
        for other in rooms.get(room, []):
            if state.get(other) == "open":
                return path[path.index(other):] + [other]
            if other not in state:
                found = visit(other, path + [other])
                if found:
                    return found
        state[room] = "done"
        return None

    for room in rooms:
        if room not in state:
            found = visit(room, [room])
            if found:
                return found
    return None


def faults(edges, rooms=ROOMS):
    """Lines that say what breaks the table, in a stable order."""
    found = []
    circle = circle_in(rooms)
    if circle:
        found.append("the table itself has a circle: " + " -> ".join(circle))
    for (a, b), places in sorted(edges.items()):
        if a not in rooms:
            found.append(f"{a}: a room the table does not know; give it its place in ROOMS")
            continue
        if b in rooms[a]:
            continue
        allowed = ", ".join(rooms[a]) or "no other room"
        for where in places:
            found.append(f"{where}\n  {a} may not include {b} (it may include {allowed})")
    return found


def main(argv):
    src = argv[1] if len(argv) > 1 else os.path.join(os.path.dirname(__file__), "..", "..", "src")
    edges = edges_of(os.path.abspath(src))
    found = faults(edges) + system_header_faults(system_includes_of(os.path.abspath(src)))
    for line in found:
        print(line)
    if not found:
        print(f"every include of src/ keeps to the layers ({len(edges)} edges between rooms, "
              "every system header of a kind its room may include)")
    return 1 if found else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
