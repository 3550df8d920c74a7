#!/usr/bin/env python3
"""The heating part's shared pump and the solar holiday function as a user sets them up and runs them
through the Java host's headless console, its time held (--speed 0: the scripts' sleeps and waits run it):

- on plant 1 (heating circuit 1, its pump on relay R1), the circuit's pump is moved to the shared
  pump 1 (virtual relay 43), pump 1 is activated and given relay R4: R4 runs while the circuit
  heats and stops when it is switched off; with a start by the temperature of S3 the pump waits
  for 60 degC there and runs on for its 30 s; deactivating it frees its record;
- on the solar scheme 1-1-1 with store cooling in the holiday settings, the collector at 15 degC
  and the store at 55 degC (above its holiday maximum of 45 degC): the holiday days run the solar
  pump (relay R1) until the store is down to 40 degC, and it stops when the days are set to 0.

  host_shared_relays_test.py --host RUN_HOST --work DIR

Exit status 0 passes, 1 fails.
"""
from host_tool_test import Session, arguments, check, console_lines, raw_of, report, run
import tree_prepared


def waited(lines, what):
    """Whether the console's wait for what ended in time."""
    return any(line.startswith("wait until " + what + ": after") for line in lines)


def session(host, data, extra, script):
    status, out, err, _ = run(host, ["--headless", "--ascii", "--data", data, "--speed", "0", *extra],
                              stdin="\n".join(script) + "\n")
    return status, console_lines(out + err)


def section_pump(host, work):
    # Plant 1 (preset Schema 1), commissioned: set in the console first, before its time runs.
    data = tree_prepared.copy(host, work, "pump")
    pump = Session(host, ["--data", data])
    try:
        lines = pump.command("set Schema=1\nset InbetriebnahmeAbgeschlossen=Ja")
        check("Error" not in "\n".join(lines) and raw_of(lines, "Schema") == [1]
              and raw_of(lines, "InbetriebnahmeAbgeschlossen") == [1], "plant 1, commissioned", "\n".join(lines))
        lines = pump.command("\n".join([
            "set Aktor1_RelaisNr=raw:43",
            "set Heizung_RelaisPumpe1_Aktiviert_Modus=Aktiviert",
            "sleep 20s",
            "get Heizung_RelaisPumpe1_Relais1_Nr Heizung_RelaisPumpe1_Type",
        ]))
        text = "\n".join(lines)
        check("Error" not in text and raw_of(lines, "Heizung_RelaisPumpe1_Type") == [2],
              "activating pump 1 creates it", text)
        record = raw_of(lines, "Heizung_RelaisPumpe1_Relais1_Nr")
        check(len(record) == 1 and record[0] > 0, "with an actuator record of its own", text)
        if len(record) != 1 or record[0] <= 0:
            return
        # Last, as a wait may end the host.
        status, lines = pump.close_after("\n".join([
            f"set Aktor{record[0]}_RelaisNr=R4",
            "input S1 0C",
            "input S2 30C",
            "wait until relay R4 on within 40s",
            "get Relais_Virtuell_R3_Wert Heizung_RelaisPumpe1_Status",
            "set Heizung_Heizkreis1_Betriebsart=raw:5",
            "wait until relay R4 off within 20s",
            "set Heizung_RelaisPumpe1_Anlauf_Modus=Temperatur",
            "set Heizung_RelaisPumpe1_AnlaufNachlauf_Sensor1_Nr=S3",
            "set Heizung_RelaisPumpe1_Nachlauf_Modus=Zeit",
            "set Heizung_RelaisPumpe1_Nachlauf_dtNachlauf=30",
            "input S3 50C",
            "set Heizung_Heizkreis1_Betriebsart=raw:1",
            "wait until Relais_Virtuell_R3_Wert = raw:100 within 20s",
            "sleep 10s",
            "get Heizung_RelaisPumpe1_Status",
            "input S3 61C",
            "wait until relay R4 on within 10s",
            "set Heizung_Heizkreis1_Betriebsart=raw:5",
            "wait until Relais_Virtuell_R3_Wert = raw:0 within 20s",
            "sleep 20s",
            "get Heizung_RelaisPumpe1_Status",
            "wait until relay R4 off within 20s",
            "set Heizung_RelaisPumpe1_Aktiviert_Modus=Deaktiviert",
            "sleep 3s",
            f"get Aktor{record[0]}_Funktion Heizung_RelaisPumpe1_Relais1_Nr",
        ]))
    finally:
        pump.close()
    text = "\n".join(lines)
    check(status == 0 and waited(lines, "relay R4 on") and waited(lines, "relay R4 off"),
          "the circuit heating on relay 43 runs R4, switched off it stops it", text)
    check(raw_of(lines, "Relais_Virtuell_R3_Wert") == [100], "the circuit's pump request is on relay 43", text)
    check(raw_of(lines, "Heizung_RelaisPumpe1_Status") == [10, 9, 10],
          "the pump waits for its start temperature and runs on after the circuit stopped", text)
    check(raw_of(lines, f"Aktor{record[0]}_Funktion") == [0] and raw_of(lines, "Heizung_RelaisPumpe1_Relais1_Nr") == [0],
          "deactivated, it gives its record back", text)


def section_holiday(host, work):
    data = tree_prepared.copy(host, work, "holiday", tree_prepared.SOLAR)
    status, lines = session(host, data, ["--article", "1"], [
        "input S1 15C",
        "input S2 55C",
        "set Solar_Urlaubsfunktion_Speicherkuehlung_Aktiviert=Ja",
        "set Solar_Urlaubsfunktion_Vorrang1=1",
        "set Solar_Urlaubsfunktion_TSp1Max=45.0",
        "sleep 20s",
        "get Solar_Urlaubsfunktion_Status Relais_Regler_R1_Wert",
        "set Urlaubsfunktion_Tage=2",
        "wait until relay R1 on within 10s",
        "get Solar_Urlaubsfunktion_Status Solar_Urlaubsfunktion_Status_Anzeige",
        "input S2 40C",
        "wait until relay R1 off within 60s",
        "input S2 50C",
        "wait until relay R1 on within 10s",
        "set Urlaubsfunktion_Tage=0",
        "wait until relay R1 off within 60s",
        "get Solar_Urlaubsfunktion_Status",
    ])
    text = "\n".join(lines)
    check(status == 0, "the holiday session runs without an error", text)
    check(raw_of(lines, "Relais_Regler_R1_Wert") == [0], "without holiday days the store is not cooled", text)
    check(raw_of(lines, "Solar_Urlaubsfunktion_Status_Anzeige") == [24],
          "with holiday days the store over its holiday maximum is cooled through the collector", text)
    check(raw_of(lines, "Solar_Urlaubsfunktion_Status") == [9, 10, 9], "its status follows the days", text)


def main():
    host, work, _ = arguments()
    section_pump(host, work)
    section_holiday(host, work)
    report()

if __name__ == "__main__":
    main()
