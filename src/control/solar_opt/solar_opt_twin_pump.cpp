// The twin pump (class 11 of the solar optional functions) in the framework.
// Its define-IO step wires a twin-pump actuator function (54, the object's
// key) between the reference actuator (the relay or output that another
// function drives) and the twin relay: its channel 50 feeds the twin relay,
// its channel 51 the reference, and the reference's output feeds it. Each
// second the process reads the reference's own request, runs the pure step
// and posts on those connections which pump runs.
#include <algorithm>

#include "control/common/actuator_records.h"
#include "control/common/io_setup.h"
#include "control/common/objects.h"
#include "control/solar_opt/solar_opt_binding.h"
#include "control/solar_opt/solar_opt_twin_pump_logic.h"
#include "framework/zcc_aktoren.h"
#include "values/value_access.h"

namespace {

constexpr uint8_t FunktionZwilling = 16, FunktionAktor = 54, FunktionFluss = 14;
constexpr uint8_t KanalZwilling = 50, KanalReferenz = 51;
constexpr uint16_t Fluss = 0x04;
// The smaller number is the stronger request, as in EigeneAnforderung: off (55) beats a test run
// (75), and a test run beats the weak post (85).
enum : int8_t { PrioritaetAus = 55, PrioritaetTest = 75, PrioritaetSchwach = 85 };

bool SlotGueltig(const ZccBlockReferenz* R) { return SolarWf_Slot(R) >= 1 && SolarWf_Slot(R) <= SOLAR_WF_SLOTS; }
int32_t Lies(int32_t N, SolarWfSlot M) { return SolarWf_Lies(N, M); }

// Rebuilt from function and key whenever it is needed instead of being stored. The pair must be
// the one that DefiniereIO gives to Zcc_DefiniereAktor, or the posts would name another source.
uint16_t ZwillingsAktor(const ZccBlockReferenz* R) {
  return App_BildeFunktionsId(FunktionAktor, static_cast<uint8_t>(R->Schluessel));
}

// The reference actuator: the function of the relay or output the slot's
// reference names; defined on first need in the define-IO step, read back in
// the process. 0 for none.
uint16_t Referenz(ZccUmgebung* U, int32_t N, bool Definieren) {
  int32_t Relais = 0, Ausgang = 0;
  Aktoren_ZerlegeAusgangsReferenz(Lies(N, SolarWfSlot::Bezugsaktor1_Nr), &Relais, &Ausgang);
  // A valid relay number wins over an output; numbers outside both ranges end in 0, and then no
  // connection is made and Setze drops the posts.
  if (Relais >= 1 && Relais <= APP_ANZAHL_RELAIS) {
    return Definieren ? Aktoren_DefiniereRelaisFunktion(U, Relais)
                      : static_cast<uint16_t>(Value_GetMember(Relais, RelaisWert::AktorFunktion));
  }
  if (Ausgang >= 1 && Ausgang <= APP_ANZAHL_AUSGAENGE) {
    return Definieren ? Aktoren_DefiniereAusgangFunktion(U, Ausgang)
                      : static_cast<uint16_t>(Value_GetMember(Ausgang, AusgangWert::AktorFunktion));
  }
  return 0;
}

// The reference's strongest request from any connection but the twin pump's
// own (smallest non-zero priority; of equal ones the larger value).
struct Anforderung {
  // While this is false V is all zero and holds no request, so it has to be tested before V is
  // used.
  bool Da;
  ZccAktorVerbindung V;
};
Anforderung EigeneAnforderung(const ZccUmgebung* U, uint16_t Ref, uint16_t Aktor) {
  Anforderung A{};
  const ZccLaufzeitDaten* L = Zcc_GetLaufzeitDaten(U);
  if (L == nullptr || Ref == 0) return A;
  for (const ZccAktorVerbindung& V : L->Aktoren.Verbindung) {
    // Skips free entries, other targets and channels, and entries with priority 0. The twin pump's
    // own connection is left out too; otherwise its test post of 100 to the reference would count
    // as a request from outside.
    if ((V.Zustand & ZCC_VERBINDUNG_ZUSTANDSMASKE) == ZCC_VERBINDUNG_FREI || V.ZielId != Ref || V.ZielKanal != 1 ||
        V.QuellId == Aktor || V.Prioritaet == 0) {
      continue;
    }
    // Priority decides before value: a request of 0 at priority 55 wins over 100 at 60, and
    // Verarbeite then sees no demand. At equal priority 100 wins over 40.
    if (!A.Da || V.Prioritaet < A.V.Prioritaet || (V.Prioritaet == A.V.Prioritaet && V.Wert > A.V.Wert)) {
      A.V = V;
      A.Da = true;
    }
  }
  return A;
}

// The record among 1..60 that drives the reference's relay or output.
int32_t ReferenzAktorNr(int32_t N) {
  int32_t Relais = 0, Ausgang = 0;
  Aktoren_ZerlegeAusgangsReferenz(Lies(N, SolarWfSlot::Bezugsaktor1_Nr), &Relais, &Ausgang);
  if (Relais == 0 && Ausgang == 0) return 0;
  for (int32_t A = 1; A <= 60; ++A) {
    if (Value_GetMember(A, AktorWert::Funktion) == 0) continue;
    // The test against 0 matters when the reference names just an output: without it, the first
    // used record that has no relay number would match. The lowest matching record is returned.
    if (Relais != 0 && Value_GetMember(A, AktorWert::RelaisNr) == Relais) return A;
    if (Ausgang != 0 && Value_GetMember(A, AktorWert::AusgangNr) == Ausgang) return A;
  }
  return 0;
}

int32_t DarfErzeugen(ZccUmgebung* U, const ZccBlockReferenz*) { return SolarWf_FreiesRelais(U) ? 1 : 0; }
void Erzeuge(ZccUmgebung* U, const ZccBlockReferenz* R) {
  if (!SlotGueltig(R)) return;
  SolarWf_ErzeugeSlot(R);
  SolarWf_BelegeRelais(U, SolarWf_Slot(R), FunktionZwilling, R->Instanz);
  // Starts the new object with zeroed memory, so that a run time left in the slot is not counted
  // for it.
  if (void* D = SolarWf_SlotDaten(U, R); D != nullptr) *static_cast<ZwillingDaten*>(D) = ZwillingDaten{};
}
void DefiniereIO(ZccUmgebung* U, const ZccBlockReferenz* R) {
  if (!SlotGueltig(R)) return;
  const int32_t N = SolarWf_Slot(R);
  Value_SetMemberRaw(N, SolarWfSlot::Zwillingspumpe_Volumenstromueberwachung_Sensor1_Funktion,
                     Aktoren_VerbindeSensorMitMaske(
                         U, Lies(N, SolarWfSlot::Zwillingspumpe_OVolumenstromueberwachung),
                         BlockBinding_Variable<int8_t>(
                             Value_IdOf(N, SolarWfSlot::Zwillingspumpe_Volumenstromueberwachung_Sensor1_Nr)),
                         Fluss, FunktionFluss, static_cast<uint8_t>(R->Schluessel)));
  SolarWf_VerbindeRelais(U, N, FunktionZwilling, R->Instanz);
  const uint16_t Aktor = Zcc_DefiniereAktor(U, ZCC_AKTORTYP_SCHALTER, FunktionAktor, static_cast<uint8_t>(R->Schluessel),
                                            nullptr);
  // Read after SolarWf_VerbindeRelais, so that a function id assigned there is already used for
  // the connection below.
  const auto Zwilling = static_cast<uint16_t>(Lies(N, SolarWfSlot::Relais1_Funktion));
  const uint16_t Ref = Referenz(U, N, true);
  // Without the twin-pump actuator there is nothing to connect, but the sensor, the twin relay and
  // the reference have been set up by then.
  if (Aktor == 0) return;
  if (Zwilling != 0) Zcc_VerbindeAktoren(U, Aktor, KanalZwilling, Zwilling, 1);
  if (Ref != 0) {
    // Setze finds these connections again by source, channel, target and target channel 1, so a
    // change to the wiring here must be repeated there.
    Zcc_VerbindeAktoren(U, Aktor, KanalReferenz, Ref, 1);
    Zcc_VerbindeAktoren(U, Ref, 1, Aktor, 1);
  }
}

struct Parameter {
  ZwillingParameters P;
  uint16_t Sensor, Zwilling;
};
int32_t Fuelle(ZccUmgebung* U, const ZccBlockReferenz* R, void* Ziel) {
  if (Ziel == nullptr || !SlotGueltig(R)) return 0;
  const int32_t N = SolarWf_Slot(R);
  auto& Z = *static_cast<Parameter*>(Ziel);
  using S = SolarWfSlot;
  Z.P.Enabled = SolarWf_Aktiviert(U, Value_IdOf(N, S::Aktiviert_SensorSchalter_Nr));
  // Hours to seconds: 24 gives 86400. The lower bound of 0 comes before the cast, since a negative
  // setting would turn into a huge unsigned time.
  Z.P.Laufzeit = static_cast<uint32_t>(std::max<int32_t>(Lies(N, S::Zwillingspumpe_Laufzeit), 0)) * 3600u;
  Z.P.Flussueberwachung = Lies(N, S::Zwillingspumpe_OVolumenstromueberwachung) != 0;
  // Minutes to seconds, with the same lower bound: 2 gives 120.
  Z.P.Verzoegerung =
      static_cast<uint32_t>(std::max<int32_t>(Lies(N, S::Zwillingspumpe_Volumenstromueberwachung_Verzoegerung), 0)) * 60u;
  // The slot's reset is taken here (the one write of this fill).
  Z.P.Ruecksetzen = Lies(N, S::Zwillingspumpe_Volumenstromueberwachung_Status_Ruecksetzen) != 0;
  // Cleared as soon as it is read, so one request causes one reset; the copy in Z.P still carries
  // it to this pass's step.
  if (Z.P.Ruecksetzen) Value_SetMemberRaw(N, S::Zwillingspumpe_Volumenstromueberwachung_Status_Ruecksetzen, 0);
  Z.Sensor = static_cast<uint16_t>(Lies(N, S::Zwillingspumpe_Volumenstromueberwachung_Sensor1_Funktion));
  Z.Zwilling = static_cast<uint16_t>(Lies(N, S::Relais1_Funktion));
  return 1;
}

// Joins the step's result with the run time from the object's memory, because the writer receives
// a single pointer.
struct Ergebnis {
  ZwillingResult R;
  uint32_t Laufzeit;
};
int32_t Schreibe(ZccUmgebung*, const ZccBlockReferenz* R, const void* Quelle, uint32_t) {
  const auto* E = static_cast<const Ergebnis*>(Quelle);
  if (E == nullptr || !SlotGueltig(R)) return 0;
  const int32_t N = SolarWf_Slot(R);
  using S = SolarWfSlot;
  SolarWf_SchreibeStatus(R, E->R.Status);
  Value_SetMemberRaw(N, S::Zwillingspumpe_Volumenstromueberwachung_Status_Gesperrt, E->R.Sperrcode);
  // Seconds to whole minutes, rounded down: 150 is shown as 2.
  Value_SetMemberRaw(N, S::Zwillingspumpe_Status_Laufzeit, static_cast<int32_t>(E->Laufzeit / 60));
  int32_t Reserve = 0;
  // Turns the step's code into an actuator record number: 1 looks up the twin relay's actuator, 2
  // the reference's, and any other code leaves 0.
  if (E->R.Reserve == 1) Reserve = Aktoren_FindeAktor(static_cast<uint16_t>(Lies(N, S::Relais1_Funktion)));
  if (E->R.Reserve == 2) Reserve = ReferenzAktorNr(N);
  Value_SetMemberRaw(N, S::Zwillingspumpe_Status_BereitschaftsAktor_Nr, Reserve);
  return 1;
}

void Setze(ZccUmgebung* U, uint16_t Quelle, uint8_t Kanal, uint16_t Ziel, int8_t Prioritaet, int32_t Wert,
           uint16_t T1 = 1, uint16_t T2 = 0) {
  // An id of 0 means that DefiniereIO made no such connection, so there is nothing to post on.
  if (Quelle == 0 || Ziel == 0) return;
  Zcc_SetEingangsWertUndTaktzeitenByVerbindung(U, {Quelle, Kanal, Ziel, 1}, Prioritaet, Wert, T1, T2);
}

// The posts of each outcome on the connections to the twin relay and to the
// reference.
void Poste(ZccUmgebung* U, ZwillingAusgabe A, uint16_t Aktor, uint16_t Zwilling, uint16_t Ref,
           const Anforderung& Eigene) {
  switch (A) {
    case ZwillingAusgabe::Aus:
    case ZwillingAusgabe::Referenz:
      Setze(U, Aktor, KanalZwilling, Zwilling, PrioritaetAus, 0);
      // The reference gets its 0 at the weak priority, so a request from another function at a
      // smaller number still decides whether that pump runs. The twin relay is held off at the
      // stronger one.
      Setze(U, Aktor, KanalReferenz, Ref, PrioritaetSchwach, 0);
      break;
    case ZwillingAusgabe::Zwilling:
      if (Eigene.Da) {
        // The twin takes over the request with its priority, value and cycle times, so it runs
        // just as the reference was asked to, while the reference is held at 0 below.
        Setze(U, Aktor, KanalZwilling, Zwilling, Eigene.V.Prioritaet, Eigene.V.Wert, Eigene.V.Taktzeit1,
              Eigene.V.Taktzeit2);
      } else {
        Setze(U, Aktor, KanalZwilling, Zwilling, PrioritaetAus, 0);
      }
      Setze(U, Aktor, KanalReferenz, Ref, PrioritaetAus, 0);
      break;
    case ZwillingAusgabe::TestReferenz:
      Setze(U, Aktor, KanalZwilling, Zwilling, PrioritaetAus, 0);
      // The test posts full value to one pump and 0 at the stronger off priority to the other; the
      // next case is the same with the pumps exchanged.
      Setze(U, Aktor, KanalReferenz, Ref, PrioritaetTest, 100);
      break;
    case ZwillingAusgabe::TestZwilling:
      Setze(U, Aktor, KanalZwilling, Zwilling, PrioritaetTest, 100);
      Setze(U, Aktor, KanalReferenz, Ref, PrioritaetAus, 0);
      break;
    case ZwillingAusgabe::Gesperrt:
      // Both pumps get 0 here, the twin at the test priority and the reference at the stronger off
      // priority.
      Setze(U, Aktor, KanalZwilling, Zwilling, PrioritaetTest, 0);
      Setze(U, Aktor, KanalReferenz, Ref, PrioritaetAus, 0);
      break;
  }
}

Zvm_Error Verarbeite(ZccUmgebung* U, const ZccBlockReferenz* R) {
  Parameter P{};
  auto* D = static_cast<ZwillingDaten*>(Zcc_GetBlockObjektDaten(U, R));
  if (D == nullptr || !Zcc_GetBlockObjektParameter(U, R, &P)) return ZVM_OK;
  const uint16_t Aktor = ZwillingsAktor(R);
  // Reads back the function that DefiniereIO defined; with false the process defines nothing
  // itself.
  const uint16_t Ref = Referenz(U, SolarWf_Slot(R), false);
  const Anforderung Eigene = EigeneAnforderung(U, Ref, Aktor);
  ZwillingInputs E{};
  // A connection that requests the value 0 is present but is no demand, so both parts are tested.
  E.Anforderung = Eigene.Da && Eigene.V.Wert != 0;
  E.Fluss = BlockBinding_ReadSensor(U, P.Sensor);
  E.Schritt = U->Schritt;
  Ergebnis Erg{};
  Zwilling_Step(P.P, E, *D, Erg.R);
  // Copied after the step, so the written run time includes this pass.
  Erg.Laufzeit = D->Laufzeit;
  // A disabled function posts nothing on its connections, though its status and run time are still
  // written.
  if (P.P.Enabled) Poste(U, Erg.R.Ausgabe, Aktor, P.Zwilling, Ref, Eigene);
  Zcc_SetBlockObjektErgebnisse(U, R, &Erg, 0);
  return ZVM_OK;
}

constexpr BenutzerFunktionen Funktionen = {DarfErzeugen, Erzeuge, SolarWf_LoescheSlot, DefiniereIO,
                                           SolarWf_ObjektDaten, Fuelle, Schreibe};
constexpr ZccBlockKlassenBeschreibung Klasse = {SolarWf_TypId<0x1D94EF0Au>, SolarWf_Prioritaet<40>, nullptr,
                                                Verarbeite,                 nullptr,                nullptr};

// Erzeuge and Verarbeite treat the slot's memory as a ZwillingDaten; a larger struct would write
// past its end, so new fields have to fit in here.
static_assert(sizeof(ZwillingDaten) <= 16, "the twin pump's memory is the slot's 16 bytes");

}  // namespace

// The type id must equal the one in Klasse above.
const SolarWfKlasse SolarWf_KlasseZwillingspumpe = {0x1D94EF0Au, SOLAR_WF_SLOTS, &Klasse, &Funktionen};
