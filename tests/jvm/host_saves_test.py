#!/usr/bin/env python3
"""What the host says about saves, the card and the data directory is true, and
a failure is told before anything is claimed. Each section is a test of its own:

  card  a card load said "saved" is in storage: a kill -9 a second (of the
        controller's time) after the answer keeps the loaded settings; a save
        after the card's folder was removed names the file it wrote, and the
        list drops the removed files; the card and --import judge a file with
        the system number the controller holds alike
  damage  a settings file changed in one place: the card's load and --import
        say alike what is wrong with it (a changed key is damaged, not cut short)
  dirs  a new data directory on a full filesystem (a file size limit, ulimit
        -f) leaves no storage area half-made: --get says in one line that
        nothing is kept, --set is refused in one line before it claims
        anything; an export the filesystem cannot take leaves the file it
        would replace as it was, and makes no new one; a first start under
        another TZ shows the PC's local time; an inputs file of gigabytes is
        not read
  dir_traps  the data directory's traps (an empty --data, a card/ that is a
        file or a pipe, a symbolic link to nothing or in a loop where it or a
        folder or file of it belongs, a folder or a pipe where a file belongs,
        a read-only directory, read-only storage areas, a directory that takes
        no new file for the clock): one Error: line each naming the cause
  card_traps  the card's traps (a pipe, a folder or links where settings
        files are, a file or a link where its folder TK4 belongs, its folder
        removed, card/ a link to a folder, no inodes left, read-only), through
        the console's card commands: one Error: line each naming the cause,
        and the console's card names it alike
  targets  the files a user names: a pipe no program serves (export, import,
        config, config-blob, png at the start, in the console, at the stop,
        and SIGTERM then) refused within seconds; the data directory's own
        files as targets (directly, through links, "..", hard links) refused;
        names of 237 to 256 bytes, bytes that are not UTF-8, a C locale; links
        into missing folders or loops, inputs and clock-offset as links; the
        temporary files of killed writes; /dev/stdout; a clock-offset of 3 GiB;
        a read-only mount

  host_saves_test.py --host RUN_HOST --work DIR SECTION

Exit status 0 passes, 1 fails.
"""

import argparse
import concurrent.futures
import datetime
import fcntl
import os
import queue
import re
import resource
import shutil
import signal
import subprocess
import sys
import threading
import time
import zoneinfo

import prepared
import prestart
from host_tool_test import FAILURES, check

# Wall-clock limits only bound a test that hangs; every wait of the checks is in the controller's time.
DEADLINE = 300


def run(host, args, stdin=None, env=None, limit_file_size=None, cwd=None):
    """Runs the host to its end; (status, stdout, stderr)."""
    def limit():
        if limit_file_size is not None:
            resource.setrlimit(resource.RLIMIT_FSIZE, (limit_file_size, limit_file_size))
    result = subprocess.run([host] + args, input=stdin, stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True,
                            timeout=DEADLINE, env=env, preexec_fn=limit, cwd=cwd)
    return result.returncode, result.stdout, result.stderr


def fresh(work, name):
    path = os.path.join(work, name)
    if os.path.lexists(path) and not os.path.isdir(path) or os.path.islink(path):
        os.remove(path)
    unfreeze(path)
    shutil.rmtree(path, ignore_errors=True)
    os.makedirs(path)
    return path


class Session:
    """A headless host whose console takes commands one at a time; its lines are read as they come.
    Unless told not to, it waits for the card."""

    def __init__(self, host, data, *options, card=True, cwd=None):
        self.process = subprocess.Popen([host, "--headless", "--ascii", "--data", data, *options],
                                        stdin=subprocess.PIPE, stdout=subprocess.PIPE, stderr=subprocess.STDOUT,
                                        text=True, encoding="utf-8", cwd=cwd)
        self.lines = queue.Queue()
        self.output = []
        threading.Thread(target=self._read, daemon=True).start()
        self.expect("The controller runs")
        if card:
            # The card is in and its settings files are listed once the card task mounted it.
            self.say("wait until SDKarte_Status_KarteVorhanden = Yes within 60s", "wait until")

    def _read(self):
        for line in self.process.stdout:
            self.lines.put(line)
        self.lines.put(None)

    def expect(self, prefix):
        """The next line that starts with prefix (lines between are passed over)."""
        end = time.monotonic() + DEADLINE
        while True:
            try:
                line = self.lines.get(timeout=max(0.1, end - time.monotonic()))
            except queue.Empty:
                line = None
            if line is None:
                self.stop()
                sys.exit("FAILED no line \"%s\":\n%s" % (prefix, "".join(self.output[-30:])))
            self.output.append(line)
            if line.startswith(prefix):
                return line.rstrip("\n")

    def send(self, command):
        """Gives the console a command; the console runs its commands one after the other."""
        self.process.stdin.write(command + "\n")
        self.process.stdin.flush()

    def say(self, command, prefix):
        """Runs a console command; the first line of its answer that starts with prefix."""
        self.send(command)
        return self.expect(prefix)

    def quit(self):
        self.process.stdin.write("quit\n")
        self.process.stdin.close()
        return self.process.wait(timeout=DEADLINE)

    def stop(self):
        if self.process.poll() is None:
            self.process.kill()
            self.process.wait()


class Console:
    """Console steps of a row of the traps' table: commands, and between them what a user does beside
    the host (a function of the data directory)."""

    def __init__(self, *steps):
        self.steps = steps


def console(host, data, steps, cwd):
    """Runs the headless host in held time through the steps, each command answered before the next
    step; (status, the lines printed)."""
    session = Session(host, data, "--speed", "0", "--no-frames", card=False, cwd=cwd)
    try:
        for number, step in enumerate(steps):
            if callable(step):
                step(data)
            else:
                session.say("%s\necho @@%d" % (step, number), "@@%d" % number)
        status = session.quit()
        while (line := session.lines.get(timeout=DEADLINE)) is not None:
            session.output.append(line)
    finally:
        session.stop()
    return status, "".join(line for line in session.output if not line.startswith("@@"))


