#!/usr/bin/env python3
"""The Java host started as a user starts it (the run-host launcher that run.sh
execs), on a commissioned data directory and on a fresh one: the display shows
the start-up screen, then the main menu (commissioned) or the commissioning
wizard's language page (fresh). The pictures are compared by content with the
frames in tests/jvm/frames: in the terminal dump of --headless --ascii, or in
the window's pixels on a virtual X display.

  host_start_test.py --host RUN_HOST --work DIR --frames DIR [--xvfb XVFB] headless|window [commissioned|fresh]

With a case named, only that case runs (the window's cases as a test each, side by side, each on
an X server of its own).

Exit status 0 passes, 1 fails, 77 skips (window mode without Xvfb).
"""

import argparse
import os
import queue
import random
import shutil
import struct
import subprocess
import sys
import threading
import time

# The --ascii shapes of a 2 x 2 pixel square, by its lit pixels (bit 0 top
# left, 1 top right, 2 bottom left, 3 bottom right), as the host prints them.
SHAPES = " `'\",[/F.\\]7_LJ#"
WIDTH, HEIGHT = 128, 64
ROWS, COLUMNS = HEIGHT // 2, WIDTH // 2
# The title line: pixel rows 0 to 15 and pixels 0 to 85 (the clock of the
# main menu, or the level mark, stands further right).
TITLE_ROWS, TITLE_COLUMNS = 8, 43
# Seconds a run may take to reach its page; the splash alone takes six
# user-interface ticks, about six seconds.
DEADLINE = 120

# The window's colours (DisplayImage): the lit background and a dark pixel;
# each display pixel is a 3 x 3 square on a pitch of 4.
LIT = (0xA8, 0xC8, 0x40)
DARK = (0x10, 0x20, 0x10)
SCALE = 4


class Failure(Exception):
    """A case failed; the message says how."""


def fail(message):
    raise Failure(message)


def read_frame_file(path):
    with open(path, encoding="ascii") as f:
        rows = [line.rstrip("\n") for line in f if not line.startswith("#")]
    return rows


def title(rows):
    return [row[:TITLE_COLUMNS] for row in rows[:TITLE_ROWS]]


def shapes_of(bits):
    """The --ascii rows of a frame given as bits[y][x]."""
    rows = []
    for y in range(0, HEIGHT, 2):
        row = []
        for x in range(0, WIDTH, 2):
            square = bits[y][x] | bits[y][x + 1] << 1 | bits[y + 1][x] << 2 | bits[y + 1][x + 1] << 3
            row.append(SHAPES[square])
        rows.append("".join(row))
    return rows


class Expectation:
    """The splash first, then the page: its title line."""

    def __init__(self, splash, page_title):
        self.splash = splash
        self.page_title = page_title
        self.splash_seen = False
        self.last = None

    def offer(self, rows):
        """True once the page shows after the splash."""
        if len(rows) != ROWS:
            return False
        self.last = rows
        if rows == self.splash:
            self.splash_seen = True
        return self.splash_seen and title(rows) == self.page_title

    def report(self, what):
        shown = "\n".join("|" + r + "|" for r in self.last) if self.last else "(no frame)"
        seen = "the splash was seen" if self.splash_seen else "the splash was never seen"
        fail(f"{what}: the page did not show within {DEADLINE} s ({seen}); last frame:\n{shown}")


class Lines(queue.Queue):
    """A host's output lines as a thread reads them, None after the last."""

    def __init__(self, stream):
        super().__init__()
        self.reader = threading.Thread(target=self._pump, args=(stream,), daemon=True)
        self.reader.start()

    def _pump(self, stream):
        for line in iter(stream.readline, ""):
            self.put(line)
        self.put(None)

    def rest(self):
        """What is left of the output of a host that ended: read to its end, however late the
        reader runs (its end bounds only a pipe that a host's child would hold open)."""
        self.reader.join(DEADLINE)
        rest = []
        while True:
            try:
                line = self.get_nowait()
            except queue.Empty:
                return rest
            if line is not None:
                rest.append(line)


