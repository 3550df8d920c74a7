// The edition hooks: the defaults an edition gives to newly created block
// objects (they need the weekly timers, so they live with the control
// application).
#include "control/common/edition_hooks.h"

#include "values/edition.h"

#include "control/common/weekly_timers.h"
#include "platform/components.h"
#include "values/named_values.h"
#include "values/object_maps.h"
#include "values/settings.h"
#include "values/value_access.h"

namespace {

// ---- The hooks write settings of the new block's record.

// Block defaults are written raw: the creating block reports its record.
template <typename Member>
void Put(int32_t Number, Member M, int32_t Value) {
  Value_SetMemberRaw(Number, M, Value);
}

// A member without a value id reads as 0, the same as an unset type, actuator or timer number, so
// callers need no separate check.
template <typename Member>
int32_t Read(int32_t Number, Member M) {
  const ValueId Id = Value_IdOf(Number, M);
  return Id != 0 ? Value_GetById(Id) : 0;
}

// A temperature-difference pair: the K copy and the R copy.
template <typename Member>
void PutPair(int32_t Number, Member KCopy, Member RCopy, int32_t K, int32_t R) {
  // Nothing is converted here: the caller gives both copies, and a changed default must be changed
  // in both. The pairs in use give R twice the K number, such as 30 and 60.
  Put(Number, KCopy, K);
  Put(Number, RCopy, R);
}

// Gate of every hook: without this edition flag they return 0 and leave the new block's record as
// it was.
bool Applies() { return Edition_HasFlag(EDITION_FLAG_VARNO) != 0; }

bool InRange(int32_t Number, int32_t Last) { return Number >= 1 && Number <= Last; }

// The option byte of a relay or signal output: speed control is bit 0 of a
// relay's, bit 2 of an output's.
constexpr uint32_t OptionByte = 4;
constexpr uint8_t RelaySpeedControl = 0x01;
constexpr uint8_t OutputSpeedControl = 0x04;

// Clears one option bit and leaves the other seven alone: 0x05 without bit 0x04 becomes 0x01. A
// missing record or first part is passed over, so callers may hand on a lookup's result unchecked.
void ClearOption(const ObjectDataRecord* Object, uint8_t Bit) {
  if (Object == nullptr || Object->Part(0) == nullptr) return;
  uint8_t* Byte = Object->Part(0) + OptionByte;
  // A bit that is already clear causes no write and no change report.
  if ((*Byte & Bit) == 0) return;
  *Byte = static_cast<uint8_t>(*Byte & ~Bit);
  // The byte was written through a pointer, past the value functions, so the change has to be
  // reported here.
  Settings_MarkChanged(Byte, 1, 0);
}

// The actuators of a system optional function lose their speed control.
void ClearSpeedControl(int32_t Slot) {
  static constexpr Anlage_WfWert ActuatorNumbers[] = {Anlage_WfWert::Relais1_Nr, Anlage_WfWert::Relais2_Nr,
                                                      Anlage_WfWert::Relais3_Nr};
  // The slot's members hold actuator numbers, not relay numbers. Each actuator's own record then
  // names the relay and the signal output, and both lose the option.
  for (Anlage_WfWert Member : ActuatorNumbers) {
    int32_t Actuator = Read(Slot, Member);
    if (Actuator <= 0) continue;
    ClearOption(Relais_GetDataRecord(Read(Actuator, AktorWert::RelaisNr)), RelaySpeedControl);
    ClearOption(Ausgang_GetDataRecord(Read(Actuator, AktorWert::AusgangNr)), OutputSpeedControl);
  }
}

// Numbers compared with a slot's Type. They repeat between groups (2 is both AnlageMischer and
// HeizungThBwErwaermung), so each is valid only against the Type of its own group.
enum : int32_t {
  AnlageMischer = 2,
  AnlageWaermeaustausch = 5,
  AnlageFeststoffkessel = 6,
  AnlageRuecklaufanhebung = 8,
  AnlageRLBeimischung = 11,
  HeizungThBwErwaermung = 2,
  WmzWaermemenge = 1,
};

}  // namespace

Zvm_Error Edition_PasseSolarWfKlasse2An(int32_t Field) {
  if (!Applies() || !InRange(Field, 3)) return 0;
  PutPair(Field, Solar_Wf_BypassWert::dTein_K, Solar_Wf_BypassWert::dTein_R, 30, 60);
  PutPair(Field, Solar_Wf_BypassWert::dTaus_K, Solar_Wf_BypassWert::dTaus_R, 20, 40);
  return 0;
}

Zvm_Error Edition_PasseSolarWfKlasse4An(int32_t) {
  if (!Applies()) return 0;
  // The target temperature has one record.
  Value_SetRawById(Id_Solar_Wf1_Zieltemperatur_Anstieg_K, 10);
  Value_SetRawById(Id_Solar_Wf1_Zieltemperatur_Anstieg_R, 20);
  return 0;
}

