"""grixzarn.exe is one file: the DLLs it imports are those every Windows has."""

import shutil
import subprocess
import unittest

import wine_runs

# Part of Windows itself (msvcrt.dll is the system's C runtime, as MinGW-w64 links it).
SYSTEM_DLLS = {"kernel32.dll", "msvcrt.dll", "bcrypt.dll", "user32.dll", "advapi32.dll"}


class Executable(unittest.TestCase):
    def test_it_needs_no_dll_beside_it(self):
        objdump = shutil.which("x86_64-w64-mingw32-objdump")
        if objdump is None:
            self.skipTest("MinGW-w64's objdump is not installed "
                          "(apt-get install binutils-mingw-w64-x86-64)")
        if not wine_runs.EXE:
            self.skipTest("no grixzarn.exe to look at (make windows builds it)")
        headers = subprocess.run([objdump, "-p", wine_runs.EXE], stdout=subprocess.PIPE,
                                 check=True).stdout.decode()
        imported = {line.split("DLL Name:")[1].strip().lower()
                    for line in headers.splitlines() if "DLL Name:" in line}
        self.assertTrue(imported, "the import table was read")
        self.assertLessEqual(imported, SYSTEM_DLLS, "a DLL that would have to lie beside it")


if __name__ == "__main__":
    unittest.main()
