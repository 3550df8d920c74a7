#!/usr/bin/env python3
"""What the host says and does with the names and lines a user gives it, each
section a test of its own:

  links    a name with ".." after a symbolic link names what the system finds
           there: the file written is the one `cat` reads, and the data
           directory's own file reached so is refused
  locale   under a C locale a name beyond ASCII is escaped byte by byte in the
           messages (caf\\xc3\\xa9.png), never shown as another name, on the
           command line and in the console; the controller's words are spelled
  lines    a console line whose bytes that are not UTF-8 lie in its comment
           runs; one with such bytes in its command is not run, and says so
  refused  a refused --set ends with "Nothing was changed.", whether or not a
           setting before it was written and taken back
  article  --help says what a data directory set up before it kept its
           article runs, and the run does so

  host_words_test.py --host RUN_HOST --work DIR SECTION

Exit status 0 passes, 1 fails.
"""

import os
import subprocess

from host_tool_test import check, fresh, run, run_section


def run_bytes(host, args, stdin=b"", env=None, cwd=None):
    """Runs the host with bytes in and out; (status, stdout, stderr) as text with escapes."""
    result = subprocess.run([host] + args, input=stdin, stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                            timeout=300, env=env, cwd=cwd)
    return (result.returncode, result.stdout.decode("utf-8", "backslashreplace"),
            result.stderr.decode("utf-8", "backslashreplace"))


def section_links(host, work):
    data = fresh(work, "D")
    folder = fresh(work, "W")
    status, out, err, _ = run(host, ["--data", data, "--get", "Language"])
    check(status == 0, "a data directory set up", out + err)
    os.symlink(os.path.join(data, "storage"), os.path.join(folder, "L"))
    status, out, err = run_bytes(host, ["--data", data, "--export", "L/../x.set"], cwd=folder)
    check(status == 0 and os.path.isfile(os.path.join(data, "x.set"))
          and not os.path.exists(os.path.join(folder, "x.set")),
          "--export L/../x.set writes D/x.set, the file `cat L/../x.set` reads (status %d)" % status, out + err)
    with open(os.path.join(data, "article"), "rb") as handle:
        article = handle.read()
    status, out, err = run_bytes(host, ["--data", data, "--export", "L/../article"], cwd=folder)
    check(status == 4 and "the host keeps its own file there" in err and not os.path.exists(
        os.path.join(folder, "article")), "--export L/../article is refused as the data directory's own file"
          " (status %d)" % status, out + err)
    with open(os.path.join(data, "article"), "rb") as handle:
        check(handle.read() == article, "the article file stays as it was")


def section_locale(host, work):
    data = fresh(work, "data")
    folder = fresh(work, "names")
    env = dict(os.environ, LANG="C")
    env.pop("LC_ALL", None)
    env.pop("LC_CTYPE", None)
    status, out, err = run_bytes(host, ["--data", data, "--export", "caf\u00e9.set"], env=env, cwd=folder)
    check(status == 0 and os.path.isfile(os.path.join(folder, "caf\u00e9.set")), "--export caf\u00e9.set writes"
          " caf\u00e9.set under a C locale (status %d)" % status, out + err)
    check("caf\\xc3\\xa9.set" in out and "caf?.set" not in out and "cafe.set" not in out,
          "its message names it caf\\xc3\\xa9.set", out + err)
    status, out, err = run_bytes(host, ["--data", data, "--headless", "--no-frames", "--speed", "0"],
                                 stdin="png caf\u00e9.png\nscreen\n".encode(), env=env, cwd=folder)
    # The name, then what the picture holds (at --speed 0 nothing is drawn yet).
    written = [line.split(" (")[0] for line in out.splitlines() if line.startswith("Display written to")]
    check(status == 0 and written == ["Display written to " + os.path.join(folder, "caf\\xc3\\xa9.png")]
          and os.path.isfile(os.path.join(folder, "caf\u00e9.png"))
          and not os.path.exists(os.path.join(folder, "cafe.png")),
          "console: png caf\u00e9.png writes caf\u00e9.png and says caf\\xc3\\xa9.png", out + err)
    check(all(ord(c) < 0x80 for c in out), "the console's output is ASCII", out)
    status, out, err = run_bytes(host, ["--data", data, "--export", "/nowhere/caf\u00e9.set"], env=env, cwd=folder)
    check(status == 4 and "caf\\xc3\\xa9.set" in err and all(ord(c) < 0x80 for c in err),
          "an error names the file escaped too (status %d)" % status, err)


def section_lines(host, work):
    data = fresh(work, "data")
    status, out, err = run_bytes(host, ["--data", data, "--headless", "--no-frames", "--speed", "0"],
                                 stdin=b"get Language # \xfcber\n")
    check(status == 0 and "Language = " in out and "Error" not in out,
          "get Language # \\xfcber runs: the comment is cut before the check (status %d)" % status, out + err)
    status, out, err = run_bytes(host, ["--data", data, "--headless", "--no-frames", "--speed", "0"],
                                 stdin=b"get Lang\xfcage\necho after\n")
    errors = [line for line in out.splitlines() if line.startswith("Error:")]
    check(status == 2 and len(errors) == 1 and errors[0].startswith("Error: get Lang\\xFCage: ")
          and "not UTF-8" in errors[0] and "was not run" in errors[0]
          and "which the console takes" not in errors[0] and "after" in out,
          "a command with such bytes is not run, and says so (status %d)" % status, out + err)


def section_refused(host, work):
    data = fresh(work, "data")
    cases = [
        ("a refused --set alone", ["--set", "Language=Klingon"]),
        ("a refused --set after one applied", ["--set", "Language=English", "--set", "Language=Klingon"]),
    ]
    for what, args in cases:
        status, out, err, _ = run(host, ["--data", data] + args)
        check(status == 3 and err.rstrip().endswith("Nothing was changed."),
              "%s ends with \"Nothing was changed.\" (status %d)" % (what, status), out + err)


def section_article(host, work):
    status, out, err, _ = run(host, ["--help"])
    check(status == 0 and "One set up before" in out and "keeps the first --article given" in out
          and "runs the default article without one" in out, "--help tells a data directory set up before it"
          " kept its article", out + err)
    data = fresh(work, "old")
    status, out, err, _ = run(host, ["--data", data, "--article", "1", "--get", "Language"])
    os.remove(os.path.join(data, "article"))
    status, out, err, _ = run(host, ["--data", data, "--headless", "--no-frames", "--speed", "0"], stdin="")
    check(status == 0 and "Article number: 10386247" in out and not os.path.exists(os.path.join(data, "article")),
          "without --article it runs the default and keeps none", out + err)
    status, out, err, _ = run(host, ["--data", data, "--article", "1", "--get", "Language"])
    with open(os.path.join(data, "article")) as handle:
        check(status == 0 and handle.read() == "1\n", "the first --article given is kept", out + err)


SECTIONS = {
    "links": section_links,
    "locale": section_locale,
    "lines": section_lines,
    "refused": section_refused,
    "article": section_article,
}

if __name__ == "__main__":
    run_section(SECTIONS)
