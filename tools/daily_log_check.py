#!/usr/bin/env python3
"""Reads the daily log files of a memory card on their own and checks their form.

A daily log is ROOT/YYYY/MM/YYYYMMDD.TXT, UTF-8 text of lines ended by CR LF,
columns separated by TAB. A record line begins with the time of the record,
"DD.MM.YYYY H:MM" on the file's day; any other line is a header of column
titles. The first line of a file is a header, and every record has as many
columns as the header before it. No line is empty or ends with a TAB.

  daily_log_check.py ROOT      one line per file, then the problems found

A file or folder in ROOT that cannot be read is one of the problems. A failure
is one line on standard error that starts with "Error:". Exit status: 0 every
file is well formed; 1 a problem was found; 2 a wrong command line; 4 ROOT
cannot be read.
"""

import datetime
import os
import re
import stat
import sys

import serialport

# Exit status: ROOT cannot be read (the host's status of a file that cannot be read).
FILE_ERROR = 4

TIME = re.compile(r"^(\d\d)\.(\d\d)\.(\d{4}) (\d{1,2}):(\d\d)$")
YEAR = re.compile(r"^\d{4}$")
MONTH = re.compile(r"^\d\d$")
DAY_FILE = re.compile(r"^(\d{4})(\d\d)(\d\d)\.TXT$", re.IGNORECASE)


def check_file(path, year, month, problems):
    """The summary of one file: (headers, records, columns of the last header)."""
    name = os.path.basename(path)
    match = DAY_FILE.match(name)
    if not match:
        problems.append("%s: not a daily log name (YYYYMMDD.TXT)" % path)
        return 0, 0, 0
    if match.group(1) != year or match.group(2) != month:
        problems.append("%s: the file's date is not that of its directory %s/%s" % (path, year, month))
    try:
        day = datetime.date(int(match.group(1)), int(match.group(2)), int(match.group(3)))
    except ValueError:
        problems.append("%s: no such day" % path)
        return 0, 0, 0
    kind = entry_kind(path)
    if kind not in ("a file", None):
        problems.append("%s: %s, not a daily log file" % (path, kind))
        return 0, 0, 0
    try:
        with open(path, "rb") as handle:
            data = handle.read()
    except OSError as error:
        problems.append("%s: cannot be read: %s" % (path, serialport.reason(error)))
        return 0, 0, 0
    try:
        text = data.decode("utf-8")
    except UnicodeDecodeError as error:
        problems.append("%s: not UTF-8 (%s)" % (path, error))
        return 0, 0, 0
    if not text.endswith("\r\n"):
        problems.append("%s: the last line has no CR LF" % path)
    lines = text.split("\r\n")
    if lines and lines[-1] == "":
        lines.pop()
    headers = records = columns = 0
    for number, line in enumerate(lines, 1):
        where = "%s:%d" % (path, number)
        if "\r" in line or "\n" in line:
            problems.append("%s: a line end other than CR LF" % where)
        if line == "":
            problems.append("%s: an empty line" % where)
            continue
        if line.endswith("\t"):
            problems.append("%s: a TAB at the end of the line" % where)
        fields = line.split("\t")
        if any(field == "" for field in fields):
            problems.append("%s: an empty column" % where)
        time = TIME.match(fields[0])
        if time is None:
            headers += 1
            columns = len(fields)
            continue
        records += 1
        if headers == 0:
            problems.append("%s: a record before the first header" % where)
        stamp = datetime.date(int(time.group(3)), int(time.group(2)), int(time.group(1)))
        if stamp != day or int(time.group(4)) > 23 or int(time.group(5)) > 59:
            problems.append("%s: the record's time %s is not on the file's day" % (where, fields[0]))
        if len(fields) != columns:
            problems.append("%s: %d columns under a header of %d" % (where, len(fields), columns))
    return headers, records, columns


def entry_kind(path):
    """What an entry is ("a file", "a folder", "a pipe", ...) as its links lead; None when that cannot
    be looked at (the read that follows tells why)."""
    try:
        mode = os.stat(path).st_mode
    except OSError:
        return None
    for test, kind in ((stat.S_ISREG, "a file"), (stat.S_ISDIR, "a folder"), (stat.S_ISFIFO, "a pipe"),
                       (stat.S_ISSOCK, "a socket")):
        if test(mode):
            return kind
    return "a device"


def listing(path, problems):
    """The names in a folder, sorted; a folder that cannot be read is a problem and holds none."""
    try:
        return sorted(os.listdir(path))
    except OSError as error:
        problems.append("%s: cannot be read: %s" % (path, serialport.reason(error)))
        return []


def check_root(root, out):
    problems = []
    files = 0
    for year in sorted(os.listdir(root)):
        year_path = os.path.join(root, year)
        if not os.path.isdir(year_path) or not YEAR.match(year):
            continue
        for month in listing(year_path, problems):
            month_path = os.path.join(year_path, month)
            if not os.path.isdir(month_path):
                continue
            if not MONTH.match(month) or not 1 <= int(month) <= 12:
                problems.append("%s: not a month directory" % month_path)
                continue
            for name in listing(month_path, problems):
                path = os.path.join(month_path, name)
                headers, records, columns = check_file(path, year, month, problems)
                files += 1
                out.write("%s/%s/%s: %d headers, %d records, %d columns\n"
                          % (year, month, name, headers, records, columns))
    out.write("%d files\n" % files)
    for problem in problems:
        out.write("problem: %s\n" % problem)
    return problems


def main(argv=None, out=sys.stdout):
    parser = serialport.Parser(description=__doc__.splitlines()[0])
    parser.add_argument("root", help="the directory that holds the year directories")
    args = parser.parse_args(argv)
    root = args.root
    if not os.path.lexists(root):
        raise serialport.Failure(FILE_ERROR, "%s does not exist" % root)
    kind = entry_kind(root)
    if kind not in ("a folder", None):
        raise serialport.Failure(FILE_ERROR, "%s is %s, not a folder (the card's TK4 folder holds the logs)"
                                 % (root, kind))
    try:
        return 1 if check_root(root, out) else 0
    except OSError as error:
        raise serialport.Failure(FILE_ERROR, "cannot read %s: %s" % (root, serialport.reason(error))) from None


if __name__ == "__main__":
    sys.exit(serialport.main(main))
