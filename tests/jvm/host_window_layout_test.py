#!/usr/bin/env python3
"""The window keeps every input in sight whatever the controller shows. On a virtual X display
of 1280 x 1024 with a window manager (openbox), the host runs the solar plant of the README's
scenario (article 1, scheme 1-1-1, S1 80C, S2 20C) until its pump's relay R1 and the 0-10 V
output A are on. Then, at the window's opening size and at the least size the window manager
lets it take, each input's name, value field, unit and reading stand uncut in the window (the
names, fields, units and the sensors' readings whole) and the outputs' texts whole. A click into
a field selects its text (12 typed into S3's "0.0" sets 12 ohms, the inputs file says), and so
does Tab (into S1's); a refusal stands whole in the window's note, however long, and in the
field's tooltip; a larger window gives the readings more room.

The window is read from its components' places on the screen, as a Java agent in the host's JVM
writes them on request (tests/jvm/java/.../WindowTree.java); keys and clicks are a person's,
through XTEST (native/window_keys.cpp). Every wait ends on what it waits for: a state of the
window, a file's content. A check on the window passes as soon as it holds once the layout is
done, and fails once the window stands still (two readings alike) without it holding.

  host_window_layout_test.py --host RUN_HOST --work DIR --window-tree JAR --window-keys WINDOW_KEYS
      [--xvfb XVFB] [--window-manager OPENBOX]

Exit status 0 passes, 1 fails, 77 skips (no Xvfb or no openbox).
"""

import argparse
import json
import os
import shutil
import subprocess
import sys
import time

import host_start_test as window
from host_tool_test import check, report

# A safety net only: each wait ends when the window or the file shows what it waits for.
DEADLINE = 120
INPUTS = ["S%d" % n for n in range(1, 11)] + ["Ga1", "Ga1.2", "Ga2", "Ga2.2", "IMP"]
# The sensor inputs' readings are short enough to stand whole at any size.
SENSORS = INPUTS[:10]
ON = {"relay R1": "relay R1 on (100 %)", "output A": "output A (0-10 V) on (100 %)"}
# Typed into S2 at the least size: a refusal longer than a line there.
WRONG = "abcdefghijklmnopqrstuvwxyz" * 3
REFUSAL = "S2 takes ohms (1077.9) or a temperature (20.5C), not " + WRONG
# The inputs file's lines (channel, kind, milliohms): S1 at 80 C, then as typed.
S1_SCENARIO = "0 32 1309123"
S3_TWELVE = "2 32 12000"
S1_TYPED = "0 32 1300000"


class Tree:
    """The host's window as the agent in its JVM reads it on request."""

    def __init__(self, directory, process):
        self.directory = directory
        self.process = process
        self.asked = 0

    def frame(self):
        """The window titled Controller now (a dict), or None while none shows; None too once the
        host ended or the safety net ran out."""
        self.asked += 1
        ask = os.path.join(self.directory, "ask")
        with open(ask + ".part", "w", encoding="ascii") as f:
            f.write(str(self.asked))
        os.replace(ask + ".part", ask)
        end = time.monotonic() + DEADLINE
        while time.monotonic() < end and self.process.poll() is None:
            try:
                with open(os.path.join(self.directory, "tree"), encoding="utf-8") as f:
                    tree = json.load(f)
            except (OSError, ValueError):
                tree = None
            if tree and tree["asked"] == self.asked:
                for frame in tree["frames"]:
                    if frame["title"] == "Controller":
                        frame["focus"] = tree["focus"]
                        frame["named"] = {c["name"]: c for c in frame["components"] if c["name"]}
                        return frame
                return None
            time.sleep(0.02)
        return None


def layout_problems(frame, loose_fields=()):
    """What a person would miss in the window: an input's name, field, unit or reading cut or
    missing, a sensor's reading, a field's value or an output's text not whole, the window off the
    screen or its layout not done. The fields of loose_fields hold a person's long text."""
    problems = []
    if not frame["laid_out"]:
        return ["the window's layout is not done"]
    x, y, w, h = frame["bounds"]
    sx, sy, sw, sh = frame["screen"]
    if x < sx or y < sy or x + w > sx + sw or y + h > sy + sh:
        problems.append("the window %s leaves the screen %s" % (frame["bounds"], frame["screen"]))
    named = frame["named"]
    for name in INPUTS:
        for part in ("name", "value", "unit", "reading"):
            c = named.get(name + " " + part)
            if c is None:
                problems.append("%s's %s is not in the window" % (name, part))
            elif not c["uncut"]:
                problems.append("%s's %s is cut: %s" % (name, part, c["bounds"]))
            elif not c["text_whole"] and (part in ("name", "unit") or part == "value" and name not in loose_fields
                                          or part == "reading" and name in SENSORS):
                problems.append("%s's %s %r is not whole in %s" % (name, part, c["text"], c["bounds"]))
    for name, text in ON.items():
        c = named.get(name)
        if c is None or not c["uncut"] or not c["text_whole"]:
            problems.append("%s is not whole in the window: %r" % (name, c and (c["text"], c["bounds"])))
    return problems


