"""What the sessions under wine share: the programs to run (the Windows one under wine, the
one built for this machine beside it), each in a fresh folder of its own."""

import os
import shutil
import subprocess
import tempfile
import unittest

EXE = os.environ.get("GRIXZARN_EXE", "")
HOST = os.environ.get("GRIXZARN_BIN", "")
WINE = shutil.which("wine")


def need_wine(test_case, host_too=False):
    """Skips, saying why, where wine, the .exe or (host_too) the program built here is missing."""
    if WINE is None:
        raise unittest.SkipTest("wine is not installed (apt-get install wine wine64)")
    if not EXE or not os.path.exists(EXE):
        raise unittest.SkipTest("no grixzarn.exe to run (make windows builds it)")
    if not os.environ.get("WINEPREFIX"):
        raise unittest.SkipTest("no scratch WINEPREFIX (tests/tools/with_wine_prefix.sh makes one)")
    if host_too and (not HOST or not os.path.exists(HOST)):
        raise unittest.SkipTest("no program built for this machine to compare with (make build)")


def folder_with(files):
    """A fresh folder holding these files (name: bytes)."""
    folder = tempfile.mkdtemp(prefix="grixzarn-wine-")
    for name, data in files.items():
        with open(os.path.join(folder, name), "wb") as f:
            f.write(data)
    return folder


def files_of(folder):
    result = {}
    for name in sorted(os.listdir(folder)):
        with open(os.path.join(folder, name), "rb") as f:
            result[name] = f.read()
    return result


def piped_run(command, keys, files, timeout=60):
    """The program's output, exit code and the files it leaves, for these keys piped in."""
    folder = folder_with(files)
    try:
        done = subprocess.run(command, input=keys, stdout=subprocess.PIPE,
                              stderr=subprocess.DEVNULL, cwd=folder, timeout=timeout)
        return done.stdout, done.returncode, files_of(folder)
    finally:
        shutil.rmtree(folder, ignore_errors=True)
