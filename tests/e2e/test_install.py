"""Installing and packaging: what `cmake --install` and the Debian package put in place, what
the program links against, and that the manual page renders cleanly."""

import gzip
import os
import re
import shutil
import subprocess
import unittest

from tmux_harness import BIN, built_with_address_sanitizer, remove_folder, temp_folder

PLAIN_BUILD = not built_with_address_sanitizer()

ROOT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..")
BUILD = os.path.dirname(os.path.abspath(BIN))
MANPAGE = os.path.join(ROOT, "docs", "grixzarn.1")
VERSION = re.compile(rb"grixzarn \d+\.\d+\.\d+\n")
# The C library, the C++ runtime and the pieces the toolchain always brings.
RUNTIME_LIBRARIES = ("linux-vdso", "linux-gate", "ld-linux", "libc.so", "libm.so",
                     "libstdc++.so", "libgcc_s.so",
                     "libc++.so", "libc++abi.so", "libunwind.so")  # LLVM's C++ runtime


def has_build_tree():
    return os.path.exists(os.path.join(BUILD, "cmake_install.cmake"))


def files_under(root):
    return sorted("/" + os.path.relpath(os.path.join(folder, name), root)
                  for folder, _, names in os.walk(root) for name in names)


def readme_package_contents():
    """The paths listed in the README's block of package contents; a path ending in "/"
    stands for everything under it."""
    with open(os.path.join(ROOT, "README.md")) as f:
        text = f.read()
    block = re.search(r"<!-- package contents -->\n```text\n(.*?)```", text, re.S)
    return [line.split()[0] for line in block.group(1).splitlines() if line.strip()]


def check_version(case, program):
    result = subprocess.run([program, "--version"], capture_output=True, timeout=10)
    case.assertEqual(result.returncode, 0)
    case.assertRegex(result.stdout, VERSION)


@unittest.skipUnless(has_build_tree(), "GRIXZARN_BIN is not in a CMake build tree")
class Installing(unittest.TestCase):
    def test_install_puts_the_program_and_its_manual_under_the_prefix(self):
        prefix = temp_folder("grixzarn-prefix-")
        subprocess.run(["cmake", "--install", BUILD, "--prefix", prefix],
                       check=True, capture_output=True)
        installed = files_under(prefix)
        self.assertIn("/bin/grixzarn", installed)
        self.assertTrue({"/share/man/man1/grixzarn.1.gz", "/share/man/man1/grixzarn.1"}
                        & set(installed), installed)
        self.assertIn("/share/doc/grixzarn/examples/standard/HOLLENT.CFG", installed)
        check_version(self, os.path.join(prefix, "bin", "grixzarn"))

    @unittest.skipUnless(shutil.which("ldd"), "ldd is not installed")
    @unittest.skipUnless(PLAIN_BUILD, "the sanitizer build links the sanitizers' runtimes")
    def test_the_program_needs_only_the_c_library_and_the_cxx_runtime(self):
        listing = subprocess.run(["ldd", BIN], capture_output=True, text=True).stdout
        libraries = [line.split()[0] for line in listing.splitlines() if line.strip()]
        self.assertTrue(libraries)
        for library in libraries:
            self.assertTrue(any(name in library for name in RUNTIME_LIBRARIES), library)


@unittest.skipUnless(has_build_tree() and shutil.which("cpack") and shutil.which("dpkg-deb"),
                     "needs a CMake build tree, cpack and dpkg-deb")