def section_card(host, work):
    # A file with a solar scheme of the default article, saved and loaded back by the card of a
    # controller that holds that number (set raw).
    held = fresh(work, "scheme-held")
    run(host, ["--data", held, "--set-raw", "Solar_SystemId=10101"])
    session = Session(host, held, "--speed", "0")
    session.say("card save", "Settings saved")
    file = os.path.join(held, "card", "TK4", "TK400000.SET")
    lines = {held: session.say("card load TK400000.SET", "Settings loaded")}
    session.quit()

    # A load said to be saved survives a kill -9 a second later. The controller saves a load by
    # itself some seconds after it; the host's answer must wait for the save. The session runs at
    # the PC's pace, so that the second after the answer is a second, not the controller's save delay.
    data = fresh(work, "load")
    session = Session(host, data, "--speed", "0")
    check("TK400000.SET" in session.say("card save", "Settings saved"), "the defaults saved to TK400000.SET")
    session.say("set Language=English", "Language = ")
    status = session.quit()
    # The scheme's file beside the defaults' on this card: this controller does not hold its number.
    shutil.copy(file, os.path.join(data, "card", "TK4", "TK400001.SET"))
    session = Session(host, data)
    # The stop saved the language: the next start reads it, before the card's files are loaded.
    line = session.say("get Language", "Language = ")
    check(status == 0 and line.startswith("Language = English"), "then the language set to English and saved", line)
    lines[data] = session.say("card load TK400001.SET", "Error:")
    line = session.say("card load TK400000.SET", "Settings loaded")
    check(line == "Settings loaded from TK400000.SET and saved", "the load says it is saved", line)
    session.send("sleep 1s")
    session.say("echo one second later", "one second later")
    os.kill(session.process.pid, signal.SIGKILL)
    session.process.wait()

    # The card's folder removed between two saves: the list drops its files, and the next save names
    # the file it wrote. Its host is the next start on the loaded directory, which first reads what
    # the kill -9 left; the card's folder begins empty, as a new directory's.
    shutil.rmtree(os.path.join(data, "card", "TK4"))
    session = Session(host, data, "--speed", "0")
    line = session.say("get Language", "Language = ")
    check(line.startswith("Language = Deutsch") and not any(l.startswith("Error") for l in session.output),
          "a kill -9 one second (of the controller's time) after the answer keeps the loaded settings",
          "".join(session.output))
    for name in ("TK400000.SET", "TK400001.SET"):
        line = session.say("card save", "Settings saved")
        check(line == "Settings saved to " + name, "a save writes " + name, line)
    shutil.rmtree(os.path.join(data, "card", "TK4"))
    session.send("sleep 2s")  # two passes of the card task
    session.say("card", "Card:")
    line = session.expect("Settings files")
    check(line == "Settings files: none; the next save writes TK400000.SET",
          "the removed folder's files are no longer listed", line)
    line = session.say("card save", "Settings saved")
    check(line == "Settings saved to TK400000.SET"
          and os.path.isfile(os.path.join(data, "card", "TK4", "TK400000.SET")),
          "the save after it names the file it wrote", line)
    os.remove(os.path.join(data, "card", "TK4", "TK400000.SET"))
    line = session.say("card save", "Settings saved")
    check(line == "Settings saved to TK400000.SET", "also right after a file was removed", line)
    session.say("card", "Card:")
    line = session.expect("Settings files")
    check(line == "Settings files: TK400000.SET; the next save writes TK400001.SET", "and the list is the card's",
          line)
    status = session.quit()
    check(status == 0, "the start after the kill -9 runs and ends well (status %s)" % status, "".join(session.output))

    # The scheme's file: the card and --import agree on it, whether the controller holds its number
    # (the file loads back) or not (another article's is refused). The one that does not is the
    # loaded directory's, whose card refused it before the load above.
    for case, folder, loads in (("the system number the controller holds", held, True),
                                ("a system number this article sets back", data, False)):
        status, out, err = run(host, ["--data", folder, "--import", file])
        card_loads = lines[folder].startswith("Settings loaded")
        check(card_loads == loads and (status == 0) == loads,
              "%s: the card %s it, --import %s it" % (case, "loads" if card_loads else "refuses",
                                                      "loads" if status == 0 else "refuses"),
              lines[folder] + "\n" + out + err)
    check("(-2106)" in lines[data] and "file changed" not in lines[data], "the card's refusal says why",
          lines[data])


def section_damage(host, work):
    # A settings file changed in one place: the card's load and --import say alike what is wrong with
    # it, a changed key as damaged, not as cut short.
    data = fresh(work, "damage")
    imports = fresh(work, "damage-import")
    session = Session(host, data, "--speed", "0")
    session.say("card save", "Settings saved")
    card = os.path.join(data, "card", "TK4")
    with open(os.path.join(card, "TK400000.SET"), "rb") as saved:
        whole = saved.read()
    last = len(whole) - 512
    check(whole[last + 9] == 0x1A, "the last settings buffer's first key is four bytes long")

    def changed(at, bit):
        content = bytearray(whole)
        content[at] ^= bit
        return bytes(content)

    damaged = ("damaged or of another kind (-2102)", "is damaged or of another kind. Nothing was changed.")
    cases = (("whole", whole, ("Settings loaded from", "Imported ")),
             ("cut at a settings buffer's end", whole[:last], ("(cut short?) (-2103)", "settings (cut short?)")),
             ("a bit of a key", changed(last + 10, 0x01),
              ("the file is damaged (settings in it cannot be read) (-2108)",
               "settings: 1 setting in it cannot be read (damaged)")),
             ("a bit of a header's checksum", changed(last + 6, 0x01), damaged),
             ("a bit of a header's format", changed(last + 4, 0x01), damaged))
    for number, (case, content, (card_says, import_says)) in enumerate(cases, 1):
        name = "TK4%05d.SET" % number
        with open(os.path.join(card, name), "wb") as file:
            file.write(content)
        line = session.say("card load " + name, ("Settings loaded", "Error:"))
        status, out, err = run(host, ["--data", imports, "--import", os.path.join(card, name)])
        check(card_says in line and import_says in out + err and (status == 0) == line.startswith("Settings"),
              "%s: the card's load and --import say so" % case, line + "\n" + out + err)
    session.quit()


