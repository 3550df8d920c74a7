#!/usr/bin/env python3
"""What a user meets when something is wrong, through the Java host's headless console:
on the solar scheme 1-1-1, S1 (the collector) opens: Status > Meldungen lists the function
control's open-circuit message with the sensor, the LED blinks the error; S1 reads again: the
message goes, the LED is green again, the message stays kept until it is deleted from its line.
And a new parallel relay's reference relay is chosen from the relay list, shows "R3" and is kept
for the next start. Each is a section of its own (messages, reference_relay).

  host_messages_test.py --host RUN_HOST --work DIR SECTION

Exit status 0 passes, 1 fails.
"""

from host_tool_test import Session, arguments, check, enter_operator_code, raw_of, report, run
import tree_prepared


def enter(session, title):
    """OK on the selected line; the page (or dialog) that opens is titled title."""
    session.command("tap ok")
    return session.title().startswith(title)


def home_timeout_off(session):
    """The menus stay where the keys leave them (no return to the start page after a while without
    a key): set first, before the held time runs."""
    lines = session.command("set MesseModus_HomeTimeout=Ja")
    check(raw_of(lines, "MesseModus_HomeTimeout") == [1], "the menus' return to the start page is off",
          "\n".join(lines))


def open_messages(session):
    return (session.select("Status") and enter(session, "Status") and session.select("Meldungen")
            and enter(session, "Meldungen"))


def section_messages(host, work):
    data = tree_prepared.copy(host, work, "messages", tree_prepared.SOLAR)
    session = Session(host, ["--data", data, "--article", "1"])
    try:
        home_timeout_off(session)
        session.wait_started()
        session.command("input S1 2600\ninput S2 20C")
        got = session.command(
            "wait until Solar_Funktionskontrolle_Unterbrechung_Basis_MeldungVorhanden = Ja within 2m")
        check(any(l.startswith("wait until") and "after" in l for l in got), "an open S1 raises the message",
              "\n".join(got))
        session.command("sleep 2")
        got = session.command("outputs")
        check(any(l.startswith("LED red blinking") for l in got), "the LED blinks the error", "\n".join(got))
        check(open_messages(session), "Status > Meldungen opens", "\n".join(session.screen()))
        page = "\n".join(session.screen())
        check("Leitungsbruch   S1" in page and "Keine Meldungen" not in page,
              "the messages page lists the open circuit with its sensor", page)

        session.command("input S1 20C")
        got = session.command(
            "wait until Solar_Funktionskontrolle_Unterbrechung_Basis_MeldungVorhanden = Nein within 1m")
        check(any("after" in l for l in got), "S1 reading again clears the message", "\n".join(got))
        session.command("sleep 2")
        got = session.command("get Error_AktuelleFehlerMaske Error_UnquittierteFehlerMaske\noutputs")
        check(raw_of(got, "Error_AktuelleFehlerMaske") == [0] and raw_of(got, "Error_UnquittierteFehlerMaske") == [1]
              and any(l.startswith("LED green") for l in got),
              "the current mask and the LED are clear, the message is kept", "\n".join(got))
        page = "\n".join(session.screen())
        check("Leitungsbruch " not in page and "Leitungsbr. Meld." in page,
              "the page no longer lists the message, only its kept line", page)
        ok = session.select("Leitungsbr. Meld.") and enter(session, "Loeschen")
        check(ok, "the kept line asks before it deletes", "\n".join(session.screen()))
        session.command("tap up\ntap ok")
        got = session.command("wait until Error_UnquittierteFehlerMaske = 0 within 30s")
        check(any("after" in l for l in got), "yes deletes the kept message", "\n".join(got))
        session.command("sleep 2")
        page = "\n".join(session.screen())
        check("Keine Meldungen" in page and "Leitungsbr" not in page, "then the page has no messages", page)
    finally:
        session.close()


def section_reference_relay(host, work):
    data = tree_prepared.copy(host, work, "reference")
    session = Session(host, ["--data", data])
    try:
        home_timeout_off(session)
        session.wait_started()
        enter_operator_code(session, "9051")
        ok = (session.select("Anlage") and enter(session, "Anlage") and session.select("Wahlfunktionen")
              and enter(session, "Wahlfunktionen") and session.select("Neue Wahlfunktion")
              and enter(session, "Neue Wahlfunktion") and session.select("Parallelrelais")
              and enter(session, "Parallelrelais"))
        check(ok, "the keys open the set-up page of a new parallel relay", "\n".join(session.screen()))
        ok = session.select("Bezugsrelais 1") and enter(session, "Relais oder Ausgang")
        check(ok, "its reference relay opens the relay list, not a number editor", "\n".join(session.screen()))
        ok = session.select("[off] Regler")
        session.command("tap ok")
        ok = ok and session.select("Relais R3") and enter(session, "Parallelrelais")
        check(ok, "R3 is chosen from the controller's relays", "\n".join(session.screen()))
        check(session.selected().startswith("Bezugsrelais 1   R3"), "the line shows R3", "\n".join(session.screen()))
        ok = session.select("Speichern") and enter(session, "Speichern")
        check(ok, "its page offers to save it", "\n".join(session.screen()))
        session.command("tap ok\nwait until Anlage_Wf1_NeueFunktion = raw:0 within 30s")
        got = session.command("get Anlage_Wf1_Bezugsrelais1_Nr")
        check(raw_of(got, "Anlage_Wf1_Bezugsrelais1_Nr") == [0x103], "the reference reads R3", "\n".join(got))
    finally:
        session.close()
    status, out, err, _ = run(host, ["--data", data, "--get", "Anlage_Wf1_Bezugsrelais1_Nr"])
    check("R3" in out and "[raw 259]" in out, "the reference is kept for the next start", out + err)


SECTIONS = {"messages": section_messages, "reference_relay": section_reference_relay}


def main():
    host, work, section = arguments(SECTIONS)
    SECTIONS[section](host, work)
    report()


if __name__ == "__main__":
    main()
