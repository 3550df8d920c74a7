#!/usr/bin/env python3
"""The window's keys play the buttons again once an input field was used: on a
virtual X display a person's keys and clicks (native/window_keys.cpp, through
XTEST) go to the host's window on a commissioned controller's main menu. Down
moves the menu's cursor; then Tab goes to the S1 field, a value is typed and
Enter sets it (the data directory's inputs file holds it); then Up moves the
cursor again: the display's picture below its title changes. Escape in the
field gives the keys back alike, leaving the input as it was.

Every wait ends on what it waits for: a picture on the screen, a file's content.

  host_window_keys_test.py --host RUN_HOST --work DIR --window-keys WINDOW_KEYS [--xvfb XVFB]

Exit status 0 passes, 1 fails, 77 skips (no Xvfb).
"""

import argparse
import os
import shutil
import subprocess
import sys
import time

import host_start_test as window
from host_tool_test import check, report

# A safety net only: each wait ends when the screen or the file shows what it waits for.
DEADLINE = 120
# The inputs file's line of S1 (channel 0, a resistance) at 1309.1 ohms (80 °C).
S1_SET = "0 32 1309100"


def wait_for(test, what, process):
    """The test's first true value, or None once the host ended or the safety net ran out."""
    end = time.monotonic() + DEADLINE
    while time.monotonic() < end and process.poll() is None:
        got = test()
        if got:
            check(True, what)
            return got
        time.sleep(0.1)
    check(False, what)
    return None


def below_title(rows):
    """The rows under the title line, whose clock changes by itself."""
    return rows[window.TITLE_ROWS:]


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--host", required=True)
    parser.add_argument("--work", required=True)
    parser.add_argument("--window-keys", required=True)
    parser.add_argument("--frames", required=True)
    parser.add_argument("--xvfb", default="")
    args = parser.parse_args()
    host = os.path.abspath(args.host)
    xvfb = window.xvfb_or_skip(args.xvfb)
    if xvfb is None:
        return 77
    shutil.rmtree(args.work, ignore_errors=True)
    data = os.path.join(args.work, "data")
    os.makedirs(data)
    window.commission(host, data)
    splash = window.read_frame_file(os.path.join(args.frames, "splash.txt"))
    main_menu = window.read_frame_file(os.path.join(args.frames, "main_menu_title.txt"))
    server, number, screen = window.start_window_server(xvfb, args.work)
    process = None
    try:
        check(bool(number), "Xvfb starts")
        if not number:
            return None
        environment = dict(os.environ, DISPLAY=":" + number)
        process = subprocess.Popen([host, "--data", data], stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                                   stderr=subprocess.STDOUT, text=True, cwd=data, env=environment)
        lines = window.start_reader(process.stdout)

        def keys(*steps):
            """Each step as a person's keystroke of its own: a key that moves the focus and the next
            key in the same millisecond of the X server's clock would both go where the focus was."""
            at = 0
            while at < len(steps):
                size = 3 if steps[at] == "click" else 2
                step, at = steps[at:at + size], at + size
                result = subprocess.run([args.window_keys, *step], env=environment, stdout=subprocess.PIPE,
                                        stderr=subprocess.STDOUT, text=True, timeout=DEADLINE)
                check(result.returncode == 0, "window_keys %s" % " ".join(step), result.stdout)

        expectation = window.Expectation(splash, main_menu)

        def at_menu():
            found = window.window_display(screen)
            return found if found and expectation.offer(found[0]) else None

        shown = wait_for(at_menu, "the window shows the main menu after the splash", process)
        if shown is None:
            return None
        rows, left, top = shown

        def changed_from(before):
            def test():
                found = window.window_display(screen)
                return found if found and below_title(found[0]) != below_title(before) else None
            return test

        # A click on the display gives it the keys; Down plays the button.
        keys("click", str(left + 20), str(top + 20), "key", "Down")
        moved = wait_for(changed_from(rows), "Down on the display moves the menu's cursor", process)
        if moved is None:
            return None
        rows = moved[0]

        # The S1 field takes the keys (Tab from the display), a value is typed and set.
        keys("key", "Tab", "key", "ctrl+a", "type", "1309.1", "key", "Return")

        def s1_set():
            try:
                with open(os.path.join(data, "inputs"), encoding="ascii") as f:
                    return S1_SET in f.read().splitlines()
            except OSError:
                return False
        if not wait_for(s1_set, "Enter in the S1 field sets S1 (the inputs file holds %r)" % S1_SET, process):
            return None

        # The keys play the buttons again: Up moves the cursor back.
        keys("key", "Up")
        moved = wait_for(changed_from(rows), "after Enter in the S1 field, Up moves the menu's cursor", process)
        if moved is None:
            return None
        rows = moved[0]
        check(True, "after Enter in the S1 field, Up moves the menu's cursor")

        # Escape leaves the field as the input is, and the keys play the buttons again.
        keys("key", "Tab", "type", "9", "key", "Escape", "key", "Down")
        moved = wait_for(changed_from(rows), "after Escape in the S1 field, Down moves the menu's cursor", process)
        if moved is not None:
            check(True, "after Escape in the S1 field, Down moves the menu's cursor")
        check(s1_set(), "Escape set nothing: S1 is as Enter set it")
    finally:
        if process is not None:
            output = window.stop(process, lines, window.terminate)
            check(process.returncode == 143, "the host ends on SIGTERM (status %s)" % process.returncode, output)
        server.terminate()
        server.wait()
    return None


if __name__ == "__main__":
    skipped = main()
    if skipped:
        sys.exit(skipped)
    report()
