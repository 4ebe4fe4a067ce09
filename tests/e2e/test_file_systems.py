"""The launch file on the file systems a game folder lives on: each mounted for real (loop
images, tmpfs, an overlay, FUSE mounts), the program quits there, and the launch file keeps
what it had: its mode where the file system keeps modes, its POSIX ACL and extended
attributes, NTFS's hidden and system bits. Each prints whether the program replaced the file
or wrote it in place. Needs root and the tools of each file system; each one missing is
skipped with its reason."""

import os
import shutil
import subprocess
import unittest

from piped_runs import RECORD
from tmux_harness import BIN, remove_folder, temp_folder, wait_until

OLD_LAUNCH = b"an old launch file\r\n"
EDIT = b"g7777777\rq"
ACL_ENTRY = "user:65534:rw-"
ATTRIBUTE = ("user.grixzarn", b"kept")
NTFS_BITS = "system.ntfs_attrib_be"
# A build for a system without attribute calls (forced on Linux by make test-portable) keeps
# none: what it does with them is not what these tests ask.
NO_ATTRIBUTE_CALLS = os.environ.get("GRIXZARN_XATTR") == "none"
NO_ATTRIBUTE_CALLS_REASON = "built without extended attribute calls (GRIXZARN_XATTR=none)"
HIDDEN_AND_SYSTEM = b"\x00\x00\x00\x26"  # archive, system, hidden


def run(*command, **options):
    return subprocess.run(list(command), capture_output=True, timeout=60, **options)


class Mounted:
    """A file system of one kind mounted on a fresh folder; unmounted and removed on close."""

    def __init__(self, test, kind):
        self.test, self.kind = test, kind
        self.scratch = temp_folder("grixzarn-fs-")
        self.point = os.path.join(self.scratch, "mnt")
        os.mkdir(self.point)
        self.loop = None
        self.mounted = False
        test.addCleanup(self.close)
        getattr(self, "_" + kind)()
        self.mounted = True

    def _need(self, *tools):
        for tool in tools:
            if shutil.which(tool) is None:
                self.test.skipTest(f"{self.kind}: {tool} is not installed")

    def _do(self, *command):
        result = run(*command)
        if result.returncode != 0:
            self.test.skipTest(f"{self.kind}: {' '.join(command)} failed: "
                               f"{result.stderr.decode(errors='replace').strip()}")

    def _image(self, size, *make):
        image = os.path.join(self.scratch, "image")
        with open(image, "wb") as f:
            f.truncate(size)
        self._do(*make, image)
        return image

    def _ext4(self):
        self._need("mkfs.ext4")
        self._do("mount", "-o", "loop", self._image(32 << 20, "mkfs.ext4", "-q", "-F"),
                 self.point)

    def _tmpfs(self):
        self._do("mount", "-t", "tmpfs", "-o", "size=4m", "tmpfs", self.point)

    def _overlay(self):
        for part in ("lower", "upper", "work"):
            os.mkdir(os.path.join(self.scratch, part))
        s = self.scratch
        self._do("mount", "-t", "overlay", "overlay", "-o",
                 f"lowerdir={s}/lower,upperdir={s}/upper,workdir={s}/work", self.point)

    def _vfat(self, size=8 << 20):
        self._need("mkfs.vfat", "fusefat")
        self._do("fusefat", "-o", "rw+", self._image(size, "mkfs.vfat"), self.point)

    def _exfat(self):
        self._need("mkfs.exfat", "mount.exfat-fuse", "losetup")
        image = self._image(8 << 20, "mkfs.exfat")
        result = run("losetup", "-f", "--show", image)
        if result.returncode != 0:
            self.test.skipTest(f"exfat: no loop device: {result.stderr.decode().strip()}")
        self.loop = result.stdout.decode().strip()
        self._do("mount.exfat-fuse", self.loop, self.point)

    def _ntfs(self):
        self._need("mkntfs", "ntfs-3g")
        self._do("ntfs-3g", self._image(16 << 20, "mkntfs", "-F", "-Q"), self.point)

    def _bindfs(self):
        self._need("bindfs")
        self.under = os.path.join(self.scratch, "under")
        os.mkdir(self.under)
        self._do("bindfs", "--chmod-ignore", self.under, self.point)

    def close(self):
        if self.mounted:
            if run("umount", self.point).returncode != 0:
                run("umount", "-l", self.point)
            self.mounted = False
        if self.loop:
            run("losetup", "-d", self.loop)
            self.loop = None
        remove_folder(self.scratch)


