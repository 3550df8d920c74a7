#!/usr/bin/env python3
"""Configuration blobs from files named on the host's command line, as a user
hands them over: the example chain of examples/presets.bin (as
tools/configrecords.py builds it from examples/presets.txt) gives a fresh
data directory its base set and version texts and offers its preset 1000 as
Schema, which --set then applies; without the file the number is refused
again. The customization id reaches the remote procedures' version method,
the parameterization-only flag its value. Files the controller could not use
end the host with one Error: line before anything starts.

  host_config_test.py --host RUN_HOST --work DIR

Exit status 0 passes, 1 fails.
"""

import argparse
import os
import re
import shutil
import subprocess
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.join(HERE, "..", "..")
TOOLS = os.path.join(ROOT, "tools")
EXAMPLE = os.path.join(ROOT, "examples", "presets.bin")
sys.path.insert(0, TOOLS)

import rpcpeer  # noqa: E402
import prestart  # noqa: E402
from host_start_test import host_lines, start_reader, stop, terminate  # noqa: E402

FAILURES = []
DEADLINE = 120


def check(condition, what, output=""):
    print(("ok     " if condition else "FAILED ") + what, flush=True)
    if not condition:
        if output:
            print("\n".join("         | " + line for line in output.splitlines()))
        FAILURES.append(what)


def run(host, data, *args, agree=None):
    """(status, stdout, stderr) of the host's run, through its launcher or the refusals' JVM (prestart.py)."""
    if isinstance(host, prestart.Refusals):
        return host.run(["--data", data] + list(args), agree=agree)[:3]
    result = subprocess.run([host, "--data", data] + list(args), stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                            text=True, timeout=300)
    return result.returncode, result.stdout, result.stderr


def fresh(work, name):
    path = os.path.join(work, name)
    shutil.rmtree(path, ignore_errors=True)
    return path


def raw(out, name):
    found = re.findall(r"^" + re.escape(name) + r" = .*\[raw (-?\d+)\]", out, re.M)
    return int(found[-1]) if found else None


def section_tool(work):
    built = os.path.join(work, "presets.bin")
    result = subprocess.run([sys.executable, os.path.join(TOOLS, "configrecords.py"), "build",
                             os.path.join(ROOT, "examples", "presets.txt"), built],
                            stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True, timeout=300)
    check(result.returncode == 0, "configrecords.py builds the example", result.stdout)
    with open(built, "rb") as f, open(EXAMPLE, "rb") as g:
        check(f.read() == g.read(), "the example chain in the repository is what its source builds")