def summary(frame):
    """The window in short, for a failure: its place, the focus, its named components."""
    if frame is None:
        return "no window"
    lines = ["window %s, least size %s, focus %s" % (frame["bounds"], frame["minimum"], frame["focus"])]
    lines += ["%-14s %s %r%s" % (c["name"], c["bounds"], c["text"], "" if c["uncut"] else " (cut)")
              for c in frame["components"] if c["name"]]
    return "\n".join(lines)


class Session:
    """The host's window on the test's X display: a person's keys and clicks, and waits on what the
    window or the inputs file shows."""

    def __init__(self, window_keys, environment, tree, process, data):
        self.window_keys = window_keys
        self.environment = environment
        self.tree = tree
        self.process = process
        self.data = data

    def keys(self, *steps):
        try:
            result = subprocess.run([self.window_keys, *steps], env=self.environment, stdout=subprocess.PIPE,
                                    stderr=subprocess.STDOUT, text=True, timeout=DEADLINE)
            check(result.returncode == 0, "window_keys %s" % " ".join(steps), result.stdout)
        except subprocess.TimeoutExpired as e:
            check(False, "window_keys %s ends" % " ".join(steps), e.stdout or "")

    def frame(self):
        return self.tree.frame()

    def wait_for(self, test, what, seconds=DEADLINE):
        """The first window in which test holds, or None once the host ended or the seconds ran out
        (checked as WHAT unless that is None)."""
        end = time.monotonic() + seconds
        frame = None
        while time.monotonic() < end and self.process.poll() is None:
            frame = self.frame()
            if frame and test(frame):
                if what is not None:
                    check(True, what)
                return frame
            time.sleep(0.05)
        if what is not None:
            check(False, what, summary(frame))
        return None

    def settled(self, problems_of, what):
        """The first window, its layout done, without problems; a failure once the window stands
        still with some (the same reading twice), or None. What it waits for comes first (a
        wait_for): input still on its way may leave the window still a while."""
        end = time.monotonic() + DEADLINE
        before = None
        problems = ["no window"]
        while time.monotonic() < end and self.process.poll() is None:
            frame = self.frame()
            if frame and frame["laid_out"]:
                problems = problems_of(frame)
                if not problems:
                    check(True, what)
                    return frame
                if frame == before:
                    break
                before = frame
            time.sleep(0.05)
        check(False, what, "\n".join(problems))
        return None

    def inputs_line(self, channel):
        """The inputs file's line of the channel, or None."""
        try:
            with open(os.path.join(self.data, "inputs"), encoding="ascii") as f:
                return next((line for line in f.read().splitlines() if line.startswith("%d " % channel)), None)
        except OSError:
            return None

    def new_line(self, channel, before):
        """The inputs file's line of the channel once it is another than before (before when it
        stays so until the host ends or the safety net runs out)."""
        end = time.monotonic() + DEADLINE
        while time.monotonic() < end and self.process.poll() is None:
            line = self.inputs_line(channel)
            if line != before:
                return line
            time.sleep(0.05)
        return before

    def take_field(self, name, click):
        """A click into the field (or Tab to it) gives it the keys with its whole text selected;
        whether it has them."""
        how = "a click into" if click else "Tab to"
        frame = self.frame()
        field = frame and frame["named"].get(name)
        if field is None:
            check(False, "%s %s: it is not in the window" % (how, name))
            return False
        if click:
            x, y, w, h = field["bounds"]
            # Left of the right-aligned text: a bare click there puts the caret before it.
            self.keys("click", str(x + w // 4), str(y + h // 2))
            # On a busy machine the window manager may hand the window the keys too late for the
            # click's own focus request, which the X server then drops: the window has no focus at
            # all. A person clicks again, and so does this (no click while anything has the keys).
            end = time.monotonic() + DEADLINE
            frame = self.wait_for(lambda f: f["focus"] == name, None, 10)
            while frame is None and time.monotonic() < end and self.process.poll() is None:
                now = self.frame()
                if now and now["focus"] is None:
                    self.keys("click", str(x + w // 4), str(y + h // 2))
                frame = self.wait_for(lambda f: f["focus"] == name, None, 10)
        else:
            self.keys("key", "Tab")
        frame = self.wait_for(lambda f: f["focus"] == name, "%s %s gives it the keys" % (how, name))
        if frame is None:
            return False
        taken = frame["named"][name]
        check(taken["selection"] == [0, len(taken["text"])],
              "%s %s selects its text %r (selection %s)" % (how, name, taken["text"], taken["selection"]))
        return True

    def keys_back(self):
        """Waits until no field has the keys (Enter gave them back to the display)."""
        return self.wait_for(lambda f: not (f["focus"] or "").endswith(" value"), "Enter gives the keys back")


def smaller(session):
    """The window at its opening size, then at its least size: every input in sight. Both windows
    (None for one that failed)."""
    opening = session.settled(layout_problems, "at the opening size every input's name, field, unit and reading "
                              "is in sight, the outputs' texts whole")
    if opening is None:
        return None, None
    print("       opening size %s, least size %s" % (opening["bounds"][2:], opening["minimum"]))
    check(opening["minimum_set"] and opening["minimum"][0] <= opening["bounds"][2]
          and opening["minimum"][1] <= opening["bounds"][3], "the window has a least size, at most its opening size")
    # As small as the window manager lets it be.
    session.keys("size", "1", "1")
    if session.wait_for(lambda f: f["bounds"][2:] != opening["bounds"][2:], "the window takes another size") is None:
        return opening, None
    least = session.settled(lambda f: ([] if f["bounds"][2:] == f["minimum"] else
                                       ["the window is %s, its least size %s" % (f["bounds"][2:], f["minimum"])])
                            + layout_problems(f), "at its least size every input's name, field, unit and reading "
                            "is in sight, the outputs' texts whole")
    return opening, least


def refusal(session):
    """A refusal longer than a line (at the least size) stands whole in the note, the window no
    wider, and in the field's tooltip."""
    frame = session.frame()
    if frame is None or not session.take_field("S2 value", True):
        return
    session.keys("type", WRONG, "key", "Return")
    if session.wait_for(lambda f: f["focus"] != "S2 value", "Enter in S2 gives the keys back") is None:
        return
    note = "Not set: " + REFUSAL

    def problems(f):
        found = layout_problems(f, loose_fields=("S2",))
        c = f["named"].get("note")
        if c is None or c["text"] != note or not c["uncut"] or not c["text_whole"]:
            found.append("the note is not the whole refusal: %r" % ((c and (c["text"], c["bounds"])),))
        if f["named"]["S2 value"]["tip"] != REFUSAL:
            found.append("S2's tooltip is not the refusal: %r" % f["named"]["S2 value"]["tip"])
        if f["bounds"][2] > frame["bounds"][2]:
            found.append("the window grew wider for the refusal: %s" % f["bounds"])
        return found
    session.settled(problems, "a refusal stands whole in the window's note (wrapped, the window as wide as "
                    "before) and in the field's tooltip, every input still in sight")


def larger(session, opening):
    """The window as large as the screen lets it be from where it stands: the readings take the
    room, the outputs' column keeps its width."""
    frame = session.frame()
    if frame is None:
        return
    x, y, w, _ = frame["bounds"]
    sx, sy, sw, sh = frame["screen"]
    across, down = frame["edges"]
    session.keys("size", str(sx + sw - x - across), str(sy + sh - y - down))
    if session.wait_for(lambda f: f["bounds"][2] > w, "the window grows") is None:
        return

    def problems(f):
        found = layout_problems(f, loose_fields=("S2",))
        named, before = f["named"], opening["named"]
        if named["S1 reading"]["bounds"][2] <= before["S1 reading"]["bounds"][2]:
            found.append("the readings did not grow: %s" % named["S1 reading"]["bounds"])
        if named["relay R1"]["bounds"][2] != before["relay R1"]["bounds"][2]:
            found.append("the outputs' column changed its width: %s" % named["relay R1"]["bounds"])
        return found + [name + "'s reading is not whole" for name in ("Ga1", "Ga2")
                        if not named[name + " reading"]["text_whole"]]
    session.settled(problems, "a larger window gives the readings the room (the direct sensors' whole), the "
                    "outputs' column keeps its width")


def typing(session):
    """12 typed into a field taken by a click replaces its text, and so does 1300 in one taken by Tab
    (from the display, which Enter gives the keys back to): the inputs file says what was set."""
    before = session.inputs_line(2)
    if session.keys_back() and session.take_field("S3 value", True):
        session.keys("type", "12", "key", "Return")
        line = session.new_line(2, before)
        check(line == S3_TWELVE, "12 typed into S3 sets 12 ohms (the inputs file holds %r: %r)" % (S3_TWELVE, line))
    before = session.inputs_line(0)
    check(before == S1_SCENARIO, "S1 is as the scenario set it (%r)" % before)
    if session.keys_back() and session.take_field("S1 value", False):
        session.keys("type", "1300", "key", "Return")
        line = session.new_line(0, before)
        check(line == S1_TYPED, "1300 typed into S1 sets 1300 ohms (the inputs file holds %r: %r)" % (S1_TYPED, line))


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--host", required=True)
    parser.add_argument("--work", required=True)
    parser.add_argument("--window-tree", required=True)
    parser.add_argument("--window-keys", required=True)
    parser.add_argument("--xvfb", default="")
    parser.add_argument("--window-manager", default="")
    args = parser.parse_args()
    host = os.path.abspath(args.host)
    xvfb = window.xvfb_or_skip(args.xvfb)
    if xvfb is None:
        return 77
    manager = window.program_or_skip(args.window_manager, "openbox", "no window manager (openbox) on this machine "
                                     "for the window's least size; scripts/ensure-deps.sh installs it where it can")
    if manager is None:
        return 77
    shutil.rmtree(args.work, ignore_errors=True)
    data = os.path.join(args.work, "data")
    tree_dir = os.path.join(args.work, "tree")
    screen_dir = os.path.join(args.work, "screen")
    for d in (data, tree_dir, screen_dir):
        os.makedirs(d)

    # The README's plant, set up as a user sets it up from the command line.
    plant = subprocess.run([host, "--data", data, "--article", "1", "--set", "Solar_SystemId=1-1-1",
                            "--set", "InbetriebnahmeAbgeschlossen=Ja", "--input", "S1=80C", "--input", "S2=20C"],
                           stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True, timeout=300)
    check(plant.returncode == 0, "the plant is set up (article 1, 1-1-1, S1 80C, S2 20C)", plant.stdout)
    if plant.returncode != 0:
        return None

    server, number = window.start_xvfb(xvfb, "-fbdir", screen_dir)
    manager_process = None
    process = None
    try:
        check(bool(number), "Xvfb starts")
        if not number:
            return None
        environment = dict(os.environ, DISPLAY=":" + number)
        with open(os.path.join(args.work, "window-manager.log"), "w") as log:
            manager_process = subprocess.Popen([manager], stdin=subprocess.DEVNULL, stdout=log, stderr=log,
                                               env=environment)
        Session(args.window_keys, environment, None, None, data).keys("manager")
        agent = "-javaagent:%s=%s" % (os.path.abspath(args.window_tree), tree_dir)
        host_environment = dict(environment, JAVA_TOOL_OPTIONS=(os.environ.get("JAVA_TOOL_OPTIONS", "") + " "
                                                                + agent).strip())
        # Fast time: the pump starts after some seconds of the controller's time.
        process = subprocess.Popen([host, "--data", data, "--speed", "20"], stdin=subprocess.DEVNULL,
                                   stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True, cwd=data,
                                   env=host_environment)
        lines = window.start_reader(process.stdout)
        session = Session(args.window_keys, environment, Tree(tree_dir, process), process, data)
        if session.wait_for(lambda f: f["laid_out"] and all(f["named"].get(name, {}).get("text") == text
                                                            for name, text in ON.items()),
                            "the window shows relay R1 and output A on: " + ", ".join(ON.values())) is None:
            return None
        opening, _ = smaller(session)
        refusal(session)
        if opening is not None:
            larger(session, opening)
        typing(session)
    finally:
        if process is not None:
            output = window.stop(process, lines, window.terminate)
            check(process.returncode == 143, "the host ends on SIGTERM (status %s)" % process.returncode, output)
        if manager_process is not None:
            manager_process.terminate()
            manager_process.wait()
        server.terminate()
        server.wait()
    return None


if __name__ == "__main__":
    skipped = main()
    if skipped:
        sys.exit(skipped)
    report()
