#!/usr/bin/env python3
"""Reads the daily log files of a memory card on their own and checks their form.

A daily log is ROOT/YYYY/MM/YYYYMMDD.TXT, UTF-8 text of lines ended by CR LF,
columns separated by TAB. A record line begins with the time of the record,
"DD.MM.YYYY H:MM" on the file's day; any other line is a header of column
titles. The first line of a file is a header, and every record has as many
columns as the header before it. No line is empty or ends with a TAB.

  daily_log_check.py ROOT      one line per file, then the problems found

The status is 0 when every file is well formed, 1 otherwise.
"""

import argparse
import datetime
import os
import re
import sys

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
    with open(path, "rb") as handle:
        data = handle.read()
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


def check_root(root, out):
    problems = []
    files = 0
    for year in sorted(os.listdir(root)):
        year_path = os.path.join(root, year)
        if not os.path.isdir(year_path) or not YEAR.match(year):
            continue
        for month in sorted(os.listdir(year_path)):
            month_path = os.path.join(year_path, month)
            if not os.path.isdir(month_path):
                continue
            if not MONTH.match(month) or not 1 <= int(month) <= 12:
                problems.append("%s: not a month directory" % month_path)
                continue
            for name in sorted(os.listdir(month_path)):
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
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("root", help="the directory that holds the year directories")
    args = parser.parse_args(argv)
    return 1 if check_root(args.root, out) else 0


if __name__ == "__main__":
    sys.exit(main())
