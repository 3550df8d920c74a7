#!/usr/bin/env python3
"""A solar optional function as a user sets it up and runs it through the Java host's headless console:
on the solar scheme 1-1-1, frost protection is created by the keys (Solar > Wahlfunktionen > Neue
Wahlfunktion > Frostschutz), saved on its page; then the collector at 3.0 degC
with the store at 30 degC runs the solar pump (relay R1) until the collector reaches 6.0 degC.

  host_solar_opt_test.py --host RUN_HOST --work DIR

Exit status 0 passes, 1 fails.
"""
from host_tool_test import Session, arguments, check, raw_of, report, run
import tree_prepared


def enter(session, title):
    """OK on the selected line; the page (or dialog) that opens is titled title (any new title for
    an empty one)."""
    before = session.title()
    session.command("tap ok")
    now = session.title()
    return now.startswith(title) if title else now != before


def main():
    host, work, _ = arguments()
    data = tree_prepared.copy(host, work, "frost", tree_prepared.SOLAR)

    session = Session(host, ["--data", data, "--article", "1"])
    try:
        session.wait_started()
        ok = (session.select("Solar") and enter(session, "Solar") and session.select("Wahlfunktionen")
              and enter(session, "Wahlfunktionen") and session.select("Neue Wahlfunktion")
              and enter(session, "Neue Wahlfunktion") and session.select("Frostschutz")
              and enter(session, "Solar"))
        check(ok, "the keys open the set-up page of a new frost protection", "\n".join(session.screen()))
        got = session.command("get Solar_Wf1_Type Solar_Wf1_NeueFunktion Solar_Wf1_MenuId")
        check(raw_of(got, "Solar_Wf1_Type") == [5] and raw_of(got, "Solar_Wf1_NeueFunktion") == [1]
              and raw_of(got, "Solar_Wf1_MenuId") == [484], "it stands in slot 1, new, with page 484",
              "\n".join(got))
        page = "\n".join(session.screen())
        check("Frostschutz 1" in page and "Sensor" not in page,
              "its page is titled by the function and shows no sensor it does not use", page)
        # Saved as a user does: the save line asks, and OK on the question confirms it.
        ok = session.select("Speichern") and enter(session, "")
        check(ok, "its page offers to save it", "\n".join(session.screen()))
        session.command("tap ok\nwait until Solar_Wf1_NeueFunktion = raw:0 within 30s")
        got = session.command("get Solar_Wf1_Type Solar_Wf1_NeueFunktion Solar_SortierteWf1_Name")
        check(raw_of(got, "Solar_Wf1_Type") == [5] and raw_of(got, "Solar_Wf1_NeueFunktion") == [0]
              and raw_of(got, "Solar_SortierteWf1_Name") == [0x0105], "saving confirms it, it is listed", "\n".join(got))

        session.command("input S1 3.0C\ninput S2 30C")
        got = session.command("wait until relay R1 on within 2m")
        check(any(l.startswith("wait until relay R1 on: after") for l in got),
              "collector 3.0 degC with the store at 30 degC runs the solar pump", "\n".join(got))
        got = session.command("get Solar_Wf1_Status Relais_Regler_R1_Wert")
        check(raw_of(got, "Solar_Wf1_Status") == [10] and raw_of(got, "Relais_Regler_R1_Wert") == [100],
              "the function is active and the pump at 100 %", "\n".join(got))
        session.command("input S1 6.0C")
        got = session.command("wait until relay R1 off within 2m")
        check(any(l.startswith("wait until relay R1 off: after") for l in got),
              "6.0 degC at the collector stops it", "\n".join(got))
    finally:
        session.close()

    status, out, err, _ = run(host, ["--data", data, "--article", "1", "--get", "Solar_Wf1_Type"])
    check("[raw 5]" in out, "the confirmed function is kept for the next start", out + err)

    report()


if __name__ == "__main__":
    main()
