// The standby function (class 8 of the solar optional functions) in the
// framework: one instance with the record `Solar_Wf1_Bereitschaft`; its class
// record is published in the solar run-time table for the loading release,
// the loading logic, the solar relays and the function control.
#include "control/common/actuator_records.h"
#include "control/solar_opt/solar_opt_binding.h"
#include "control/solar_opt/solar_opt_standby.h"
#include "control/solar_opt/solar_opt_standby_logic.h"
#include "values/value_access.h"

namespace {

// Length of the id range that is reset from the record's root id on; it must match the record, or
// values would be left over or foreign ones reset.
constexpr int32_t BereitschaftIds = 25;

// The one instance's memory. It is static because the run-time table keeps a pointer to its Z,
// which must stay valid between passes.
BereitschaftKlasse Bs;

bool Einzeln(const ZccBlockReferenz* R) { return SolarWf_Instanz(R) == 1; }

// Tests the reference's raw instance, so 0 passes as well as 1; the other functions go by
// SolarWf_Instanz and act on 1 only.
int32_t DarfErzeugen(ZccUmgebung*, const ZccBlockReferenz* R) { return R->Instanz < 2 ? 1 : 0; }
void Erzeuge(ZccUmgebung*, const ZccBlockReferenz* R) {
  if (!Einzeln(R)) return;
  SolarWf_ErzeugeSlot(R);
  SolarWf_SetzeBereichZurueck(Id_Solar_Wf1_Bereitschaft, BereitschaftIds);
}
// The slot is emptied whatever the instance, but the shared record is reset only for instance 1.
void Loesche(ZccUmgebung* U, const ZccBlockReferenz* R) {
  SolarWf_LoescheSlot(U, R);
  if (Einzeln(R)) SolarWf_SetzeBereichZurueck(Id_Solar_Wf1_Bereitschaft, BereitschaftIds);
}
void DefiniereIO(ZccUmgebung* U, const ZccBlockReferenz* R) {
  if (!Einzeln(R)) return;
  Aktoren_VerbindeAktivierungsSchalter(U, 1, SolarWf_Aktivierung(Id_Solar_Wf1_Bereitschaft_Aktiviert_SensorSchalter_Nr),
                                       BlockBinding_Variable<uint16_t>(Id_Solar_Wf1_Bereitschaft_Aktiviert_SensorSchalter_Funktion));
  // While the holiday lasts the solar system's holiday function holds the
  // table's entry (set when the table was laid out).
  SolarLaufzeitTabelle* T = SolarWf_Veroeffentlichung(U);
  if (T != nullptr && T->Bereitschaft == nullptr) T->Bereitschaft = &Bs.Z;
}
// Without run-time data this yields null, on which the process function ends its pass before any
// step.
void* Daten(ZccUmgebung* U, const ZccBlockReferenz*) { return U != nullptr && Zcc_HatLaufzeitDaten(U) ? &Bs : nullptr; }

// Each row ties a parameter to its Celsius or kelvin value and its Fahrenheit or Rankine value.
// The fill reads one column for all rows, so the limits and differences of a pass share one unit.
constexpr UnitColumn<BereitschaftParameters, ValueId> Einheiten[] = {
    {&BereitschaftParameters::TKolMax, Id_Solar_Wf1_Bereitschaft_TKolMax_C, Id_Solar_Wf1_Bereitschaft_TKolMax_F},
    {&BereitschaftParameters::dTEin, Id_Solar_Wf1_Bereitschaft_dTEin_K, Id_Solar_Wf1_Bereitschaft_dTEin_R},
    {&BereitschaftParameters::dTAus, Id_Solar_Wf1_Bereitschaft_dTAus_K, Id_Solar_Wf1_Bereitschaft_dTAus_R},
};
constexpr ValueId Vorrang[SOLAR_WF_SPEICHER] = {
    Id_Solar_Wf1_Bereitschaft_Vorrang1, Id_Solar_Wf1_Bereitschaft_Vorrang2, Id_Solar_Wf1_Bereitschaft_Vorrang3,
    Id_Solar_Wf1_Bereitschaft_Vorrang4, Id_Solar_Wf1_Bereitschaft_Vorrang5};

int32_t Fuelle(ZccUmgebung* U, const ZccBlockReferenz* R, void* Ziel) {
  if (Ziel == nullptr || !Einzeln(R)) return 0;
  auto& P = *static_cast<BereitschaftParameters*>(Ziel);
  const bool F = BlockBinding_IsFahrenheit(U);
  const int32_t Variante = Value_GetNumber(Id_Solar_Wf1_Bereitschaft_Variante);
  P.Enabled = SolarWf_Aktiviert(U, Id_Solar_Wf1_Bereitschaft_Aktiviert_SensorSchalter_Nr);
  // Variant 1 sets Art1 and variant 2 sets Art2; with any other number both stay false.
  P.Art1 = Variante == 1;
  P.Art2 = Variante == 2;
  P.Kuehlung = Value_GetNumber(Id_Solar_Wf1_Bereitschaft_OSpeicherkuehlung) != 0;
  for (int32_t S = 0; S < SOLAR_WF_SPEICHER; ++S) P.Vorrang[S] = static_cast<int8_t>(Value_GetNumber(Vorrang[S]));
  BlockBinding_FillUnitColumns(P, Einheiten, F, [](ValueId Id) { return Value_GetNumber(Id); });
  // A temperature difference scales by 9/5 without the offset of 32: 50 * 9/5 = 90.
  P.Hysterese = F ? 90 : 50;
  return 1;
}
int32_t Schreibe(ZccUmgebung*, const ZccBlockReferenz* R, const void* Quelle, uint32_t) {
  const auto* E = static_cast<const BereitschaftResult*>(Quelle);
  if (E == nullptr || !Einzeln(R)) return 0;
  SolarWf_SchreibeStatus(R, E->Status);
  // The display value is 6 while the function is not active and 0 in every other state; the true
  // status goes to the slot in the line above.
  Value_SetRawById(Id_Solar_Wf1_Bereitschaft_Status_Anzeige, E->Status == SOLAR_WF_NICHT_AKTIV ? SOLAR_WF_NICHT_AKTIV : 0);
  Value_SetRawById(Id_Solar_Wf1_Bereitschaft_Status_Phase, E->Phase);
  return 1;
}

}  // namespace