def start_reader(stream):
    return Lines(stream)


def host_lines(lines, seconds):
    """The host's lines as they come, until its output ends or the time is up."""
    end = time.monotonic() + seconds
    while time.monotonic() < end:
        try:
            line = lines.get(timeout=1)
        except queue.Empty:
            continue
        if line is None:
            return
        yield line


def stop(process, lines, how):
    """Ends a host the test started, by the way a user ends it; returns its output."""
    try:
        how(process)
        process.wait(timeout=60)
    except (subprocess.TimeoutExpired, BrokenPipeError, OSError):
        process.kill()
        process.wait()
    return "".join(lines.rest())


def quit_command(process):
    process.stdin.write("quit\n")
    process.stdin.flush()


def terminate(process):
    process.terminate()


def commission(host, data):
    """The user's way to a commissioned controller: the value set from the command line."""
    result = subprocess.run([host, "--data", data, "--set", "InbetriebnahmeAbgeschlossen=Ja"],
                            stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True, timeout=300)
    if result.returncode != 0:
        fail("commissioning the data directory failed:\n" + result.stdout)


def run_headless(host, data, expectation, what):
    process = subprocess.Popen([host, "--data", data, "--headless", "--ascii"], stdin=subprocess.PIPE,
                               stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True, cwd=data)
    lines = start_reader(process.stdout)
    frame = None
    end = time.monotonic() + DEADLINE
    output = []
    shown = False
    while time.monotonic() < end and not shown:
        try:
            line = lines.get(timeout=1)
        except queue.Empty:
            continue
        if line is None:
            break
        output.append(line)
        text = line.rstrip("\n")
        if text.startswith("Display "):
            frame = []
        elif frame is not None and text.startswith("|") and text.endswith("|"):
            frame.append(text[1:-1])
            if len(frame) == ROWS:
                shown = expectation.offer(frame)
                frame = None
    rest = stop(process, lines, quit_command)
    if not shown:
        print("".join(output) + rest)
        expectation.report(what)
    print(f"{what}: the page showed after the splash")


# The screen file is read five times a second while the splash shows: into one buffer, searched
# in place (fresh buffers and copies of 5 MB each time cost more than the host's start).
_screen = bytearray()


def read_xwd(path):
    """The screen of Xvfb's frame-buffer file: the file's bytes, where its pixels start, its width and
    height, the bytes a row, and the lit and the dark colour's bytes in a pixel with where they start
    in it."""
    with open(path, "rb", buffering=0) as f:
        size = os.fstat(f.fileno()).st_size
        if len(_screen) != size:
            _screen[:] = bytes(size)
        read = f.readinto(_screen)
    data = _screen
    header = struct.unpack_from(">25I", data, 0)
    header_size, width, height = header[0], header[4], header[5]
    byte_order, bits_per_pixel, bytes_per_line = header[7], header[11], header[12]
    masks = header[14:17]
    colours = header[19]
    if bits_per_pixel != 32:
        raise ValueError(f"{bits_per_pixel} bits per pixel; the test runs Xvfb at depth 24")
    if sorted(masks) != [0xFF, 0xFF00, 0xFF0000]:
        raise ValueError(f"colour masks {masks}; the test runs Xvfb at depth 24, a byte a colour")
    start = header_size + colours * 12
    if read < start + bytes_per_line * height:
        raise ValueError("the screen file is shorter than its pixels")
    order = "<" if byte_order == 0 else ">"
    shifts = [(m & -m).bit_length() - 1 for m in masks]

    # A colour's three bytes within a pixel's word, and where they start in it.
    def pixel(rgb):
        return struct.pack(order + "I", sum(c << s for c, s in zip(rgb, shifts)))[offset:offset + 3]

    offset = 0 if byte_order == 0 else 1
    return data, start, width, height, bytes_per_line, pixel(LIT), pixel(DARK), offset


def window_frame(path):
    """The display's pixels as the window shows them, or None while no display is on the screen."""
    found = window_display(path)
    return found[0] if found else None


