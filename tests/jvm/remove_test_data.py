#!/usr/bin/env python3
"""Removes the JVM tests' data directories once the tests are over.

A tree's test data take hundreds of megabytes, on a tmpfs in memory: left behind, every build tree
that ran its tests would hold them until the machine restarts. A test that failed has printed
what it found; its files go too (run the one test again with `ctest -R NAME -FC zvm_jvm_data` to
keep them). Mounts a test left inside are unmounted first (a folder with a mount that stays is
left whole: removing through it would reach beyond the data), and files left immutable are made
mutable again; whatever cannot be removed is named, and the run fails.

    remove_test_data.py FOLDER...
"""
import os
import re
import shutil
import stat
import subprocess
import sys


def mounts_inside(folder):
    """The mount points at or below the folder, the deepest first."""
    inside = []
    prefix = os.path.realpath(folder).rstrip("/") + "/"
    try:
        with open("/proc/self/mountinfo") as f:
            for line in f:
                # Blanks and the like stand as octal escapes (\040).
                point = re.sub(r"\\([0-7]{3})", lambda m: chr(int(m.group(1), 8)), line.split()[4])
                if (point + "/").startswith(prefix):
                    inside.append(point)
    except OSError:
        pass
    return sorted(inside, key=len, reverse=True)


def quietly(command):
    """True when the command ran and succeeded (a machine may lack it)."""
    try:
        return subprocess.run(command, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL).returncode == 0
    except OSError:
        return False


def unmount(folder):
    for point in mounts_inside(folder):
        if not quietly(["umount", point]):
            quietly(["umount", "-l", point])


def make_removable(path):
    """A file or folder a test left immutable or without write permission."""
    quietly(["chattr", "-i", "-a", path])
    try:
        mode = os.lstat(path).st_mode
        if stat.S_ISDIR(mode):
            os.chmod(path, stat.S_IMODE(mode) | stat.S_IRWXU)
    except OSError:
        pass


def remove(folder):
    """True when the folder is gone."""
    if not os.path.lexists(folder):
        return True
    if os.path.islink(folder) or not os.path.isdir(folder):
        os.remove(folder)
        return True
    unmount(folder)
    if mounts_inside(folder):
        # Removing on would delete through the mount what lies outside the tests' data.
        return False

    def retry(function, path, _):
        make_removable(os.path.dirname(path))
        make_removable(path)
        try:
            function(path)
        except OSError:
            pass

    shutil.rmtree(folder, onerror=retry)
    if os.path.lexists(folder):
        # A folder that held an immutable file is emptied only on the second pass.
        quietly(["chattr", "-R", "-i", "-a", folder])
        shutil.rmtree(folder, onerror=retry)
    return not os.path.lexists(folder)


def main(folders):
    left = []
    for folder in dict.fromkeys(folders):
        if not remove(folder):
            mounted = mounts_inside(folder)
            if mounted:
                left.extend(point + " (still mounted)" for point in mounted)
                continue
            for root, dirs, files in os.walk(folder):
                left.extend(os.path.join(root, name) for name in dirs + files)
            left.append(folder)
    if left:
        print("could not remove the tests' data: " + ", ".join(left[:20])
              + (" and %d more" % (len(left) - 20) if len(left) > 20 else ""))
        return 1
    print("removed the tests' data: " + ", ".join(dict.fromkeys(folders)))
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