Zvm_Error Edition_PasseSolarWfKlasse9An(int32_t Store) {
  if (!Applies() || !InRange(Store, 5)) return 0;
  PutPair(Store, Solar_Wf_ExtWTWert::dTein_K, Solar_Wf_ExtWTWert::dTein_R, 50, 100);
  PutPair(Store, Solar_Wf_ExtWTWert::dTaus_K, Solar_Wf_ExtWTWert::dTaus_R, 30, 60);
  return 0;
}

// The creating block must have stored the slot's Type and actuator numbers before this call,
// because both are read back here. Speed control is cleared ahead of the type switch and so for
// every type, including those without defaults of their own.
Zvm_Error Edition_PasseAnlageWfAn(int32_t Slot) {
  if (!Applies() || !InRange(Slot, 16)) return 0;
  ClearSpeedControl(Slot);
  using W = Anlage_WfWert;
  switch (Read(Slot, W::Type)) {
    case AnlageMischer:
      Put(Slot, W::Mischer_dtIntervall, 2);
      break;
    case AnlageWaermeaustausch:
      PutPair(Slot, W::Waermeaustausch_dTEin_K, W::Waermeaustausch_dTEin_R, 50, 100);
      PutPair(Slot, W::Waermeaustausch_dTAus_K, W::Waermeaustausch_dTAus_R, 30, 60);
      PutPair(Slot, W::Waermeaustausch_dTSoll_K, W::Waermeaustausch_dTSoll_R, 60, 120);
      break;
    case AnlageFeststoffkessel:
      Put(Slot, W::Feststoffkessel_Mischer_dtIntervall, 2);
      break;
    case AnlageRuecklaufanhebung:
      PutPair(Slot, W::Ruecklaufanhebung_dTEin_K, W::Ruecklaufanhebung_dTEin_R, 50, 100);
      PutPair(Slot, W::Ruecklaufanhebung_dTAus_K, W::Ruecklaufanhebung_dTAus_R, 30, 60);
      break;
    case AnlageRLBeimischung:
      Put(Slot, W::RLBeimischung_Detektionswinkel, 60);
      PutPair(Slot, W::RLBeimischung_dTSoll_K, W::RLBeimischung_dTSoll_R, 150, 300);
      Put(Slot, W::RLBeimischung_Mischerlaufzeit, 140);
      break;
    default:
      break;
  }
  return 0;
}

Zvm_Error Edition_PasseHeizungWfAn(int32_t Slot) {
  if (!Applies() || !InRange(Slot, 16)) return 0;
  // A slot of another type keeps its values, since the members below belong to this one type.
  if (Read(Slot, Heizung_WfWert::Type) != HeizungThBwErwaermung) return 0;
  // The °C and °F copies are separate settings, both written whatever unit is shown. Read in
  // tenths, 500 and 1220 are the same temperature: 50.0 °C is 122.0 °F.
  Put(Slot, Heizung_WfWert::ThBwErwaermung_TEin_C, 500);
  Put(Slot, Heizung_WfWert::ThBwErwaermung_TEin_F, 1220);
  Put(Slot, Heizung_WfWert::ThBwErwaermung_TAus_C, 550);
  Put(Slot, Heizung_WfWert::ThBwErwaermung_TAus_F, 1320);
  return 0;
}

Zvm_Error Edition_PasseHeizkreisAn(int32_t Circuit) {
  if (!Applies() || !InRange(Circuit, 7)) return 0;
  using W = Heizung_HeizkreisWert;
  Put(Circuit, W::OSchaltuhr, 1);
  Put(Circuit, W::Nachheizung_Modus, 2);
  // A circuit that already has a timer keeps it, so running the hook again does not allocate a
  // second one.
  if (Read(Circuit, W::SchaltuhrNr) == 0) {
    int32_t Timer = Wsu_AllocateSchaltuhr(Value_IdOf(Circuit, W::SchaltuhrNr));
    // Without a positive timer number the member stays 0, and a later run of the hook tries the
    // allocation again.
    if (Timer > 0) Put(Circuit, W::SchaltuhrNr, Timer);
  }
  Put(Circuit, W::OHeizgrenze, 1);
  Put(Circuit, W::Heizgrenze, 1);
  Put(Circuit, W::tSommerTagEin, 360);
  Put(Circuit, W::tSommerTagAus, 1320);
  return 0;
}

Zvm_Error Edition_PasseWmzAn(int32_t Number) {
  if (!Applies() || !InRange(Number, 7)) return 0;
  // The type must be stored before this call; a meter of another type gets no frost protection
  // defaults.
  if (Read(Number, WmzWert::Type) != WmzWaermemenge) return 0;
  Put(Number, WmzWert::FrostschutzArt, 1);
  Put(Number, WmzWert::FrostschutzGehalt, 45);
  return 0;
}

