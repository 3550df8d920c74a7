#!/usr/bin/env python3
"""The memory card in the Java host as a user plays it in the headless console:
the card inserted, write-protected, full, pulled out and inserted again, each
as the controller shows it, and its settings saved to a file and loaded back,
refused where the card cannot take them. What a PC's folder holds beyond a
card is told as it is: names that differ only in case, a name whose entry
changes kind, a save held up by what is in its way beside something else that
is no file, an eject asked for beside it, a full card with a file where its
folder belongs, and every number of the settings files in use (a hundred
thousand files), with the host stopped by SIGTERM while it holds them.

  host_card_test.py --host RUN_HOST --work DIR

Exit status 0 passes, 1 fails.
"""

import argparse
import os
import queue
import shutil
import signal
import subprocess
import sys
import threading

# Seconds of the PC's time a line may take to come: only a host that hangs takes them.
DEADLINE = 300


def fail(message, output):
    print("".join(output[-40:]))
    print("FAIL: " + message, flush=True)
    sys.exit(1)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--host", required=True)
    parser.add_argument("--work", required=True)
    args = parser.parse_args()
    shutil.rmtree(args.work, ignore_errors=True)
    os.makedirs(args.work)
    # The card task runs once a controller second; the controller's time is held (--speed 0): the
    # card commands run it until the controller shows what they did.
    host = subprocess.Popen([args.host, "--headless", "--ascii", "--speed", "0", "--data", args.work],
                            stdin=subprocess.PIPE, stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True,
                            encoding="utf-8")
    lines = queue.Queue()
    output = []

    def read(stream, into):
        for line in stream:
            into.put(line)
        into.put(None)

    threading.Thread(target=read, args=(host.stdout, lines), daemon=True).start()

    def expect(prefix):
        """The next line that starts with prefix (lines between are passed over)."""
        while True:
            try:
                line = lines.get(timeout=DEADLINE)
            except queue.Empty:
                fail("no line \"%s\" in time" % prefix, output)
            if line is None:
                fail("the host ended before \"%s\"" % prefix, output)
            output.append(line)
            if line.startswith(prefix):
                return line.rstrip("\n")

    def command(text, prefix, wanted):
        host.stdin.write(text + "\n")
        host.stdin.flush()
        line = expect(prefix)
        if wanted not in line:
            fail("%s: \"%s\" lacks \"%s\"" % (text, line, wanted), output)
        print("ok     %-24s %s" % (text, line), flush=True)

    try:
        expect("The controller runs")
        shown = "The controller shows: "
        # Held time has not run yet: the card task has not looked at the card.
        command("card", shown, "nothing yet (its card task has not looked at the card")
        # The first seconds of the controller's time: the card is mounted.
        for _ in range(10):
            host.stdin.write("card\n")
            host.stdin.flush()
            ready = "card in and ready" in expect(shown)
            if "the next save writes TK400000.SET" in expect("Settings files") and ready:
                break
            host.stdin.write("sleep 1s\n")
            host.stdin.flush()
        else:
            fail("the card never became ready", output)
        command("card protect", shown, "write-protected")
        command("card save", "Error: card save: not saved", "write-protected (-2010)")
        command("card unprotect", shown, "card in and ready")
        command("card save", "Settings saved", "TK400000.SET")
        command("card full", shown, "full")
        command("card save", "Error: card save: not saved", "full (-1022)")
        command("card room", shown, "card in and ready")
        command("card pull", shown, "no card")
        command("card insert", shown, "card in and ready")
        command("card", "Settings files", "TK400000.SET; the next save writes TK400001.SET")
        command("card load TK400000.SET", "Settings loaded", "TK400000.SET")
        command("card load ../TK400000.SET", "Error: card load ../TK400000.SET: not loaded", "(-1018)")
        card = os.path.join(args.work, "card", "TK4")
        with open(os.path.join(card, "TK400000.SET"), "rb") as whole:
            saved = whole.read()
        # A file cut at a settings buffer's end, and one cut within one: refused, saying why.
        for name, length in (("TK400001.SET", 1024), ("TK400002.SET", 700)):
            with open(os.path.join(card, name), "wb") as cut:
                cut.write(saved[:length])
        command("card load TK400001.SET", "Error: card load TK400001.SET: not loaded", "fewer settings than a whole settings file (cut short?) (-2103)")
        command("card load TK400002.SET", "Error: card load TK400002.SET: not loaded", "cut within a settings buffer")
        for name in ("TK400001.SET", "TK400002.SET"):
            os.remove(os.path.join(card, name))
        names = sorted(name for name in os.listdir(card) if name.upper().endswith(".SET"))
        if names != ["TK400000.SET"]:
            fail("the card holds %s, not the one settings file saved" % names, output)
        size = os.path.getsize(os.path.join(card, "TK400000.SET"))
        if size == 0 or size % 512 != 0:
            fail("the settings file is %d bytes, not whole 512-byte buffers" % size, output)
        print("ok     the card holds TK400000.SET of %d bytes" % size)
        # The card's folder replaced by a file on the PC: a card that cannot be read, told so by the
        # host, shown as no card by the controller, and a save refused saying why; with its folder
        # back, pulled out and put in again, the card is ready.
        root = os.path.join(args.work, "card")
        os.rename(root, root + ".kept")
        with open(root, "w") as plain:
            plain.write("not a card\n")
        host.stdin.write("sleep 2s\n")
        command("card", "Card: ", "cannot be read: %s is not a folder" % root)
        line = expect(shown)
        if "and ready" in line:
            fail("a card that cannot be read is shown as \"%s\"" % line, output)
        command("card save", "Error: card save: not saved", "cannot be read, %s is not a folder" % root)
        os.remove(root)
        os.rename(root + ".kept", root)
        command("card pull", shown, "no card")
        command("card insert", shown, "card in and ready")
        command("card", "Settings files", "TK400000.SET; the next save writes TK400001.SET")

        # Names that differ only in case, as a PC's folder holds them: both listed as they are, each
        # loaded as named, and a name that is neither refused.
        command("set Language=English", "Language", "English")
        command("card save", "Settings saved", "TK400001.SET")
        os.rename(os.path.join(card, "TK400000.SET"), os.path.join(card, "tk400001.set"))
        command("sleep 1s\ncard", "Settings files", "TK400001.SET, tk400001.set; the next save writes TK400002.SET")
        for name, language in (("tk400001.set", "Deutsch"), ("TK400001.SET", "English")):
            command("card load " + name, "Settings loaded", name)
            command("get Language", "Language", language)
        command("card load Tk400001.Set", "Error: card load Tk400001.Set: not loaded",
                "TK4/Tk400001.Set names 2 entries on the card that differ only in case (TK400001.SET, tk400001.set)")
        # A control character in a name is refused, and not sent to the terminal.
        command("card load TK400001.SET\0junk", "Error: card load TK400001.SET\\u0000junk:", "no control characters")

        # A save held up by a folder where its temporary file goes, beside a pipe named as a settings
        # file: it names what held it up. An eject asked for is no failure, pipe or not.
        os.makedirs(os.path.join(card, "SETTINGS.TMP", "kept"))
        os.mkfifo(os.path.join(card, "TK400003.SET"))
        command("sleep 1s\ncard save", "Error: card save: not saved",
                "TK4/SETTINGS.TMP on the card is a folder, not a file (-2007)")
        command("set SDKarte_Anfrage_KarteEntfernen=Yes\nsleep 1s\ncard", shown, "the card may be pulled out")
        if "failed" in output[-1]:
            fail("an eject asked for is told as a failure", output)
        shutil.rmtree(os.path.join(card, "SETTINGS.TMP"))
        os.remove(os.path.join(card, "TK400003.SET"))
        command("card pull", shown, "no card")
        command("card insert", shown, "card in and ready")

        # A folder named as a settings file, replaced by one: listed at the next look.
        os.mkdir(os.path.join(card, "TK400005.SET"))
        command("sleep 1s\ncard", "Settings files", "TK400001.SET, tk400001.set; the next save writes TK400006.SET")
        os.rmdir(os.path.join(card, "TK400005.SET"))
        shutil.copy(os.path.join(card, "TK400001.SET"), os.path.join(card, "TK400005.SET"))
        command("sleep 1s\ncard", "Settings files", "TK400005.SET, TK400001.SET, tk400001.set;")

        # A full card with a file where its folder belongs shows full at every look.
        os.rename(card, card + ".kept")
        with open(card, "w") as plain:
            plain.write("not a folder\n")
        command("card full", shown, "full")
        for look in range(8):
            command("sleep 1s\ncard", shown, "card in, full")
            # No save can write while a file is where the folder belongs: no next name is offered,
            # and the listing says why.
            listing = expect("Settings files")
            if listing != "Settings files: none; no save can be written: TK4 on the card is a file, not a folder":
                fail("a full card with a file for its folder lists \"%s\"" % listing, output)
        command("card room", shown, "cannot use it: TK4 on the card is a file, not a folder")
        os.remove(card)
        os.rename(card + ".kept", card)
        command("card pull", shown, "no card")
        command("card insert", shown, "card in and ready")

        # A refused card command is a failure of the script: the status of a refusal.
        host.stdin.write("quit\n")
        host.stdin.flush()
        status = host.wait(timeout=DEADLINE)
        if status != 3:
            fail("the session with refused card commands ended with status %d, not 3" % status, output)
        print("ok     the session ends with status 3")

        # Every number in use: a hundred thousand files, listed in a pass; a save is refused at once,
        # and takes the number freed. SIGTERM then ends the host, which runs in real time.
        for name in os.listdir(card):
            if name.upper().endswith(".SET"):
                os.remove(os.path.join(card, name))
        for number in range(100000):
            os.close(os.open(os.path.join(card, "TK4%05d.SET" % number), os.O_CREAT | os.O_WRONLY, 0o644))
        host = subprocess.Popen([args.host, "--headless", "--no-frames", "--data", args.work], stdin=subprocess.PIPE,
                                stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True, encoding="utf-8")
        lines = queue.Queue()
        threading.Thread(target=read, args=(host.stdout, lines), daemon=True).start()
        expect("The controller runs")
        command("wait until SDKarte_Status_KarteVorhanden = Yes within 60s\nsleep 2s\ncard", "Settings files",
                "TK499999.SET, TK499998.SET, TK499997.SET")
        if output[-1].rstrip("\n").split(", ")[-1] != "TK499990.SET":
            fail("the ten highest are not listed alone, without a next name", output)
        command("card save", "Error: card save: not saved", "every settings-file number is in use (-2008)")
        os.remove(os.path.join(card, "TK454321.SET"))
        command("sleep 1s\ncard save", "Settings saved", "TK454321.SET")
        host.send_signal(signal.SIGTERM)
        expect("Stopped.")
        status = host.wait(timeout=DEADLINE)
        if status != 143:
            fail("SIGTERM ended the host with status %d, not 143" % status, output)
        print("ok     SIGTERM ends the host holding a hundred thousand files, saying Stopped.")
    finally:
        if host.poll() is None:
            try:
                host.stdin.write("quit\n")
                host.stdin.flush()
            except BrokenPipeError:
                pass
            try:
                host.wait(timeout=20)
            except subprocess.TimeoutExpired:
                host.kill()
    return 0


if __name__ == "__main__":
    sys.exit(main())