def unfreeze(path):
    """Undoes what freeze did (the immutable flags of the directory, its lock and its storage areas)."""
    areas = [os.path.join(path, "storage", "area-%d.bin" % area) for area in (0, 1)]
    for target in areas + [os.path.join(path, "lock"), path]:
        if os.path.exists(target):
            if os.geteuid() == 0:
                subprocess.run(["chattr", "-i", target], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
            else:
                os.chmod(target, 0o755 if os.path.isdir(target) else 0o644)


def freeze(path, *parts):
    """Makes a data directory read-only (its lock file, or the directory itself when it has none),
    or the parts of it named (paths in it; "" the directory itself); as root by the immutable flag,
    which a root process cannot write past either. False when the filesystem cannot do it."""
    lock = os.path.join(path, "lock")
    targets = [os.path.join(path, part) if part else path for part in parts] or [
        lock if os.path.exists(lock) else path]
    for target in targets:
        if os.geteuid() != 0:
            os.chmod(target, 0o555 if os.path.isdir(target) else 0o444)
        elif subprocess.run(["chattr", "+i", target], stdout=subprocess.DEVNULL,
                            stderr=subprocess.DEVNULL).returncode != 0:
            return False
    return True


def made_areas(data):
    """The storage area files a run left in the data directory."""
    storage = os.path.join(data, "storage")
    return sorted(os.listdir(storage)) if os.path.isdir(storage) else []


def section_dirs(host, work):
    # A new data directory on a full filesystem: files cannot grow beyond 64 KB (the storage areas
    # are 3 MiB and 1 MiB), told as that file size limit against the areas' sizes. No area is left
    # half-made. A get reads the defaults and says once that nothing is kept; a set is refused in
    # its one Error: line before it claims anything.
    # (what runs, its status, how its one line of storage trouble begins and where it goes, what else the output
    # holds, what it must not hold)
    limit = "this process may write files only up to 64 KiB (its file size limit, ulimit -f 64)"
    for args, wanted, says, stream, shows, never in (
            (["--get", "Language"], 0, "Storage area 0 (%s/area-0.bin) needs 3072 KiB, and " + limit, "out",
             "Language = Deutsch", "Error"),
            (["--set", "Language=English"], 1, "Error: --set Language=English: nothing can be kept in this run: "
             "storage area 1, which keeps the settings, is read-only: it needs 1024 KiB, and " + limit, "err", "",
             "Language = ")):
        data = fresh(work, "full")
        status, out, err = run(host, ["--data", data] + args, limit_file_size=64 * 1024)
        says = says.replace("%s", os.path.join(data, "storage"))
        told = [line for line in (out + err).splitlines() if line.startswith(("Storage area", "Error"))]
        check(status == wanted and len(told) == 1 and told[0].startswith(says)
              and (stream == "err" or told[0].endswith("; nothing of this run is saved there."))
              and told[0] in {"out": out, "err": err}[stream].splitlines() and shows in out
              and never not in out + err and "Saving" not in out,
              "a full filesystem: %s says so in one line, status %d" % (args[0], wanted), out + err)
        check(made_areas(data) == [], "a full filesystem: %s leaves no storage area half-made" % args[0],
              " ".join(made_areas(data)))

    # The first start's clock shows the PC's local time in the PC's zone, to the second (its raw
    # value is that time in seconds since 2001): the first second that the value commands run
    # ahead of the PC's clock does not put the clock ahead.
    def wall_seconds(t):
        return int((t.replace(tzinfo=None) - datetime.datetime(2001, 1, 1)).total_seconds())

    for zone in ("America/Los_Angeles", "Asia/Kolkata", "UTC"):
        data = fresh(work, "zone")
        env = dict(os.environ, TZ=zone)
        args = ["--get", "Systemdatum", "--get", "Systemzeit"]
        if zone == "UTC":
            # An inputs file the host did not write, of 3 GiB (sparse), on this first start too: not
            # read whole into the memory, told in a line, and the run goes on with the inputs at 0.
            inputs = os.path.join(data, "inputs")
            with open(inputs, "wb") as f:
                f.truncate(3 << 30)
            args += ["--get", "Language"]
        before = datetime.datetime.now(zoneinfo.ZoneInfo(zone))
        status, out, err = run(host, ["--data", data] + args, env=env)
        after = datetime.datetime.now(zoneinfo.ZoneInfo(zone))
        shown = [f"Systemdatum = {t.day:02d}.{t.month:02d}.{t.year}\nSystemzeit = {t.hour}:{t.minute:02d}"
                 for t in (before, after)]
        got = re.sub(r"\s+\[raw -?\d+\]", "", "\n".join(l for l in out.splitlines() if l.startswith("System")))
        raw = re.search(r"^Systemdatum = .*\[raw (\d+)\]", out, re.M)
        check(status == 0 and got in shown and raw is not None
              and wall_seconds(before) <= int(raw.group(1)) <= wall_seconds(after),
              f"a first start under TZ={zone} shows the PC's local time ({before:%d.%m.%Y %H:%M:%S} to "
              f"{after:%H:%M:%S}, {wall_seconds(before)} to {wall_seconds(after)})", out + err)
        if zone == "UTC":
            os.remove(inputs)
            check(status == 0 and "Language = Deutsch" in out and "Exception" not in out + err
                  and f"Inputs: {inputs} holds {3 << 30} bytes, more than an inputs file can" in out,
                  "an inputs file of 3 GiB is not read, and said so in a line", out + err)

    # An export the filesystem cannot take (files cannot grow beyond 16 KB; an export is 55 KB) fails in
    # one line, status 4, and leaves the folder as it was: the file it would replace whole, no new file,
    # no temporary one. The data directory is read-only for the run, so that only the export meets the limit.
    # (A copy of a data directory that holds settings: a read-only one without them is refused.)
    data = prepared.copy(host, work, "export-full")
    if not freeze(data):
        print("skip   an export on a full filesystem: the filesystem has no read-only flag for root")
    else:
        try:
            for case, name, before in (("over a file of 10,240 bytes", "old.set", os.urandom(10240)),
                                       ("as a new file", "new.set", None)):
                folder = fresh(work, "export-target")
                path = os.path.join(folder, name)
                if before is not None:
                    with open(path, "wb") as f:
                        f.write(before)
                status, out, err = run(host, ["--data", data, "--export", path], limit_file_size=16 * 1024)
                after = {}
                for left in os.listdir(folder):
                    with open(os.path.join(folder, left), "rb") as f:
                        after[left] = f.read()
                check(status == 4 and err == "Error: --export %s: cannot write %s: the file would grow past the "
                      "largest size allowed\n" % (path, path), "an export %s on a full filesystem: one Error: line, "
                      "status 4" % case, out + err)
                check(after == ({name: before} if before else {}), "an export %s on a full filesystem: the folder "
                      "is as it was" % case, ", ".join("%s %d bytes" % (k, len(v)) for k, v in after.items()))
        finally:
            unfreeze(data)


def section_traps(host, work, card_rows):
    """The traps of the data directory (card_rows false: the rows that start the host with their
    arguments) or of the card (card_rows true: the rows played in the console), a test each so
    that they run side by side."""
    # The data directory's traps and the card's, as a user meets them: each refusal one line that
    # starts with Error: and names the cause, with the status --help gives. A row with console steps
    # runs the host's console (in held time) and may change the directory between them, and what
    # the console's card shows names the same cause as the refusal; the others start the host with
    # their arguments and print that line alone.
    # (case, directory, arguments or console steps, how the directory is prepared, status,
    #  what the Error: lines say in their order, what the console's other lines say by their start)
    def with_card_file(path):
        open(os.path.join(path, "card"), "w").close()
        return True

    def with_settings(path):
        """The directory holds settings (the language set to English): a copy of one so made once for
        the run (the data directory's traps and the card's share it; tree_prepared.settle leaves it
        without the card's folder that a slow making run's card mount makes)."""
        prepared.copy(host, work, os.path.basename(path), "english")

    def with_settings_read_only(path):
        with_settings(path)
        return freeze(path)

    def with_areas_read_only(path):
        with_settings(path)
        return freeze(path, os.path.join("storage", "area-0.bin"), os.path.join("storage", "area-1.bin"))

    # A directory that takes no new file, as a full disk: the clock's offset cannot be kept.
    def with_no_new_files(path):
        with_settings(path)
        return freeze(path, "")

    # A symbolic link to nothing where the host makes or opens its folders and files: nothing could be
    # made or read through it.
    nowhere = os.path.join(work, "nowhere", "x")

    def linked(*where):
        def prepare(path):
            if where:
                os.makedirs(os.path.join(path, *where[:-1]), exist_ok=True)
            else:
                os.rmdir(path)
            os.symlink(nowhere, os.path.join(path, *where))
            return True
        return prepare

    def looped(*where):
        """Two links that lead to each other where the entry belongs."""
        def prepare(path):
            entry = os.path.join(path, *where) if where else path
            if where:
                os.makedirs(os.path.dirname(entry), exist_ok=True)
            else:
                os.rmdir(path)
            if os.path.lexists(entry + "-other"):
                os.remove(entry + "-other")
            os.symlink(entry + "-other", entry)
            os.symlink(entry, entry + "-other")
            return True
        return prepare

    def piped(*where):
        def prepare(path):
            if not where:
                os.rmdir(path)
            os.mkfifo(os.path.join(path, *where))
            return True
        return prepare

    # The card's own folder (the edition's, TK4) with what a user put on it.
    def on_card(*entries):
        def prepare(path):
            folder = os.path.join(path, "card", "TK4")
            os.makedirs(folder)
            for name, make in entries:
                make(os.path.join(folder, name))
            return True
        return prepare

    elsewhere = os.path.join(work, "elsewhere")
    shutil.rmtree(elsewhere, ignore_errors=True)
    os.makedirs(elsewhere)

    def card_folder(make):
        """Where the card's folder TK4 belongs: make(path) puts something else there."""
        def prepare(path):
            folder = os.path.join(path, "card", "TK4")
            if os.path.isdir(folder) and not os.path.islink(folder):
                shutil.rmtree(folder)
            os.makedirs(os.path.dirname(folder), exist_ok=True)
            make(folder)
            return True
        return prepare

    def write(path):
        with open(path, "w") as file:
            file.write("not a folder\n")

    def behind_a_link(path):
        real = os.path.join(work, "real-card")
        shutil.rmtree(real, ignore_errors=True)
        os.makedirs(real)
        os.symlink(real, os.path.join(path, "card"))
        return True

    # A card on a filesystem of few inodes: a user fills the rest while it runs. Only root mounts one.
    mounted = []

    def few_inodes(path):
        if os.geteuid() != 0 or subprocess.run(["mount", "-t", "tmpfs", "-o", "size=16m,nr_inodes=16", "tmpfs", path],
                                               stderr=subprocess.DEVNULL).returncode != 0:
            return False
        mounted.append(path)
        return True

    def fill_inodes(path):
        for number in range(64):
            try:
                open(os.path.join(path, "filler-%d" % number), "w").close()
            except OSError:
                return

    def with_card_read_only(path):
        """A data directory whose files are all read-only, the card's folders too (as a read-only copy
        or mount has them)."""
        with_settings(path)
        os.makedirs(os.path.join(path, "card", "TK4"))
        return all(freeze(target) for target in (os.path.join(path, "card", "TK4"), os.path.join(path, "card"), path))

    controller = "The controller shows:"
    cannot_use = "the controller cannot use it: "
    cases = [
        ("an empty --data", None, ["--get", "Language"], None, 2, 'Error: --data "": an empty name is no directory'),
        ("a card/ that is a file", "card-file", ["--headless"], with_card_file, 4, "card is a file"),
        ("a card/ that is a pipe", "card-pipe", ["--headless"], piped("card"), 4,
         "card is a pipe, where the folder with the memory card's files belongs"),
        ("a card/ that links to nothing", "card-link", ["--headless"], linked("card"), 4,
         "card, where the folder with the memory card's files belongs, is a symbolic link to %s, which does not"
         " exist" % nowhere),
        ("a storage/ that links to nothing", "storage-link", ["--get", "Language"], linked("storage"), 4,
         "storage, where the folder with the storage areas belongs, is a symbolic link to %s, which does not exist"
         % nowhere),
        ("a storage/ in a loop of links", "storage-loop", ["--get", "Language"], looped("storage"), 4,
         "storage, where the folder with the storage areas belongs, is a symbolic link in a loop (storage -> "),
        ("a storage area's file that links to nothing", "area-link", ["--get", "Language"],
         linked("storage", "area-1.bin"), 4, "area-1.bin, a storage area's file, is a symbolic link to"),
        ("a lock file that links to nothing", "lock-link", ["--get", "Language"], linked("lock"), 4,
         "lock, the data directory's lock file, is a symbolic link to"),
        ("a lock file in a loop of links", "lock-loop", ["--get", "Language"], looped("lock"), 4,
         "lock, the data directory's lock file, is a symbolic link in a loop (lock -> "),
        ("a --data that links to nothing", "data-link", ["--get", "Language"], linked(), 4,
         ": it is a symbolic link to %s, which does not exist" % nowhere),
        ("a --data in a loop of links", "data-loop", ["--get", "Language"], looped(), 4,
         ": it is a symbolic link in a loop (data-loop -> "),
        ("a pipe where --data belongs", "data-pipe", ["--get", "Language"], piped(), 4, ": it is a pipe, not a folder"),
        ("a storage area's file that is a folder", "area-folder", ["--get", "Language"],
         lambda path: os.makedirs(os.path.join(path, "storage", "area-1.bin")) or True, 4,
         "area-1.bin, a storage area's file, is a folder; move it away"),
        ("a lock file that is a folder", "lock-folder", ["--get", "Language"],
         lambda path: os.makedirs(os.path.join(path, "lock")) or True, 4,
         "lock, the data directory's lock file, is a folder; move it away"),
        # A pipe would hold the host up for good (opened to be written, it waits for a reader).
        ("a lock file that is a pipe", "lock-pipe", ["--get", "Language"], piped("lock"), 4,
         "lock, the data directory's lock file, is a pipe, not a file; move it away"),
        ("a read-only directory and --set", "read-only", ["--set", "Language=Deutsch"], with_settings_read_only, 1,
         "is read-only"),
        ("an empty read-only directory and --get", "empty-read-only", ["--get", "Language"], freeze, 1,
         "holds no settings"),
        ("read-only storage areas and --set", "areas-read-only", ["--set", "Language=Deutsch"], with_areas_read_only,
         1, "nothing can be kept in this run: storage area 1, which keeps the settings, is read-only"),
        ("a directory that takes no new file and --set Systemzeit", "no-new-files", ["--set", "Systemzeit=12:30"],
         with_no_new_files, 1, "Error: --set Systemzeit=12:30: the time set cannot be kept: the data directory does "
         "not take %s (" % os.path.join(work, "no-new-files", "clock-offset")),
        # The card. A pipe would hold the host up for good (opened to be read, it waits for a writer).
        ("a pipe on the card, loaded", "card-pipe-file",
         Console("sleep 2s", "card", "card load TK400001.SET"), on_card(("TK400001.SET", os.mkfifo)), 3,
         ["TK4/TK400001.SET on the card is a pipe, not a file"],
         [("Settings files:", "none; the next save writes TK400002.SET")]),
        ("a folder named as a settings file, loaded", "card-folder-file",
         Console("sleep 2s", "card", "card load TK400009.SET"), on_card(("TK400009.SET", os.makedirs)), 3,
         ["TK4/TK400009.SET on the card is a folder, not a file"],
         [("Settings files:", "none; the next save writes TK400010.SET")]),
        ("links on the card, loaded", "card-links",
         Console("sleep 2s", "card", *("card load TK40000%d.SET" % n for n in range(1, 5)), "card"),
         on_card(("TK400001.SET", lambda path: os.symlink("/dev/zero", path)),
                 ("TK400002.SET", lambda path: os.symlink(nowhere, path)),
                 ("TK400003.SET", lambda path: os.symlink("TK400003.SET-other", path)),
                 ("TK400003.SET-other", lambda path: os.symlink("TK400003.SET", path)),
                 ("TK400004.SET", lambda path: os.symlink(elsewhere, path))), 3,
         ["TK4/TK400001.SET on the card is a symbolic link to /dev/zero (a device)",
          "TK4/TK400002.SET on the card is a symbolic link to %s, which does not exist" % nowhere,
          "TK4/TK400003.SET on the card is a symbolic link in a loop (TK400003.SET -> TK400003.SET-other -> ",
          "TK4/TK400004.SET on the card is a symbolic link to %s (a folder)" % elsewhere],
         [("Settings files:", "none; the next save writes TK400005.SET"), (controller, "card in and ready")]),
        ("a file where the card's folder TK4 belongs", "card-tk4-file",
         Console("sleep 3s", "card", "card save"), card_folder(write), 1,
         [cannot_use + "TK4 on the card is a file, not a folder"],
         [(controller, cannot_use + "TK4 on the card is a file, not a folder")]),
        ("the card's folder TK4 made a file while the card is in", "card-tk4-file-later",
         Console("card save", card_folder(write), "card save", "card"), None, 1,
         [cannot_use + "TK4 on the card is a file, not a folder"],
         [(controller, cannot_use + "TK4 on the card is a file, not a folder")]),
        ("a link to nothing where the card's folder TK4 belongs", "card-tk4-link",
         Console("sleep 3s", "card", "card save"), card_folder(lambda path: os.symlink(nowhere, path)), 1,
         [cannot_use + "TK4 on the card is a symbolic link to %s, which does not exist" % nowhere],
         [(controller, cannot_use + "TK4 on the card is a symbolic link to %s, which does not exist" % nowhere)]),
        ("the card's folder removed while the card is in", "card-removed",
         Console("card save", lambda path: shutil.rmtree(os.path.join(path, "card")), "card save", "card"), None, 0,
         [], [("Settings saved to", "TK400000.SET"), (controller, "card in and ready"),
              ("Settings files:", "TK400000.SET; the next save writes TK400001.SET")]),
        ("a card/ that links to a folder", "card-behind-link", Console("card save", "card"), behind_a_link, 0,
         [], [("Settings saved to", "TK400000.SET"), ("Settings files:", "TK400000.SET; the next save writes")]),
        ("a card out of inodes", "card-inodes", Console("sleep 2s", fill_inodes, "card save", "card"), few_inodes, 1,
         ["the card failed: TK4/SETTINGS.TMP cannot be made on the card: no space left on the device"],
         [("Card:", "its last write failed: TK4/SETTINGS.TMP cannot be made on the card: no space left on the"
           " device")]),
        ("a read-only data directory, its card too", "card-read-only", Console("card save", "card"),
         with_card_read_only, 1, ["the card failed: TK4/SETTINGS.TMP cannot be made on the card: "],
         [("Card:", "its last write failed: TK4/SETTINGS.TMP cannot be made on the card: ")]),
    ]
    cases = [row for row in cases if isinstance(row[2], Console) == card_rows]
    # The command line's rows are refused before the controller starts, but for the two that its
    # storage refuses: they run in one JVM, which runs in the current directory of all the rows
    # (left empty by each).
    cwd = fresh(work, "cwd")
    refusals = prestart.Refusals(host, cwd)
    started = ("areas-read-only", "no-new-files")
    for number, (case, name, args, prepare, wanted, errors, *shows) in enumerate(cases):
        data = fresh(work, name) if name else ""
        if prepare is not None and not prepare(data):
            print("skip   %s: the filesystem has no read-only flag for root, or no filesystem of few inodes could be"
                  " mounted" % case)
            continue
        try:
            if isinstance(args, Console):
                status, output = console(host, data, args.steps, cwd)
            elif name in started:
                status, out, err = run(host, ["--data", data] + args, stdin="", cwd=cwd)
                output = out + err
            else:
                status, out, err, _ = refusals.run(["--data", data] + args, agree=check if number == 0 else None)
                output = out + err
        finally:
            if name:
                for path in (os.path.join(data, "card", "TK4"), os.path.join(data, "card")):
                    if os.path.isdir(path) and not os.path.islink(path):
                        unfreeze(path)
                unfreeze(data)
            if data in mounted:
                subprocess.run(["umount", data])
        if isinstance(args, Console):
            # Each refusal one line, in the order of the commands; the console's other lines as said.
            told = [line for line in output.splitlines() if line.startswith("Error: ")]
            check(status == wanted and len(told) == len(errors) and all(e in line for e, line in zip(errors, told))
                  and all(any(line.startswith(start) and text in line for line in output.splitlines())
                          for start, text in shows[0]) and "Exception" not in output,
                  "%s: %d Error: line(s) naming the cause, the card's lines alike, status %d (%d)"
                  % (case, len(errors), wanted, status), output)
        else:
            # Only a wrong command line points to the help.
            lines = [line for line in output.splitlines() if wanted != 2 or line != "See run.sh --help."]
            check(status == wanted and len(lines) == 1 and lines[0].startswith("Error: ") and errors in lines[0],
                  "%s: one Error: line, status %d (%d)" % (case, wanted, status), output)
        check(os.listdir(cwd) == [], "%s: nothing made in the current directory" % case, " ".join(os.listdir(cwd)))
        for made in os.listdir(cwd):
            shutil.rmtree(os.path.join(cwd, made), ignore_errors=True)
            if os.path.lexists(os.path.join(cwd, made)):
                os.remove(os.path.join(cwd, made))
    check(not os.path.lexists(os.path.dirname(nowhere)), "nothing made where the links lead")
    if card_rows:
        check(os.listdir(elsewhere) == [], "nothing made in the folder a link on the card leads to")
        check(os.path.isfile(os.path.join(work, "real-card", "TK4", "TK400000.SET")),
              "a card/ that links to a folder keeps its files in that folder")
    else:
        check(os.path.isfile(os.path.join(work, "read-only", "storage", "area-1.bin")),
              "the read-only case had settings")


# ---- targets: the files a user names, and the data directory's own files

# A bound against a hang only: every case below ends by itself (the host waits 10 s at the most for
# the other end of a pipe); one that hangs fails here instead of holding the test up for good.
HANG = 150


def run_bytes(host, args, stdin=b"", env=None, cwd=None):
    """Runs the host to its end with arguments that may be bytes; (status, stdout bytes, stderr text)."""
    try:
        result = subprocess.run([host] + args, input=stdin, stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                                timeout=HANG, env=env, cwd=cwd)
    except subprocess.TimeoutExpired:
        return None, b"", "(still running after %d s: it waits without bound)" % HANG
    return result.returncode, result.stdout, result.stderr.decode("utf-8", "replace")


def run_text(host, args, stdin="", env=None, cwd=None):
    """As run_bytes; (status, stdout and stderr as text)."""
    status, out, err = run_bytes(host, args, stdin.encode(), env, cwd)
    return status, out.decode("utf-8", "replace") + err


def one_error(what, status, output, wanted, says):
    """A refusal: status, one Error: line that says it, no trace of an exception."""
    errors = [line for line in output.splitlines() if line.startswith("Error: ")]
    check(status == wanted and len(errors) == 1 and says in errors[0] and "Exception" not in output,
          "%s: one Error: line, status %d (%s)" % (what, wanted, status), output)


class Pipe:
    """A named pipe and the program at its other end: none, one that reads (or writes) it whole, or one
    that opens it with a small buffer and takes nothing."""

    def __init__(self, path):
        self.path = path
        if os.path.lexists(path):
            os.remove(path)
        os.mkfifo(path)
        self.got = None
        self.thread = None
        self.held = None

    def reader(self):
        def read():
            with open(self.path, "rb") as f:
                self.got = f.read()
        self.thread = threading.Thread(target=read, daemon=True)
        self.thread.start()
        return self

    def writer(self, content):
        def write():
            with open(self.path, "wb") as f:
                f.write(content)
        self.thread = threading.Thread(target=write, daemon=True)
        self.thread.start()
        return self

    def stalled(self):
        """Open for reading and writing (so the host's open does not wait), 4 KiB of room, never read."""
        self.held = os.open(self.path, os.O_RDWR)
        fcntl.fcntl(self.held, fcntl.F_SETPIPE_SZ, 4096)
        return self

    def close(self):
        """Lets a reader or writer of ours that still waits for the host go."""
        for flags in (os.O_WRONLY | os.O_NONBLOCK, os.O_RDONLY | os.O_NONBLOCK):
            try:
                os.close(os.open(self.path, flags))
            except OSError:
                pass
        if self.thread is not None:
            self.thread.join(timeout=HANG)
        if self.held is not None:
            os.close(self.held)


def console_answers(host, data, commands, *options, env=None, cwd=None):
    """Runs the headless console (held time) through the commands; (each command's lines, the lines
    after them, the exit status). A command that does not answer within HANG seconds fails the case."""
    process = subprocess.Popen([host, "--headless", "--no-frames", "--speed", "0", "--data", data, *options],
                               stdin=subprocess.PIPE, stdout=subprocess.PIPE, stderr=subprocess.STDOUT, env=env,
                               cwd=cwd)
    lines = queue.Queue()

    def read():
        for line in process.stdout:
            lines.put(line.decode("utf-8", "replace").rstrip("\n"))
        lines.put(None)

    threading.Thread(target=read, daemon=True).start()

    def until(mark):
        got = []
        while True:
            try:
                line = lines.get(timeout=HANG)
            except queue.Empty:
                line = None
            if line is None or line == mark:
                return got, line is not None
            got.append(line)

    answers = []
    try:
        for number, command in enumerate(commands):
            process.stdin.write((command if isinstance(command, bytes) else command.encode()) + b"\necho @@%d\n" % number)
            process.stdin.flush()
            got, answered = until("@@%d" % number)
            answers.append(got)
            if not answered:
                break
        process.stdin.close()
        rest, _ = until(None)
        status = process.wait(timeout=HANG)
    except (subprocess.TimeoutExpired, OSError):
        status, rest = None, ["(the host did not end)"]
    finally:
        if process.poll() is None:
            process.kill()
            process.wait()
    # The start's lines come before the first command's.
    return answers, rest, status


def differing(got, wanted):
    """Where two exports differ, in words: the settings buffers and the first byte."""
    if got == wanted:
        return "alike"
    common = min(len(got), len(wanted))
    apart = [at for at in range(common) if got[at] != wanted[at]] or [common]
    buffers = sorted({at // 512 for at in apart})
    return "%d and %d bytes, first difference at byte %d, in settings buffers %s" % (len(got), len(wanted), apart[0],
                                                                                   buffers[:10])


def head(path):
    """The first 8 bytes of a file (a PNG's signature)."""
    with open(path, "rb") as f:
        return f.read(8)


def section_targets(host, work):
    """The files a user names: pipes that no program serves, the data directory's own files however
    they are reached, long names and names in bytes, links that lead nowhere, the killed writes'
    temporary files. The cases run side by side, each on a data directory of its own; the pipes'
    each waits its 10 s."""
    # The export that the other cases compare with is made further on, before they run (with the
    # exports that succeed, in one run).
    cases = []
    waiting = []
    # The refusals before the controller starts, in one JVM (prestart.py).
    refusals = prestart.Refusals(host)

    def refused(args, agree=None, timeout=300, by=None):
        """As run_text, for a case refused before the controller starts (in the JVM BY, else the
        test's); one not over within timeout seconds says so in its output, with no status."""
        try:
            status, out, err, _ = (by or refusals).run(args, timeout=timeout, agree=agree)
        except subprocess.TimeoutExpired:
            return None, "(still running after %d s: it waits without bound)" % timeout
        return status, out + err

    def case(function):
        cases.append(function)
        return function

    def waits(function):
        waiting.append(function)
        return function

    # -- Pipes: each one whose other end no program holds is refused in one line within seconds,
    # at the start, in the console and at the stop; one with a program there works.
    pipes = fresh(work, "pipes")
    no_reader = "cannot write PIPE: no program reads the pipe (none opened it within 10 s)"
    no_writer = "cannot read PIPE: no program writes into the pipe (none opened it within 10 s)"
    pipe_cases = {}
    # The configuration files are read before the controller starts: their rows are refusals of the
    # command line, each waiting its 10 s in a refusals' JVM of its own (side by side).
    before_start = ("config", "config-blob")
    waiting_refusals = {name: prestart.Refusals(host) for name in before_start}
    # (name, arguments, status, what it says, the program at the other end, standard input)
    for name, args, wanted, says, serve, stdin in (
            ("export", ["--export", "PIPE"], 4, "Error: --export PIPE: " + no_reader, None, b""),
            ("import", ["--import", "PIPE"], 4, "Error: --import PIPE: " + no_writer, None, b""),
            ("config", ["--config", "PIPE"], 4, "Error: --config PIPE: " + no_writer, None, b""),
            ("config-blob", ["--config-blob", "customization-id=PIPE"], 4,
             "Error: --config-blob customization-id=PIPE: " + no_writer, None, b""),
            ("png-at-stop", ["--headless", "--no-frames", "--png", "PIPE"], 4, "Error: --png PIPE: " + no_reader, None,
             b""),
            ("png-console", ["--headless", "--no-frames"], 4, "Error: png PIPE: " + no_reader, None,
             b"png " + os.fsencode(os.path.join(pipes, "png-console")) + b"\n"),
            ("export-stalled", ["--export", "PIPE"], 4, "Error: --export PIPE: cannot write PIPE: the program at the "
             "other end of the pipe took nothing more for 10 s", Pipe.stalled, b""),
            ("import-served", ["--import", "PIPE"], 0, "Imported 7704 settings from PIPE",
             lambda pipe: pipe.writer(export), b"")):
        def pipe_case(name=name, args=args, wanted=wanted, says=says, serve=serve, stdin=stdin, data=None, first=()):
            """The row's case, on a new data directory or on DATA with FIRST's value commands before it;
            its output."""
            pipe = Pipe(os.path.join(pipes, name))
            if serve:
                serve(pipe)
            argv = ["--data", data or fresh(work, "pipe-" + name)] + list(first) + [a.replace("PIPE", pipe.path)
                                                                                for a in args]
            try:
                if name in before_start:
                    # Two that wait without bound, one after the other, fail within HANG.
                    status, text = refused(argv, timeout=HANG // 2, by=waiting_refusals[name])
                    out, err = text.encode(), ""
                else:
                    status, out, err = run_bytes(host, argv, stdin=stdin)
            finally:
                pipe.close()
            output = out.decode("utf-8", "replace") + err
            says = says.replace("PIPE", pipe.path)
            if wanted:
                one_error("a pipe: " + name, status, output, wanted, says)
                check(not args[0].startswith("--headless") or "Stopped." in output,
                      "a pipe: %s: the host stops" % name, output)
            else:
                check(status == 0 and says in output, "a pipe: %s: status 0, says %r (%s)" % (name, says, status),
                      output)
            return output
        pipe_cases[name] = pipe_case
    # The served import is the start after the SIGTERMs' (terminated runs it): it reads their save first.
    waiting.extend(function for name, function in pipe_cases.items() if name != "import-served"
                   and name not in before_start)
    # The configuration's rows begin now, while the cases are set up: their 10 s then end about when
    # the other cases do.
    configuration = concurrent.futures.ThreadPoolExecutor(max_workers=len(before_start))
    configured = [configuration.submit(pipe_cases[name]) for name in before_start]

    def picture_stopped(name, folder, language, again):
        """A host on folder whose stop's picture finds no reader, stopped by SIGTERM (sent again and
        again with again) after it set the language; (its status, its output, what its start read of
        the language: the last run's save)."""
        pipe = Pipe(os.path.join(pipes, name))
        session = Session(host, folder, "--no-frames", "--png", pipe.path, card=False)
        try:
            read = session.say("get Language", "Language = ")
            session.say("set Language=%s\necho @@set" % language, "@@set")
            status = None
            for _ in range(int(HANG / 0.5) if again else 1):
                session.process.send_signal(signal.SIGTERM)
                try:
                    status = session.process.wait(timeout=0.5 if again else HANG)
                    break
                except subprocess.TimeoutExpired:
                    pass
            while status is not None and (line := session.lines.get(timeout=HANG)) is not None:
                session.output.append(line)
        finally:
            session.stop()
            pipe.close()
        return status, "".join(session.output), read

    @waits
    def terminated():
        # SIGTERM while the stop's picture finds no reader: the host ends, having saved (the next
        # start, the second case's, reads it; the served import's start reads what the second saved).
        # Further signals while the stop's picture waits for a reader, once it said so, end that wait
        # at once (the settings are saved by then): the stop is cut short, status 1. One that comes
        # before that line cuts nothing; one after a line that the save waits (a busy machine's
        # stop may still save) ends the host there and says what may be lost; the next start then
        # reads the last whole save.
        folder = fresh(work, "pipe-terminated")
        status, output, _ = picture_stopped("terminated", folder, "English", False)
        again, again_output, after = picture_stopped("terminated-again", folder, "Italiano", True)
        check(status == 4 and "Stopped." in output and no_reader.replace("PIPE", os.path.join(pipes, "terminated"))
              in output and "Language = English" in after, "SIGTERM while the picture waits for a pipe: the host "
              "ends with the picture's error, having saved (status %s)" % status, output + after)
        status, output = again, again_output
        after = pipe_cases["import-served"](data=folder, first=["--get", "Language"])
        said = output.splitlines()
        # The stop's line that it waits: on a call (the save's, the picture's) or on the pipe's reader.
        call_waits = re.compile(r"The stop waits for ")
        any_waits = re.compile(r"The stop waits for |The display goes to .*: the stop waits up to ")

        def after_wait_line(words, waits_line):
            """Whether the first line that holds WORDS comes after the first that says the stop waits
            (WAITS_LINE): only a request after that line ends a wait or cuts the save."""
            waits = [at for at, line in enumerate(said) if waits_line.match(line)]
            found = [at for at, line in enumerate(said) if words in line]
            return bool(waits and found) and found[0] > waits[0]
        waited = (status == 1 and after_wait_line("the host was stopped meanwhile", any_waits)
                  and "Language = Italiano" in after)
        # Only a save still under way can be cut, so the line came of a call of the save's.
        cut = (status == 1 and after_wait_line("Error: stopped again while the settings were being saved", call_waits)
               and re.search(r"Language = (Italiano|English)", after) is not None)
        # A busy machine's host may still be ending the cut wait when the next signal comes: that one
        # ends it at once, the settings saved.
        ended = (status == 1 and after_wait_line("Error: stopped again: no setting is lost.", any_waits)
                 and "Language = Italiano" in after)
        check(waited or cut or ended, "SIGTERM again while the stop's picture waits for a pipe: once the stop said "
              "that it waits, the wait ends at once, having saved, or the save is cut short and said so, status 1 "
              "(status %s)" % status, output + after)

    # The pipes' cases wait for their 10 s each: they begin now, all at once, while the others are set up.
    idle = concurrent.futures.ThreadPoolExecutor(max_workers=len(waiting))
    waited = [idle.submit(function) for function in waiting]

    # -- The data directory's own files, however named: refused, each left as it was. The command
    # line's cases run on one directory, the console's on another (each host on its own).
    def with_own_files(name, copy_of=None):
        """A data directory that holds every own file: made by a host, or a copy of one so made."""
        folder = fresh(work, name)
        if copy_of is None:
            status, output = run_text(host, ["--data", folder, "--input", "S1=45C", "--headless"],
                                      stdin="set Systemzeit=12:30\n")
        else:
            shutil.copytree(copy_of, folder, symlinks=True, dirs_exist_ok=True)
            status, output = 0, "(a copy of %s)" % copy_of
        own = [os.path.join(folder, part) for part in ("lock", os.path.join("storage", "area-0.bin"),
                                                        os.path.join("storage", "area-1.bin"), "clock-offset", "inputs",
                                                        "article")]
        check(status == 0 and all(os.path.isfile(path) for path in own), "%s holds the own files" % name, output)
        return folder, own

    data, own = with_own_files("data")
    # The command line's cases and a clock-offset of 3 GiB begin on copies of it, made before any
    # case runs: a host's start each is saved.
    lines_data, lines_own = with_own_files("data-lines", data)
    huge_clock = os.path.join(work, "huge-clock")
    shutil.rmtree(huge_clock, ignore_errors=True)
    shutil.copytree(data, huge_clock, symlinks=True)
    # A ".." is taken where the system takes it: after a folder that is there (the card's folder is
    # made once the controller mounts the card, which a short run may not reach).
    os.makedirs(os.path.join(data, "card"), exist_ok=True)
    identities = {path: os.stat(path).st_ino for path in own + lines_own}
    ways = fresh(work, "ways")
    os.symlink(os.path.join(data, "inputs"), os.path.join(ways, "link-to-inputs"))
    os.symlink(data, os.path.join(ways, "data-link"))
    os.link(os.path.join(data, "storage", "area-1.bin"), os.path.join(ways, "hard-area-1.bin"))
    os.symlink(lines_data, os.path.join(ways, "lines-link"))
    os.link(os.path.join(lines_data, "storage", "area-0.bin"), os.path.join(ways, "hard-area-0.bin"))
    own_targets = own + [os.path.join(ways, "link-to-inputs"), os.path.join(ways, "data-link", "clock-offset"),
                         os.path.join(data, "card", "..", "storage", "area-1.bin"), os.path.join(ways, "hard-area-1.bin")]

    @case
    def own_command_line():
        for args in (["--headless", "--no-frames", "--png", lines_own[2]], ["--export", lines_own[4]],
                     ["--export", os.path.join(ways, "lines-link", "clock-offset")],
                     ["--export", os.path.join(lines_data, "storage", "..", "lock")],
                     ["--export", os.path.join(ways, "hard-area-0.bin")], ["--export", lines_own[5]]):
            status, output = refused(["--data", lines_data] + args)
            one_error(" ".join(args) + " (an own file of the data directory)", status, output, 4,
                      "the host keeps its own file there")

    # -- Names: long ones fit with their temporary name; bytes that are not UTF-8 are refused, not
    # changed; a C locale takes UTF-8 names.
    names = fresh(work, "names")
    long_names = [os.path.join(names, "a" * (length - 4) + ".png") for length in range(237, 257)] + [
        os.path.join(names, "\u00e9" * 127), os.path.join(names, "a" + "\u00e9" * 127)]

    fits = [os.path.join(names, "e" * (length - 4) + ".set") for length in (238, 255)]

    @case
    def long_exports():
        # (The names that fit are written by the run of exports_at_once.)
        status, output = refused(["--data", fresh(work, "long"), "--export", os.path.join(names, "e" * 252 + ".set")])
        one_error("--export to a name of 256 bytes", status, output, 4, "the name is too long")

    c_locale = {key: value for key, value in os.environ.items() if not key.startswith("LC_")}
    c_locale["LANG"] = "C"

    @case
    def bytes_and_locales():
        folder = fresh(work, "bytes")
        for what, args, says in (
                ("--export to a name with a byte that is not UTF-8",
                 [b"--data", os.fsencode(fresh(work, "bytes-data")), b"--export",
                  os.path.join(os.fsencode(folder), b"bad\xff.set")], "bad\\xff.set: the name holds bytes that are not UTF-8"),
                ("--data with a byte that is not UTF-8", [b"--data", os.path.join(os.fsencode(folder), b"d\xff"),
                                                          b"--get", b"Language"],
                 "d\\xff: the name holds bytes that are not UTF-8")):
            status, out, err = run_bytes(host, args)
            one_error(what, status, out.decode("utf-8", "replace") + err, 4, says)
        check(os.listdir(folder) == [], "names with bytes that are not UTF-8 make no file of other bytes",
              repr(os.listdir(os.fsencode(folder))))
        cafe = os.path.join(folder, "caf\u00e9.set")
        status, output = run_text(host, ["--data", fresh(work, "c-locale"), "--export", cafe], env=c_locale)
        check(status == 0 and os.listdir(os.fsencode(folder)) == [b"caf\xc3\xa9.set"] and output.isascii(),
              "LANG=C: --export caf\u00e9.set writes that name, its lines in ASCII (status %s)" % status, output)

    # -- Killed writes: the temporary files they left are removed by the next write of that file,
    # whatever runs under their process number (this test's own), never one a process holds
    # locked, nor another file's.
    leftovers = fresh(work, "leftovers")
    ended = subprocess.Popen(["true"])
    ended.wait()
    dead, alive = ended.pid, os.getpid()
    # (name, whether it stays)
    left = {".mine.set.%d-0badc0de.tmp" % dead: False, ".mine.set.%d-12345678.tmp" % alive: False,
            ".mine.set.%d-aaaaaaaa.tmp" % dead: True, ".mine.set.notes.tmp": True,
            ".other.set.%d-0badc0de.tmp" % dead: True}
    for name in left:
        open(os.path.join(leftovers, name), "w").close()
    locked = open(os.path.join(leftovers, ".mine.set.%d-aaaaaaaa.tmp" % dead), "r+")
    fcntl.lockf(locked, fcntl.LOCK_EX)
    inputs_left = os.path.join(data, ".inputs.%d-0badc0de.tmp" % dead)
    open(inputs_left, "w").close()

    # The exports that succeed, in one run on a new data directory, before the cases that compare
    # with its export: to a file (the export the others compare with), into a pipe a program reads
    # (held against that file, so that only the pipe is tried there), to the long names that fit,
    # over what killed writes of a file left, and to standard output, which must hold the export alone.
    exported = os.path.join(work, "reference.set")
    if os.path.lexists(exported):
        os.remove(exported)
    pipe = Pipe(os.path.join(pipes, "export-read")).reader()
    try:
        status, out, err = run_bytes(host, ["--data", fresh(work, "reference"), "--export", pipe.path,
                                            "--export", exported, "--export", fits[0], "--export", fits[1],
                                            "--export", os.path.join(leftovers, "mine.set"), "--export", "/dev/stdout"],
                                     cwd=work)
    finally:
        pipe.close()
    standard = (status, out, err)
    export = b""
    if os.path.isfile(exported):
        with open(exported, "rb") as f:
            export = f.read()
    check(status == 0 and len(export) == 56320, "a new data directory's export (%d bytes)" % len(export), err)
    check(status == 0 and len(export) == 56320 and pipe.got == export,
          "a pipe a program reads takes the export whole (status %s, %s bytes, %s)"
          % (status, len(pipe.got or b""), differing(pipe.got or b"", export)), err)
    check(status == 0 and all(os.path.isfile(target) for target in fits), "--export to names of 238 and 255 bytes",
          err)
    present = set(os.listdir(leftovers))
    check(status == 0 and all((name in present) == stays for name, stays in left.items()),
          "an export removes only what a killed write of that file left", " ".join(sorted(present)))

    # -- Links and folders that do not exist, in the words of what they are; the data directory's
    # inputs and clock-offset as links are refused as its other files are, or followed.
    linked = fresh(work, "linked")
    os.symlink(os.path.join("missing", "x.set"), os.path.join(linked, "link.set"))
    os.symlink("loop", os.path.join(linked, "loop"))
    nowhere = os.path.join(work, "nowhere", "x")

    def looped_storage(path):
        os.symlink("L", os.path.join(path, "L"))
        os.symlink(os.path.join("L", "x"), os.path.join(path, "storage"))

    def own_link(name, target):
        return lambda path: os.symlink(target, os.path.join(path, name))

    # (case, how the data directory is prepared, arguments, what the Error: line says; DATA is the directory)
    for what, prepare, args, says in (
            ("--export through a link into a missing folder", None, ["--export", os.path.join(linked, "link.set")],
             "cannot write %s: the folder %s does not exist" % (os.path.join(linked, "link.set"),
                                                                os.path.join(linked, "missing"))),
            ("--export into a folder that is a link in a loop", None,
             ["--export", os.path.join(linked, "loop", "x.set")],
             "%s is a symbolic link in a loop (loop -> loop)" % os.path.join(linked, "loop")),
            ("a storage/ whose way loops", looped_storage, ["--get", "Language"],
             "is a symbolic link to L/x, which cannot be reached: DATA/L is a symbolic link in a loop (L -> L);"
             " remove a link of the loop"),
            ("inputs in a loop of links", own_link("inputs", "inputs"), ["--get", "Language"],
             "inputs, the inputs file, is a symbolic link in a loop (inputs -> inputs); remove a link of the loop"),
            ("inputs that links to nothing", own_link("inputs", nowhere), ["--get", "Language"],
             "inputs, the inputs file, is a symbolic link to %s, which does not exist" % nowhere),
            ("clock-offset in a loop of links", own_link("clock-offset", "clock-offset"), ["--get", "Language"],
             "clock-offset, the clock's offset file, is a symbolic link in a loop (clock-offset -> clock-offset)"),
            ("clock-offset that links to nothing", own_link("clock-offset", nowhere), ["--get", "Language"],
             "clock-offset, the clock's offset file, is a symbolic link to %s, which does not exist" % nowhere)):
        def link_case(what=what, prepare=prepare, args=args, says=says):
            folder = fresh(work, "link-" + re.sub(r"\W+", "-", what))
            if prepare:
                prepare(folder)
            links = [name for name in ("inputs", "clock-offset") if os.path.islink(os.path.join(folder, name))]
            status, output = refused(["--data", folder] + args, agree=check if what.startswith("inputs in") else None)
            one_error(what, status, output, 4, says.replace("DATA", folder))
            check(all(os.path.islink(os.path.join(folder, name)) for name in links),
                  what + ": the link stays", " ".join(os.listdir(folder)))
        cases.append(link_case)

    @case
    def followed_links():
        # inputs and clock-offset that link to files elsewhere: written there, the links stay.
        folder = fresh(work, "followed")
        shared = fresh(work, "shared")
        for name in ("inputs", "clock-offset"):
            open(os.path.join(shared, name), "w").close()
            os.symlink(os.path.join(shared, name), os.path.join(folder, name))
        answers, rest, status = console_answers(host, folder, ["input S1 45C", "set Systemzeit=12:30"])
        kept = {}
        for name in ("inputs", "clock-offset"):
            with open(os.path.join(shared, name)) as f:
                kept[name] = f.read()
        check(status == 0 and all(os.path.islink(os.path.join(folder, name)) for name in kept)
              and "\n0 32 " in kept["inputs"] and re.fullmatch(r"-?\d+\n", kept["clock-offset"]),
              "inputs and clock-offset that link to files elsewhere: the links stay, the files hold them",
              repr(kept) + "\n" + "\n".join(rest))

    @case
    def standard_output():
        status, out, err = standard
        check(status == 0 and out == export and "Exported 7704 settings" in err and "Stopped." in err,
              "--export /dev/stdout: standard output holds the export alone, the host's lines go to standard error "
              "(%d bytes)" % len(out), err)

    @case
    def huge_clock_offset():
        # A copy of a data directory where a time was set.
        folder = huge_clock
        offset = os.path.join(folder, "clock-offset")
        with open(offset, "r+b") as f:
            f.truncate(3 << 30)
        for args, shows in ((["--get", "Systemdatum"], "Systemdatum = "),
                            (["--set", "Language=English"], "Language = English")):
            status, output = run_text(host, ["--data", folder] + args)
            told = [line for line in output.splitlines() if line.startswith("Clock: ")]
            check(status == 0 and shows in output and "Exception" not in output and told == [
                "Clock: %s holds %d bytes, more than a time set can (64); the clock follows the PC's time." % (
                    offset, 3 << 30)], "a clock-offset of 3 GiB: %s goes on with the PC's time, told in a line"
                  % args[0], output)
        os.remove(offset)

    # -- Read-only mounts (only root mounts one): the command line's export and the console's png.
    read_only = os.path.join(work, "read-only")
    os.makedirs(read_only, exist_ok=True)
    mounted = os.geteuid() == 0 and subprocess.run(["mount", "-t", "tmpfs", "-o", "ro,size=1m", "tmpfs", read_only],
                                                  stderr=subprocess.DEVNULL).returncode == 0
    if mounted:
        @case
        def read_only_export():
            target = os.path.join(read_only, "x.set")
            status, output = refused(["--data", fresh(work, "read-only-data"), "--export", target])
            one_error("--export on a read-only mount", status, output, 4,
                      "cannot write %s: the file system is read-only" % target)
    else:
        print("skip   a read-only mount: only root mounts one")

    # -- One console session on the data directory: its own files refused, the long names written,
    # a link into a missing folder, a name with blanks, a line that is not UTF-8, an input set (which
    # removes what a killed write of the inputs left), a read-only mount.
    blank = os.path.join(names, "my file.png")
    commands = (["png " + target for target in own_targets] + ["png " + name for name in long_names]
                + ["png " + os.path.join(linked, "link.set"), "png " + blank, b"png bad\xff.png", "input S1 40C"]
                + (["png " + os.path.join(read_only, "x.png")] if mounted else []))

    @case
    def console_session():
        answers, rest, status = console_answers(host, data, commands, cwd=names)
        answers += [[]] * (len(commands) - len(answers))
        text = "\n".join

        def written(name):
            # The controller's time is held: nothing is drawn before the time runs.
            return ["Display written to " + name + " (nothing drawn yet: the picture is blank)"]
        for target, got in zip(own_targets, answers):
            one_error("console: png " + target, 4, text(got), 4, "the host keeps its own file there")
        at = len(own_targets)
        for name, got in zip(long_names, answers[at:]):
            size = len(os.fsencode(os.path.basename(name)))
            if size <= 255:
                check(got == written(name) and os.path.isfile(name),
                      "console: png to a name of %d bytes" % size, text(got))
            else:
                one_error("console: png to a name of %d bytes" % size, 4, text(got), 4, "the name is too long")
        at += len(long_names)
        link, spaced, other_bytes, inputs = answers[at:at + 4]
        one_error("console: png through a link into a missing folder", 4, text(link), 4,
                  "the folder %s does not exist" % os.path.join(linked, "missing"))
        check(spaced == written(blank) and os.path.isfile(blank), "console: png my file.png",
              text(spaced))
        one_error("console: a line with a byte that is not UTF-8", 2, text(other_bytes), 2,
                  "the line holds bytes that are not UTF-8 text")
        check(not os.path.exists(inputs_left), "an input set removes what a killed write of the inputs left",
              text(inputs))
        check(os.listdir(names) and not any(name.endswith(".tmp") for name in os.listdir(names)),
              "no temporary file is left beside the long names")
        if mounted:
            one_error("console: png on a read-only mount", 4, text(answers[at + 4]), 4,
                      "cannot write %s: the file system is read-only" % os.path.join(read_only, "x.png"))
        check(status == 4, "console: the status of the first failure, 4 (%s)" % status, text(rest))

    try:
        with concurrent.futures.ThreadPoolExecutor(max_workers=4) as pool:
            futures = [pool.submit(function) for function in cases]
            for future in waited + futures + configured:
                future.result()
    finally:
        idle.shutdown()
        configuration.shutdown()
        fcntl.lockf(locked, fcntl.LOCK_UN)
        locked.close()
        if mounted:
            subprocess.run(["umount", read_only])
    # The console's input set writes its inputs anew; no own file holds a picture or an export.
    rewritten = os.path.join(data, "inputs")
    changed = [path for path in own + lines_own if path != rewritten and os.stat(path).st_ino != identities[path]]
    written = [path for path in own + lines_own if head(path) in (b"\x89PNG\r\n\x1a\n", export[:8])]
    check(changed == [] and written == [], "the data directory's own files are the ones they were (none replaced)",
          "replaced: %s; written over: %s" % (" ".join(changed), " ".join(written)))


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--host", required=True)
    parser.add_argument("--work", required=True)
    parser.add_argument("section", choices=["card", "damage", "dirs", "dir_traps", "card_traps", "targets"])
    args = parser.parse_args()
    os.makedirs(args.work, exist_ok=True)
    args.host = os.path.abspath(args.host)
    {"card": section_card, "damage": section_damage, "dirs": section_dirs,
     "dir_traps": lambda host, work: section_traps(host, work, False),
     "card_traps": lambda host, work: section_traps(host, work, True), "targets": section_targets}[args.section](
        args.host, args.work)
    if FAILURES:
        print("%d check(s) failed" % len(FAILURES))
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
