#!/usr/bin/env python3
"""Writes the reference table of Central European time that the date and time
tests compare against: every hour from 12 hours before to 12 hours after each change
between standard and summer time from 2001 to 2099, and the last second before
each change, as the system's time-zone database (Europe/Berlin) sees them.

The table is committed as test data; run this again only to regenerate it:
    tools/make_cet_table.py > tests/util/data/cet_transitions.tsv
"""

import sys
from datetime import datetime, timedelta, timezone
from zoneinfo import ZoneInfo

ZONE = ZoneInfo("Europe/Berlin")
EPOCH = datetime(2001, 1, 1)  # naive: seconds since it count the same in UTC and local time
FIRST_YEAR, LAST_YEAR = 2001, 2099


def offset(utc):
    return utc.astimezone(ZONE).utcoffset()


def changes(year):
    """The UTC instants in the year at which the zone's offset changes, found
    by a scan of whole hours and a bisection down to the second."""
    found = []
    hour = datetime(year, 1, 1, tzinfo=timezone.utc)
    end = datetime(year + 1, 1, 1, tzinfo=timezone.utc)
    while hour < end:
        after = hour + timedelta(hours=1)
        if offset(hour) != offset(after):
            low, high = hour, after  # offset(low) differs from offset(high)
            while high - low > timedelta(seconds=1):
                middle = low + (high - low) / 2
                middle = middle.replace(microsecond=0)
                if offset(middle) == offset(low):
                    low = middle
                else:
                    high = middle
            found.append(high)
        hour = after
    return found


def row(utc):
    local = utc.astimezone(ZONE)
    naive_utc = utc.replace(tzinfo=None)
    naive_local = local.replace(tzinfo=None)
    # A local time of the repeated autumn hour has two instants; fold=1 picks
    # the later one (standard time). Elsewhere both folds agree.
    later = naive_local.replace(tzinfo=ZONE, fold=1).astimezone(timezone.utc).replace(tzinfo=None)
    return "\t".join(
        [
            naive_utc.isoformat(sep=" "),
            naive_local.isoformat(sep=" "),
            str(naive_local.weekday()),
            str(int((naive_utc - EPOCH).total_seconds())),
            str(int((naive_local - EPOCH).total_seconds())),
            str(int(local.utcoffset().total_seconds())),
            str(int((later - EPOCH).total_seconds())),
        ]
    )


def main():
    out = sys.stdout
    out.write("# Central European time around every change of summer time, from Europe/Berlin.\n")
    out.write("# Written by tools/make_cet_table.py; seconds count from 2001-01-01 00:00:00.\n")
    out.write("# utc\tlocal\tlocal_weekday_monday_0\tutc_seconds\tlocal_seconds\tutc_offset\tutc_seconds_of_local_later\n")
    for year in range(FIRST_YEAR, LAST_YEAR + 1):
        instants = changes(year)
        if len(instants) != 2:
            sys.exit(f"{year}: expected two changes of summer time, found {len(instants)}")
        for change in instants:
            out.write(row(change - timedelta(seconds=1)) + "\n")
            for hours in range(-12, 13):
                out.write(row(change + timedelta(hours=hours)) + "\n")


if __name__ == "__main__":
    main()
