// Change routines that value descriptions carry but whose work belongs to
// the menu and the application above this layer (the actuator selection,
// the heating's relay requests, a circuit's operating mode, the holiday
// function's excess-heat dump, the heat meters' pulse-counter carry). A description names the routine here; the
// routine runs what the layer above installed, and nothing while nothing is
// installed.
#pragma once

#include "values/value_info.h"
#include "values/value_table.h"

struct RangeChangeHooks {
  ValueChangeRoutine AktorAuswahl_OnChange;
  ValueChangeRoutine AktorAuswahl_OnChangeModus;
  ValueChangeRoutine AktorAuswahl_OnChangeORelais;
  ValueChangeRoutine AktorAuswahl_OnChangeOAusgang;
  ValueChangeRoutine AktorAuswahl_OnChangeRelaisNr;
  ValueChangeRoutine AktorAuswahl_OnChangeAusgangNr;
  ValueChangeRoutine Value_OnChangeUeberwaermeabfuhr;
  ValueChangeRoutine Value_OnChangeRelaisAktivierung;
  ValueChangeRoutine Value_OnChangeAnforderungRelais;
  ValueChangeRoutine Value_OnChangeAnforderungAusgang;
  ValueChangeRoutine Value_OnChangeBetriebsart;
  ValueChangeRoutine AktorAuswahl_DrehzahlGeaendert;
  ValueChangeRoutine Wmz_ImpulszaehlerUebertragGeaendert;
};

// Installs the routines (null: none); the table must outlive its use.
void Range_InstallChangeHooks(const RangeChangeHooks* Hooks);

void AktorAuswahl_OnChange(ValueId Id, const ValueDescriptor* Descriptor, uint32_t OldValue, uint32_t NewValue);
void AktorAuswahl_OnChangeModus(ValueId Id, const ValueDescriptor* Descriptor, uint32_t OldValue,
                                uint32_t NewValue);
void AktorAuswahl_OnChangeORelais(ValueId Id, const ValueDescriptor* Descriptor, uint32_t OldValue,
                                  uint32_t NewValue);
void AktorAuswahl_OnChangeOAusgang(ValueId Id, const ValueDescriptor* Descriptor, uint32_t OldValue,
                                   uint32_t NewValue);
void AktorAuswahl_OnChangeRelaisNr(ValueId Id, const ValueDescriptor* Descriptor, uint32_t OldValue,
                                   uint32_t NewValue);
void AktorAuswahl_OnChangeAusgangNr(ValueId Id, const ValueDescriptor* Descriptor, uint32_t OldValue,
                                    uint32_t NewValue);
void Value_OnChangeUeberwaermeabfuhr(ValueId Id, const ValueDescriptor* Descriptor, uint32_t OldValue,
                                     uint32_t NewValue);
// One routine for every request, pump and valve: the id tells which.
void Value_OnChangeRelaisAktivierung(ValueId Id, const ValueDescriptor* Descriptor, uint32_t OldValue,
                                     uint32_t NewValue);
void Value_OnChangeAnforderungRelais(ValueId Id, const ValueDescriptor* Descriptor, uint32_t OldValue,
                                     uint32_t NewValue);
void Value_OnChangeAnforderungAusgang(ValueId Id, const ValueDescriptor* Descriptor, uint32_t OldValue,
                                      uint32_t NewValue);
void Value_OnChangeBetriebsart(ValueId Id, const ValueDescriptor* Descriptor, uint32_t OldValue,
                               uint32_t NewValue);
// The actuator selection's edited minimum or maximum speed, written back.
void AktorAuswahl_DrehzahlGeaendert(ValueId Id, const ValueDescriptor* Descriptor, uint32_t OldValue,
                                    uint32_t NewValue);
// One routine for the pulse-counter carry of every heat meter: the id tells which.
void Wmz_ImpulszaehlerUebertragGeaendert(ValueId Id, const ValueDescriptor* Descriptor, uint32_t OldValue,
                                         uint32_t NewValue);