def section_presets(host, work):
    # The first start reads, then sets the preset and reads again: what the reads before the first
    # change print shows at once, what comes from the change after it (from the set's line on).
    data = fresh(work, "presets")
    status, whole, err = run(host, data, "--config", EXAMPLE, "--get", "Heizung_Heizkreis1_TVorlaufMax_C",
                             "--get", "Vado_Versionsnummer", "--get", "Vado_Artikelnummer", "--list", "Schema",
                             "--set", "Schema=1000",
                             "--get", "Heizung_Heizkreis1_TVorlaufMax_C", "--get", "Heizung_Heizkreis1_Type",
                             "--get", "Solar_SystemId", "--get", "InbetriebnahmeAbgeschlossen")
    lines = whole.splitlines(keepends=True)
    at = next((n for n, line in enumerate(lines) if line.startswith("Schema = ")), len(lines))
    out = "".join(lines[:at])
    check(status == 0, "--config with the example starts the controller", whole + err)
    check(raw(out, "Heizung_Heizkreis1_TVorlaufMax_C") == 450, "the base set lies over the defaults (45.0 C)", out)
    check('Vado_Versionsnummer = "2.4.1"' in out and 'Vado_Artikelnummer = "PX-1000-A"' in out,
          "the version texts are the configuration's", out)
    check("presets of article 10386247 and the configuration: 1 .. 9, 21 .. 22, 1000 (0 loads the defaults alone)" in out, "--list Schema offers the configuration's preset 1000", out)
    check(re.search(r"^  104  Schema .* 0000 \.\. 1000$", out, re.M) is not None, "and its range ends there", out)

    out = "".join(lines[at:])
    check(status == 0 and raw(out, "Schema") == 1000, "--set Schema=1000 takes the configuration's preset", whole + err)
    check(raw(out, "Heizung_Heizkreis1_TVorlaufMax_C") == 350 and raw(out, "Heizung_Heizkreis1_Type") == 1
          and raw(out, "Solar_SystemId") == 1 and raw(out, "InbetriebnahmeAbgeschlossen") == 1,
          "its values are set: circuit 1 with 35.0 C at most, commissioned", out)
    check("Error" not in out + err and "FEHLER" not in out + err, "and nothing reports an error", out + err)

    # The next start without the file reads, then sets the preset again: the reads before the
    # refused --set print at once, and the refusal ends the run with one Error: line.
    status, out, err = run(host, data, "--get", "Schema", "--get", "Heizung_Heizkreis1_TVorlaufMax_C",
                           "--set", "Schema=1000")
    errors = [line for line in err.splitlines() if line.startswith("Error:")]
    check(raw(out, "Schema") == 1000 and raw(out, "Heizung_Heizkreis1_TVorlaufMax_C") == 350
          and len(errors) == 1 and "1000 for Schema" in errors[0],
          "the preset's settings are kept without the file", out + err)
    check(status == 3 and "1000 for Schema" in err, "without the file 1000 is refused again (status 3)", out + err)


def section_blobs(host, work):
    # Both blobs handed to one host: its console reads the flag's value, its remote procedures tell
    # the id.
    data = fresh(work, "blobs")
    os.makedirs(work, exist_ok=True)
    flag = os.path.join(work, "parameterization.bin")
    with open(flag, "wb") as f:
        f.write(b"\x01")
    ident = os.path.join(work, "customization.bin")
    with open(ident, "wb") as f:
        f.write((0x12345678).to_bytes(4, "little"))
    process = subprocess.Popen([host, "--data", data, "--headless", "--ascii", "--rpc", "--uart", "4=0",
                                "--config-blob", "parameterization-only=" + flag,
                                "--config-blob", "customization-id=" + ident], stdin=subprocess.PIPE,
                               stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True)
    lines = start_reader(process.stdout)
    port, seen = None, []
    for line in host_lines(lines, DEADLINE):
        seen.append(line)
        found = re.match(r"Serial port 4: 127\.0\.0\.1:(\d+)", line)
        if found:
            port = int(found.group(1))
            break
    check(port is not None, "the host opens the remote procedure server", "".join(seen))
    reply = None
    if port is not None:
        peer = rpcpeer.Peer(port, timeout=30)
        reply = peer.call(17)
        peer.close()
    got = []
    if port is not None:
        process.stdin.write("get IsParameterizationOnly\n")
        process.stdin.flush()
        for line in host_lines(lines, DEADLINE):
            got.append(line)
            if line.startswith("IsParameterizationOnly = "):
                break
    rest = stop(process, lines, terminate)
    check(raw("".join(got), "IsParameterizationOnly") == 1, "parameterization-only sets its value",
          "".join(seen + got) + rest)
    check(reply is not None and reply.results == [256, 0x59B49AC2, 0x12345678, 0x7DFE],
          "method 17 tells the customization id of the file (%r)" % reply, "".join(seen) + rest)
    check(any(line.startswith("Configuration: customization-id 305419896 from ") for line in seen),
          "the host says which configuration it hands over", "".join(seen))