// Works only on the memory and parameters the framework returns for R and never names Bs, so it
// can also run for an object whose class keeps another BereitschaftKlasse. It gathers collectors,
// stores and releases, runs the step and hands the result on for writing.
Zvm_Error Bereitschaft_Verarbeite(ZccUmgebung* U, const ZccBlockReferenz* R) {
  BereitschaftParameters P{};
  auto* K = static_cast<BereitschaftKlasse*>(Zcc_GetBlockObjektDaten(U, R));
  if (K == nullptr || !Zcc_GetBlockObjektParameter(U, R, &P)) return ZVM_OK;
  const SolarLaufzeitTabelle* T = SolarWf_Tabelle(U);
  BereitschaftInputs E{};
  SolarWf_LiesKollektoren(U, E.Kollektor);
  SolarWf_LiesSpeicher(U, E.Speicher);
  // Both table entries are needed together; if one is absent, neither is read.
  const bool Solar = T != nullptr && T->Speicher != nullptr && T->Freigabe != nullptr;
  E.Voll = Solar ? T->Speicher->MaximumErreicht : 0;
  E.Konfiguriert = Solar ? T->Speicher->Konfiguriert : 0;
  for (int32_t C = 0; C < SOLAR_WF_FELDER; ++C) {
    // The fallback is the restrictive one: 0xFF marks all stores as locked for each field,
    // matching the 0 for configured stores above.
    E.Gesperrt[C] = Solar ? T->Freigabe->Feld[C].Gesperrt : 0xFF;
    E.GesperrtGrenze2[C] = Solar ? T->Freigabe->Feld[C].GesperrtGrenze2 : 0xFF;
  }
  BereitschaftResult Ergebnis{};
  Bereitschaft_Step(P, E, *K, Ergebnis);
  Zcc_SetBlockObjektErgebnisse(U, R, &Ergebnis, 0);
  return ZVM_OK;
}

// The record of the class whose objects run next: the standby function's,
// or the holiday function's.
void Bereitschaft_Vor(ZccUmgebung* U, const ZccBlockReferenz* R) {
  if (auto* K = static_cast<BereitschaftKlasse*>(Zcc_GetBlockObjektDaten(U, R)); K != nullptr) {
    Bereitschaft_VorKlasse(*K);
  }
}

namespace {

// Matched by position. Fuelle and Schreibe cast their void pointers to BereitschaftParameters and
// BereitschaftResult, the types Bereitschaft_Verarbeite passes.
constexpr BenutzerFunktionen Funktionen = {DarfErzeugen, Erzeuge, Loesche, DefiniereIO, Daten, Fuelle, Schreibe};
constexpr ZccBlockKlassenBeschreibung Klasse = {SolarWf_TypId<0x6F782115u>, SolarWf_Prioritaet<-22>, nullptr,
                                                Bereitschaft_Verarbeite,    Bereitschaft_Vor,         nullptr};

}  // namespace

// The 1 is the number of instances, where the monitoring classes give 16; the single static record
// and the checks for instance 1 depend on it.
const SolarWfKlasse SolarWf_KlasseBereitschaft = {0x6F782115u, 1, &Klasse, &Funktionen};

// Clears the values in place. The address of Bs.Z does not change, so a table that already points
// to it sees the cleared record.
void SolarWfBereitschaft_ResetForTest() { Bs = {}; }