def files_of_regular(folder):
    """files_of, without the folders a file system makes itself (ext4's lost+found)."""
    result = {}
    for name in os.listdir(folder):
        path = os.path.join(folder, name)
        if os.path.isfile(path):
            with open(path, "rb") as f:
                result[name] = f.read()
    return result


def quit_in(folder):
    result = subprocess.run([BIN], input=EDIT, capture_output=True, cwd=folder,
                            start_new_session=True, timeout=60)
    return result.returncode, result.stdout


@unittest.skipUnless(os.geteuid() == 0, "mounting file systems needs root")
class LaunchFileOnEachFileSystem(unittest.TestCase):
    def prepared(self, kind):
        self.mount = Mounted(self, kind)
        folder = self.mount.point
        for name, content in (("GRIXZARN.DAT", RECORD), ("HOLLENT.CFG", OLD_LAUNCH)):
            with open(os.path.join(folder, name), "wb") as f:
                f.write(content)
        launch = os.path.join(folder, "HOLLENT.CFG")
        try:
            os.chmod(launch, 0o644)
        except OSError:
            pass  # a file system that keeps no mode at all
        return folder, launch

    def quit_and_check(self, kind, folder, launch):
        before = os.stat(launch)
        code, out = quit_in(folder)
        self.assertEqual(code, 0, out[-300:])
        after = os.stat(launch)
        files = files_of_regular(folder)
        self.assertIn(b"NUMBER: 7777777\r\n", files["HOLLENT.CFG"])
        self.assertEqual(sorted(files), ["GRIXZARN.DAT", "HOLLENT.CFG"], "no file left over")
        self.assertEqual(after.st_mode, before.st_mode, "the mode kept")
        self.assertEqual((after.st_uid, after.st_gid), (before.st_uid, before.st_gid))
        way = "in place" if after.st_ino == before.st_ino else "replaced"
        print(f"\n  {kind}: {way}, mode {after.st_mode & 0o7777:o}", end="")
        return way

    @unittest.skipIf(NO_ATTRIBUTE_CALLS, NO_ATTRIBUTE_CALLS_REASON)
    def test_posix_file_systems_keep_the_acl_the_attribute_and_the_mode(self):
        for kind in ("ext4", "tmpfs", "overlay"):
            with self.subTest(kind):
                folder, launch = self.prepared(kind)
                if shutil.which("setfacl") is None:
                    self.skipTest("setfacl is not installed")
                self.assertEqual(run("setfacl", "-m", ACL_ENTRY, launch).returncode, 0)
                os.setxattr(launch, *ATTRIBUTE)
                acl_before = run("getfacl", "-cn", launch).stdout
                self.assertEqual(self.quit_and_check(kind, folder, launch), "replaced")
                self.assertEqual(run("getfacl", "-cn", launch).stdout, acl_before, "the ACL")
                self.assertIn(ACL_ENTRY.encode(), acl_before)
                self.assertEqual(os.getxattr(launch, ATTRIBUTE[0]), ATTRIBUTE[1])

    def test_fat_and_exfat_replace_the_file_though_they_keep_no_mode(self):
        for kind in ("vfat", "exfat"):
            with self.subTest(kind):
                folder, launch = self.prepared(kind)
                self.assertEqual(self.quit_and_check(kind, folder, launch), "replaced")

    @unittest.skipIf(NO_ATTRIBUTE_CALLS, NO_ATTRIBUTE_CALLS_REASON)
    def test_ntfs_keeps_the_hidden_and_system_bits(self):
        folder, launch = self.prepared("ntfs")
        os.setxattr(launch, NTFS_BITS, HIDDEN_AND_SYSTEM)
        self.quit_and_check("ntfs", folder, launch)
        self.assertEqual(os.getxattr(launch, NTFS_BITS), HIDDEN_AND_SYSTEM)

    def test_a_mount_that_ignores_chmod_keeps_the_mode(self):
        folder, launch = self.prepared("bindfs")
        # Set beneath the mount: a new file gets 0644 from the umask, which chmod cannot mend.
        beneath = os.path.join(self.mount.under, "HOLLENT.CFG")
        os.chmod(beneath, 0o664)
        wait_until(lambda: os.stat(launch).st_mode & 0o777 == 0o664, 10,
                   "the mount to show the mode set beneath it")
        self.quit_and_check("bindfs --chmod-ignore", folder, launch)
        self.assertEqual(os.stat(beneath).st_mode & 0o7777, 0o664, "kept beneath the mount")


if __name__ == "__main__":
    unittest.main()