def section_bad_files(host, work):
    os.makedirs(work, exist_ok=True)
    with open(EXAMPLE, "rb") as f:
        chain = bytearray(f.read())
    damaged = bytearray(chain)
    damaged[80] ^= 0xFF  # inside the payload of the record at byte 44
    cut = chain[:-28]
    trailing = chain + b"\xff"
    # Each refused before the controller starts, in one JVM.
    refusals = prestart.Refusals(host)
    cases = [
        ("a byte changed", damaged, 3, "the CRC-32 of its payload does not match"),
        ("no end record", cut, 3, "ends without an end record"),
        ("bytes after the end", trailing, 3, "1 byte follows the end record"),
        ("a text file", b"preset 1000\n", 3, "no configuration record"),
    ]
    for what, content, expected, reason in cases:
        path = os.path.join(work, what.replace(" ", "-") + ".bin")
        with open(path, "wb") as f:
            f.write(content)
        data = fresh(work, "bad")
        status, out, err = run(refusals, data, "--config", path, "--get", "Schema")
        errors = [line for line in err.splitlines() if line.startswith("Error:")]
        check(status == expected and len(errors) == 1 and reason in errors[0] and out == ""
              and not os.path.exists(data) and "See run.sh --help." not in err,
              "%s: one Error line (%s), status %d, nothing started, no hint to --help" % (what, reason, expected),
              out + err)
    data = fresh(work, "bad")
    cases = [
        (["--config", os.path.join(work, "missing.bin")], 4, "no such file"),
        (["--config-blob", "customization-id=" + EXAMPLE], 3, "more than the 4 the controller takes"),
        (["--config-blob", "frobnicate=" + EXAMPLE], 2, "no configuration blob frobnicate"),
        (["--config", EXAMPLE, "--config", EXAMPLE], 2, "given twice"),
        (["--config", work], 4, work + " is a folder; name a file in it"),
        # An endless stream is read no further than the controller's limit.
        (["--config", "/dev/zero"], 3, "/dev/zero gives more than the 65536 bytes the controller takes"),
        (["--config-blob", "customization-id=/dev/zero"], 3, "/dev/zero gives more than the 4 bytes the controller takes"),
    ]
    unreadable = unreadable_file(work)
    if unreadable:
        cases.append((["--config", unreadable], 4, "cannot read %s: permission denied" % unreadable))
    for n, (args, expected, reason) in enumerate(cases):
        status, out, err = run(refusals, data, *args, "--get", "Schema", agree=check if n == 0 else None)
        errors = [line for line in err.splitlines() if line.startswith("Error:")]
        hint = "See run.sh --help." in err.splitlines()
        check(status == expected and len(errors) == 1 and reason in errors[0] and "Exception" not in out + err
              and not os.path.exists(data) and hint == (expected == 2),
              "%s: %s, status %d%s" % (" ".join(os.path.basename(a) for a in args), reason, expected,
                                       ", then the hint to --help" if expected == 2 else ", no hint to --help"),
              out + err)


def unreadable_file(work):
    """A file this user cannot read: one of our own without permissions, or for root (who reads
    those) a kernel setting that only takes writes; None when there is none."""
    own = os.path.join(work, "unreadable.bin")
    with open(own, "wb") as f:
        f.write(b"\0")
    os.chmod(own, 0)
    for path in (own, "/proc/sys/vm/compact_memory", "/proc/sys/vm/drop_caches"):
        if os.path.isfile(path) and not os.access(path, os.R_OK):
            return path
    print("skip   an unreadable file: this user reads them all")
    return None


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--host", required=True)
    parser.add_argument("--work", required=True)
    args = parser.parse_args()
    shutil.rmtree(args.work, ignore_errors=True)
    os.makedirs(args.work)
    section_tool(args.work)
    section_presets(args.host, args.work)
    section_blobs(args.host, args.work)
    section_bad_files(args.host, args.work)
    if FAILURES:
        print("%d failed" % len(FAILURES))
        return 1
    print("all passed")
    return 0


if __name__ == "__main__":
    sys.exit(main())