def window_display(path):
    """(the display's pixels as the window shows them, the screen's x and y of its top left corner),
    or None while no display is on the screen."""
    try:
        data, start, width, height, bytes_per_line, lit, dark, offset = read_xwd(path)
    except (OSError, struct.error, ValueError):
        return None

    # The display's top left corner: the first row and column of its lit
    # background (the gaps between the pixel squares are always background).
    def first_lit(begin, end):
        at = data.find(lit, begin, end)
        while at >= 0 and (at - start) % 4 != offset:
            at = data.find(lit, at + 1, end)
        return at

    first = first_lit(start, start + bytes_per_line * height)
    if first < 0:
        return None
    # Its leftmost lit pixel in its rows (the rows below it are not looked at: a row scanned
    # through to its end is dear).
    top = (first - start) // bytes_per_line
    left = None
    for y in range(top, min(top + HEIGHT * SCALE, height)):
        row = start + y * bytes_per_line
        at = first_lit(row, row + bytes_per_line)
        if at >= 0:
            left = (at - row) // 4 if left is None else min(left, (at - row) // 4)
    if left + WIDTH * SCALE > width or top + HEIGHT * SCALE > height:
        return None
    # Each display pixel's square read at its top left screen pixel: its colour's three bytes taken
    # a square's pitch apart along the row (a pixel at a time was most of a test's processor time).
    dark = tuple(dark)
    pitch = 4 * SCALE
    bits = []
    for y in range(HEIGHT):
        row = start + (top + y * SCALE) * bytes_per_line + left * 4 + offset
        line = data[row:row + WIDTH * pitch]
        bits.append([1 if colour == dark else 0 for colour in zip(line[0::pitch], line[1::pitch], line[2::pitch])])
    return shapes_of(bits), left, top


# Display numbers are taken from a random place in a wide range, upwards: the lowest free one, which
# Xvfb takes by itself, is the one a server just killed left, and a host that looks at that display
# again would meet another test's server there.
_next_display = [random.SystemRandom().randrange(100, 30000)]
_display_lock = threading.Lock()


