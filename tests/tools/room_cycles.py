"""Fails when the folders of src/ lean on each other in a circle.

Each folder of src/ is a room; a quoted #include from a file in one room of a header in another
is an edge between the two. The rooms must form layers, each leaning only on rooms below it.
The intended order, lowest first (a room may use any room above it in this list):

    console               the screen model, keys, terminal traits, RunError: no room below
    console/files         file services over the FileSystem seam
    console/line_input    the line editor and the two parsers
    console/presenter     frames to terminal bytes, pure
    console/terminal      the only room that touches the terminal: uses the presenter
    console/failure       the failure report and the exit steps: uses the files
    settings              the record and its store, the author's contact
    launch                the launch file: uses settings
    app                   the program flow, the menu and the field editors
    (src itself)          main.cpp, which puts it all together

Usage: room_cycles.py [SRC_FOLDER]   (default: the src/ beside tests/)
Prints each circle found with one include line of each of its edges; exits 1 when there is
one, 0 otherwise.
"""

import os
import re
import sys

INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"]+)"')
SOURCE_ENDINGS = (".h", ".hpp", ".cpp", ".cc")


def room_of(path):
    room = os.path.dirname(path)
    return room if room else "."


def edges_of(src):
    """{(from_room, to_room): 'file:line: #include ...'} for every include across rooms."""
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
                        edges.setdefault(edge, f"{relative}:{number}: {line.strip()}")
    return edges


def circles(edges):
    """The strongly connected groups of more than one room (Tarjan), each as a list."""
    graph = {}
    for a, b in edges:
        graph.setdefault(a, []).append(b)
        graph.setdefault(b, [])
    index, low, stack, on_stack, found = {}, {}, [], set(), []

    def visit(room):
        index[room] = low[room] = len(index)
        stack.append(room)
        on_stack.add(room)
        for other in graph[room]:
            if other not in index:
                visit(other)
                low[room] = min(low[room], low[other])
            elif other in on_stack:
                low[room] = min(low[room], index[other])
        if low[room] == index[room]:
            group = []
            while True:
                member = stack.pop()
                on_stack.discard(member)
                group.append(member)
                if member == room:
                    break
            if len(group) > 1:
                found.append(sorted(group))

    for room in sorted(graph):
        if room not in index:
            visit(room)
    return found


def main(argv):
    src = argv[1] if len(argv) > 1 else os.path.join(os.path.dirname(__file__), "..", "..", "src")
    edges = edges_of(os.path.abspath(src))
    found = circles(edges)
    for group in found:
        print("rooms that lean on each other: " + ", ".join(group))
        for (a, b), where in sorted(edges.items()):
            if a in group and b in group:
                print(f"  {a} -> {b}   {where}")
    if not found:
        print(f"no circle among the rooms of src/ ({len(edges)} edges)")
    return 1 if found else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
