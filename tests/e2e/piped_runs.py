"""What the tests of quitting with piped keys share: a saved record, and the files a folder
holds afterwards."""

import os

# Death match on, host off, 9600, ATDP, 5551234, port 3, skill 2, episode 1, no saved game.
RECORD = b"ON OFF9600 ATDP5551234" + b"3" + bytes([2, 0, 1, 0]) + b"OFFOFF"


def files_of(folder):
    """Every file of the folder by name, with its bytes."""
    result = {}
    for name in os.listdir(folder):
        with open(os.path.join(folder, name), "rb") as f:
            result[name] = f.read()
    return result