def start_xvfb(xvfb, *options):
    """An X server of the test's own on a free display: its process and the display's number ("" when
    it did not start). Without GLX, which the host's window does not use: loading Mesa's software
    renderer for it was half of the server's start."""
    for _ in range(50):
        with _display_lock:
            number = _next_display[0]
            _next_display[0] = number + 1 if number < 30000 else 100
        read_end, write_end = os.pipe()
        server = subprocess.Popen([xvfb, ":%d" % number, "-displayfd", str(write_end), "-screen", "0", "1280x1024x24",
                                   "-nolisten", "tcp", "-extension", "GLX"] + list(options), pass_fds=(write_end,),
                                  stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        os.close(write_end)
        with os.fdopen(read_end) as f:
            told = f.readline().strip()
        if told:
            return server, told
        # That display is taken (a server of another test, or one a killed server left locked).
        server.wait()
    return server, ""


def start_window_server(xvfb, work):
    """The X server the window's cases take turns on, its screen in a file: (process, display number,
    the screen file). Its screen holds the window (747 x 703 pixels now) with room to spare, and is no
    larger: the file is read five times a second. It is not reset when a case's host leaves it."""
    screen_dir = os.path.join(work, "screen")
    os.makedirs(screen_dir, exist_ok=True)
    server, number = start_xvfb(xvfb, "-screen", "0", "800x800x24", "-fbdir", screen_dir, "-noreset")
    return server, number, os.path.join(screen_dir, "Xvfb_screen0")


def run_window(host, data, display, expectation, what):
    server, number, screen = display
    if not number:
        fail("Xvfb did not start")
    if server.poll() is not None:
        fail(f"Xvfb ended (status {server.returncode})")
    environment = dict(os.environ, DISPLAY=":" + number)
    process = subprocess.Popen([host, "--data", data], stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                               stderr=subprocess.STDOUT, text=True, cwd=data, env=environment)
    lines = start_reader(process.stdout)
    output = []
    end = time.monotonic() + DEADLINE
    shown = False
    while time.monotonic() < end and not shown and process.poll() is None:
        time.sleep(0.2)
        while not lines.empty():
            line = lines.get()
            if line is not None:
                output.append(line)
        if any(line.startswith("No window") for line in output):
            break
        rows = window_frame(screen)
        if rows is not None:
            shown = expectation.offer(rows)
    rest = stop(process, lines, terminate)
    if any(line.startswith("No window") for line in output):
        fail(f"{what}: the host opened no window:\n" + "".join(output) + rest)
    if not shown:
        print("".join(output) + rest)
        expectation.report(what)
    print(f"{what}: the window showed the page after the splash")


def program_or_skip(given, name, missing):
    """The program NAME that a window's test runs: GIVEN where it is there, else the one on the PATH
    now (CMake caches "NAME-NOTFOUND" where it found none when the tree was configured, and keeps it
    after the program is installed); or None once it printed "SKIP: MISSING", the test skipping (exit
    status 77) for want of one."""
    found = given if given and os.path.exists(given) else shutil.which(name)
    if found:
        return found
    print("SKIP: " + missing)
    return None


def xvfb_or_skip(given):
    """The Xvfb a window's test runs (given, or the one on the PATH), or None once it said that it
    skips (exit status 77) for want of one."""
    return program_or_skip(given, "Xvfb", "no Xvfb on this machine for the window")


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--host", required=True)
    parser.add_argument("--work", required=True)
    parser.add_argument("--frames", required=True)
    parser.add_argument("--xvfb", default="")
    parser.add_argument("mode", choices=["headless", "window"])
    parser.add_argument("case", nargs="?", choices=["commissioned", "fresh"])
    args = parser.parse_args()
    args.host = os.path.abspath(args.host)

    xvfb = xvfb_or_skip(args.xvfb) if args.mode == "window" else ""
    if xvfb is None:
        sys.exit(77)
    splash = read_frame_file(os.path.join(args.frames, "splash.txt"))
    main_menu = read_frame_file(os.path.join(args.frames, "main_menu_title.txt"))
    language = read_frame_file(os.path.join(args.frames, "language_title.txt"))
    shutil.rmtree(args.work, ignore_errors=True)
    commissioned = os.path.join(args.work, "commissioned")
    fresh = os.path.join(args.work, "fresh")
    os.makedirs(commissioned)
    os.makedirs(fresh)

    display = start_window_server(xvfb, args.work) if args.mode == "window" else None

    def case(data, page, what, prepare=None):
        if prepare:
            prepare()
        expectation = Expectation(splash, page)
        if args.mode == "headless":
            run_headless(args.host, data, expectation, what)
        else:
            run_window(args.host, data, display, expectation, what)

    # In the terminal the two cases run at once, each on its own data
    # directory: most of their time is the splash's seconds. The window's
    # cases take turns on one X server, as reading the screen is most of
    # their work (the tests run them apart, a case each).
    cases = [(commissioned, main_menu, "commissioned: main menu", lambda: commission(args.host, commissioned)),
             (fresh, language, "fresh: wizard's language page", None)]
    cases = [c for c in cases if args.case in (None, os.path.basename(c[0]))]
    failures = []

    def run(*arguments):
        try:
            case(*arguments)
        except Failure as e:
            failures.append(str(e))

    if args.mode == "headless":
        threads = [threading.Thread(target=run, args=c) for c in cases]
        for t in threads:
            t.start()
        for t in threads:
            t.join()
    else:
        try:
            for c in cases:
                run(*c)
        finally:
            display[0].terminate()
            display[0].wait()
    for message in failures:
        print("FAIL: " + message, flush=True)
    sys.exit(1 if failures else 0)


if __name__ == "__main__":
    try:
        main()
    except Failure as e:
        print("FAIL: " + str(e), flush=True)
        sys.exit(1)