class DebianPackage(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.folder = temp_folder("grixzarn-package-")
        subprocess.run(["cpack", "-G", "DEB", "--config", os.path.join(BUILD, "CPackConfig.cmake"),
                        "-B", cls.folder], check=True, capture_output=True, cwd=BUILD)
        debs = [name for name in os.listdir(cls.folder) if name.endswith(".deb")]
        assert len(debs) == 1, debs
        cls.deb = os.path.join(cls.folder, debs[0])

    @classmethod
    def tearDownClass(cls):
        remove_folder(cls.folder)

    def test_the_package_holds_what_the_readme_lists(self):
        root = os.path.join(self.folder, "root")
        subprocess.run(["dpkg-deb", "-x", self.deb, root], check=True)
        packaged = files_under(root)
        listed = readme_package_contents()
        for path in packaged:
            self.assertTrue(any(path == entry or (entry.endswith("/") and path.startswith(entry))
                                for entry in listed), f"{path} is not in the README")
        for entry in listed:
            self.assertTrue(any(path == entry or path.startswith(entry) for path in packaged),
                            f"{entry} is listed but not packaged")
        check_version(self, os.path.join(root, "usr", "bin", "grixzarn"))

    def test_the_changelog_opens_with_the_packages_version(self):
        root = os.path.join(self.folder, "root")
        subprocess.run(["dpkg-deb", "-x", self.deb, root], check=True)
        version = subprocess.run(["dpkg-deb", "-f", self.deb, "Version"], check=True,
                                 capture_output=True, text=True).stdout.strip()
        with gzip.open(os.path.join(root, "usr/share/doc/grixzarn/changelog.gz"), "rt") as f:
            first = f.readline()
        self.assertTrue(first.startswith(f"grixzarn ({version}) "),
                        f"docs/changelog needs an entry for {version} on top: {first!r}")

    @unittest.skipUnless(shutil.which("lintian"),
                         "lintian is not installed (apt-get install lintian)")
    @unittest.skipUnless(PLAIN_BUILD, "the package is checked in the plain build")
    def test_lintian_reports_no_error_and_no_warning(self):
        result = subprocess.run(["lintian", self.deb], capture_output=True, text=True,
                                timeout=240)
        reported = [line for line in result.stdout.splitlines() if line[:2] in ("E:", "W:")]
        self.assertEqual(reported, [], result.stdout + result.stderr)

    @unittest.skipUnless(PLAIN_BUILD, "the sanitizer build links the sanitizers' runtimes")
    def test_the_package_depends_only_on_the_c_library_and_the_cxx_runtime(self):
        depends = subprocess.run(["dpkg-deb", "-f", self.deb, "Depends"], check=True,
                                 capture_output=True, text=True).stdout
        names = {part.split()[0] for part in depends.split(",") if part.strip()}
        self.assertTrue(names)
        # LLVM's runtime packages carry their version in the name (libc++1-14).
        names = {re.sub(r"-[0-9]+$", "", name) for name in names}
        self.assertLessEqual(names, {"libc6", "libstdc++6", "libgcc-s1",
                                     "libc++1", "libc++abi1", "libunwind"})


class ManualPage(unittest.TestCase):
    def test_groff_renders_the_page_without_warnings(self):
        if not shutil.which("groff"):
            self.skipTest("groff is not installed: the manual page is not checked")
        lint = subprocess.run(["groff", "-ww", "-z", "-man", MANPAGE], capture_output=True)
        self.assertEqual((lint.returncode, lint.stderr), (0, b""))
        text = subprocess.run(["groff", "-man", "-Tascii", "-P", "-cbou", MANPAGE],
                              capture_output=True, text=True, check=True).stdout
        for section in ("NAME", "SYNOPSIS", "MENU KEYS", "LINE ENTRY", "FILES", "EXIT STATUS",
                        "SIGNALS", "TERMINALS AND LOCALES", "PIPED USE"):
            self.assertRegex(text, rf"\n{section}\n")
        self.assertIn("printf 'c3\\rq' | grixzarn > log", text)

    def test_mandoc_finds_nothing_to_report(self):
        if not shutil.which("mandoc"):
            self.skipTest("mandoc is not installed: its lint is not run")
        lint = subprocess.run(["mandoc", "-Tlint", "-W", "style", MANPAGE], capture_output=True)
        self.assertEqual((lint.returncode, lint.stdout + lint.stderr), (0, b""))


if __name__ == "__main__":
    unittest.main()
