"""What the tests of quitting with piped keys share: a saved record, and the files a folder
holds afterwards."""

import os

import tmux_harness  # noqa: F401 (puts tests/support on the path)
from sample_records import sample_record

RECORD = sample_record("piped")


def files_of(folder):
    """Every file of the folder by name, with its bytes."""
    result = {}
    for name in os.listdir(folder):
        with open(os.path.join(folder, name), "rb") as f:
            result[name] = f.read()
    return result
