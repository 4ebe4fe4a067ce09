"""Fails when a folder of src/ includes a header of a folder it may not lean on.

Each folder of src/ is a room; a quoted #include from a file in one room of a header in another
is an edge between the two. The rooms form layers: ROOMS below is the one place that says which
rooms each room may include (the README's design section cites it). An include that the table
does not allow fails, and so does a room the table does not know, so a new folder is given its
place on purpose. The table itself must have no circle.

Usage: room_layers.py [SRC_FOLDER]   (default: the src/ beside tests/)
Prints every include against the table with its file and line, and what that room may include;
exits 1 when there is one, 0 otherwise.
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

INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"]+)"')
SOURCE_ENDINGS = (".h", ".hpp", ".cpp", ".cc")


def room_of(path):
    room = os.path.dirname(path)
    return room if room else "."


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
    found = faults(edges)
    for line in found:
        print(line)
    if not found:
        print(f"every include of src/ keeps to the layers ({len(edges)} edges between rooms)")
    return 1 if found else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
