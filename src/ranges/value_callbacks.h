// Hand-written describe callbacks that narrow a value's range by its
// siblings or by the configured objects of the framework environment (the
// environment of the installed value hooks; without one, the limits that
// depend on it stay as the base gives them). Each narrows only when the
// asker does not want the static description.
//
// The ValueInfo_Describe... callbacks start from their own base range; the
// ValueInfo_Narrow... routines are the last step of a value's generated
// range callback (the `after` column of data/ranges).
#pragma once

#include <cstdint>

#include "values/value_info.h"
#include "values/value_table.h"

// The collector emergency temperature in 0.1 degC or 0.1 degF: 80..200 degC
// (176..392 degF), at least 10 K above the collector maximum of the standby
// function while it cools the collectors (variant 2), of every excess-heat
// function configured and, while the holiday function cools the collector
// (mode 2), of its cooling.
void ValueInfo_DescribeKolTnot_C(ValueId Id, int32_t Candidate, ValueInfo* Info);
void ValueInfo_DescribeKolTnot_F(ValueId Id, int32_t Candidate, ValueInfo* Info);
// A store priority rank 1..5, at most the number of stores.
void ValueInfo_DescribeVorrang(ValueId Id, int32_t Candidate, ValueInfo* Info);
// A collector field number 1..3, at most the number of collector fields.
void ValueInfo_DescribeKollektorNr(ValueId Id, int32_t Candidate, ValueInfo* Info);
// A heating circuit's operating mode 0..5; while an operating-mode switch
// sets the circuit's mode, only the holiday mode (4) may be chosen.
void ValueInfo_DescribeHeizkreisBetriebsart(ValueId Id, int32_t Candidate, ValueInfo* Info);
// The heat-exchanger pump's status (Anlage_WTUmwaelzpumpe_Status): 0 before
// its first second, then 1 disabled, 2 no valid switch input, 3 off, 4 on,
// 5 running on, 6 resting; in the kind of the objects' statuses.
void ValueInfo_DescribeWTUmwaelzpumpeStatus(ValueId Id, int32_t Candidate, ValueInfo* Info);

// The type of a sensor input (Sensor_..._Type, 0..7): a type is blocked
// when the functions linked to the input read something it cannot give.
void ValueInfo_DescribeSensorTyp(ValueId Id, int32_t Candidate, ValueInfo* Info);

// The type of a digital flow input (SensorGrundfosDigital_Regler_S23_Type,
// _S24_Type, 0..3): a type above 1 that the other input already has is
// blocked, since only one such sensor may be connected.
void Menu_SperreBelegtenSensortyp(ValueId Id, int32_t Candidate, ValueInfo* Info);
// The flow range of S23 or S24: while the other input is of type 1, its
// range is not offered.
void Menu_SperreBelegtenDurchflussbereich(ValueId Id, int32_t Candidate, ValueInfo* Info);
// Change routine of those types: a change to type 1 brings the input's
// measuring range onto its grid and into its limits.
void Value_OnChangeGrundfosTyp(ValueId Id, const ValueDescriptor* Descriptor, uint32_t OldValue,
                               uint32_t NewValue);

// Heizung_Heizkreis#_Kuehlung_Kuehlsystem_TVorlauf (alias, _C, _F): at least
// the circuit's cooling flow minimum + 1 K, unless the circuit's cooling
// system option is set.
void ValueInfo_NarrowKuehlungTVorlauf(ValueId Id, int32_t Candidate, ValueInfo* Info);
// Heizung_Heizkreis#_Kuehlung_TVorlaufMin (alias, _C, _F): at most the
// cooling flow temperature - 1 K, with the same exception.
void ValueInfo_NarrowKuehlungTVorlaufMin(ValueId Id, int32_t Candidate, ValueInfo* Info);
// Solar_Urlaubsfunktion_Kollektorkuehlung_TKolMax_C, _F: at most collector
// field 1's emergency temperature - 10 K.
void ValueInfo_NarrowKollektorkuehlungTKolMax(ValueId Id, int32_t Candidate, ValueInfo* Info);
// Collector temperature maxima of the solar functions (_C, _F): at most the
// emergency temperature - 10 K of every configured collector field whose
// emergency shut-down is on.
void ValueInfo_NarrowUeberwaermeTKolMax(ValueId Id, int32_t Candidate, ValueInfo* Info);
// Maximum := the number of stores, or of collector fields.
void ValueInfo_NarrowAnzahlSpeicher(ValueId Id, int32_t Candidate, ValueInfo* Info);
void ValueInfo_NarrowAnzahlKollektorfelder(ValueId Id, int32_t Candidate, ValueInfo* Info);
// Bit masks of collector fields, of stores, of the heating circuits in use,
// and of the system functions 1..7 that are solid-fuel boilers.
void ValueInfo_NarrowKollektorMaske(ValueId Id, int32_t Candidate, ValueInfo* Info);
void ValueInfo_NarrowSpeicherMaske(ValueId Id, int32_t Candidate, ValueInfo* Info);
void ValueInfo_NarrowHeizkreisInternMaske(ValueId Id, int32_t Candidate, ValueInfo* Info);
void ValueInfo_NarrowFeststoffkesselMaske(ValueId Id, int32_t Candidate, ValueInfo* Info);
// The sensor of a heat meter's pulse counter: only the pulse inputs 16..19,
// or none (0).
void ValueInfo_NarrowImpulsSensor(ValueId Id, int32_t Candidate, ValueInfo* Info);

// Change routine of Wmz#_WertUebertrag (a heat meter's total entered in
// kWh): the total becomes the entered value (Wh part below one million kWh,
// millions of kWh apart), the carry is marked done and the meter's totals
// are saved.
void Wmz_WertUebertragGeaendert(ValueId Id, const ValueDescriptor* Descriptor, uint32_t OldValue,
                                uint32_t NewValue);

// 1 when one of the 16 heating optional functions heats domestic hot water
// (type 2) and is active (status 10).
int32_t HeizungWf_IsThBwErwaermungActive();
