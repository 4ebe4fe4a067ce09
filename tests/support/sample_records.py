"""The sample records of sample_records.txt (beside this file) as the 33 bytes of a data
file, for the end-to-end tests and the benchmarks:

    sample_record("saved")                  # the bytes of the sample named "saved"
    sample_record("saved", SkillLevel=2)    # with fields changed
"""

import os
import struct

SAMPLES = os.path.join(os.path.dirname(os.path.abspath(__file__)), "sample_records.txt")

# The record's layout as the data file holds it: each field, its width, and whether it is text
# (padded with spaces) or a number (16 bits, low byte first).
LAYOUT = [("DeathMatch", 3, "text"), ("Host", 3, "text"), ("Baud", 5, "text"),
          ("DialMethod", 4, "text"), ("Number", 7, "text"), ("Port", 1, "text"),
          ("SkillLevel", 2, "number"), ("Episode", 2, "number"), ("SavedGame", 3, "text"),
          ("LoadGame", 3, "text")]
RECORD_SIZE = sum(width for _, width, _ in LAYOUT)


def _samples():
    """{name: {field: text}} as the file spells them."""
    columns, samples = None, {}
    with open(SAMPLES, encoding="ascii") as f:
        for line in f:
            if not line.strip() or line.startswith("#"):
                continue
            words = line.split()
            if columns is None:
                columns = words[1:]
                continue
            if len(words) != len(columns) + 1:
                raise ValueError(f"{SAMPLES}: {words[0]} has {len(words) - 1} fields, "
                                 f"not {len(columns)}")
            samples[words[0]] = dict(zip(columns, words[1:]))
    return samples


def sample_record(name, **changes):
    """The 33 bytes of the sample `name`, with the fields given changed (text or numbers)."""
    samples = _samples()
    if name not in samples:
        raise KeyError(f"no sample record {name!r} in {SAMPLES} (there are {sorted(samples)})")
    fields = dict(samples[name])
    unknown = set(changes) - set(fields)
    if unknown:
        raise KeyError(f"no field {sorted(unknown)} in a record")
    fields.update({field: str(value) for field, value in changes.items()})
    record = b""
    for field, width, kind in LAYOUT:
        if kind == "number":
            record += struct.pack("<h", int(fields[field]))
        else:
            record += fields[field].encode("ascii")[:width].ljust(width, b" ")
    assert len(record) == RECORD_SIZE
    return record
