// The return admixing (class 11) of the system optional functions: links,
// parameter fill (with the heating circuits it serves), process and
// write-back around its step.
#include <algorithm>

#include "control/common/block_binding.h"
#include "control/common/objects.h"
#include "control/system_opt/system_opt_group.h"
#include "framework/zcc_io.h"

namespace {

using W = Anlage_WfWert;
using HK = Heizung_HeizkreisWert;

enum : uint8_t { FnRuecklauf1 = 36, FnRuecklauf2 = 37, FnRuecklauf3 = 38 };
// The status a heating circuit must show to count as running in Heizkreise.
constexpr int32_t KreisAktiv = 10;

uint32_t TypId() { return 0x69934210u; }

void DefiniereIO(ZccUmgebung* U, const ZccBlockReferenz* R) {
  const int32_t N = AnlageWf_Platz(R);
  if (N == 0) return;
  AnlageWf_VerbindeSensor(U, R, true, W::Sensor1_Nr, W::Sensor1_Funktion, ZCC_SENSOR_TEMPERATUR, FnRuecklauf1);
  AnlageWf_VerbindeSensor(U, R, true, W::Sensor2_Nr, W::Sensor2_Funktion, ZCC_SENSOR_TEMPERATUR, FnRuecklauf2);
  AnlageWf_VerbindeSensor(U, R, true, W::Sensor3_Nr, W::Sensor3_Funktion, ZCC_SENSOR_TEMPERATUR, FnRuecklauf3);
  AnlageWf_VerbindeRelais(U, N, W::Relais1_Nr);
  AnlageWf_VerbindeRelais(U, N, W::Relais2_Nr);
  AnlageWf_VerbindeAktivierung(U, N);
}

using Parameter = AnlageWfParameter<ReturnAdmixingParameters>;
using RA = ReturnAdmixingParameters;
// Differences pair a K with an R member, the maximum a C with an F member; the first of each pair
// is the metric one.
constexpr UnitColumn<RA, W> Spalten[] = {
    {&RA::dTEin, W::RLBeimischung_dTEin_K, W::RLBeimischung_dTEin_R},
    {&RA::dTAus, W::RLBeimischung_dTAus_K, W::RLBeimischung_dTAus_R},
    {&RA::dTSoll, W::RLBeimischung_dTSoll_K, W::RLBeimischung_dTSoll_R},
    {&RA::TMax, W::RLBeimischung_TMax_Kesselruecklauf_C, W::RLBeimischung_TMax_Kesselruecklauf_F},
};

// The internal circuits of the mask that run now, and their highest flow set
// point.
void Heizkreise(const ZccUmgebung* U, int32_t Maske, RA& L) {
  // Both outputs are reset first, so with no circuit running the step sees an empty mask, which
  // stops the admixing for internal circuits.
  L.AktiveKreise = 0;
  L.HoechsterSoll = RL_BEIMISCHUNG_KEIN_SOLL;
  const bool F = BlockBinding_IsFahrenheit(U);
  // Circuits count from 1 but their bits from 0. Mask 5 selects circuits 1 and 3; if only circuit
  // 3 runs, AktiveKreise becomes 4.
  for (int32_t K = 1; K <= APP_ANZAHL_HEIZKREISE; ++K) {
    if ((Maske & (1 << (K - 1))) == 0 || Value_GetMember(K, HK::Status) != KreisAktiv) continue;
    L.AktiveKreise |= 1 << (K - 1);
    // The set point is read in the same unit as the sensors. Running circuits at 450 and 520 give
    // 520, to which the regulation adds dTSoll before limiting the sum to TMax.
    L.HoechsterSoll = std::max(L.HoechsterSoll, Value_GetMember(K, F ? HK::TVorlaufSoll_F : HK::TVorlaufSoll_C));
  }
}

// Fills the record for one step. The circuit kind decides what the target is based on: internal
// circuits supply their highest set point, external ones have none and the step uses T2 instead.
int32_t Fuellen(ZccUmgebung* U, const ZccBlockReferenz* R, void* Ziel) {
  auto* P = static_cast<Parameter*>(Ziel);
  const int32_t N = AnlageWf_Platz(R);
  if (P == nullptr || N == 0) return 0;
  AnlageWf_LiesVerbindungen(N, P->Sensor, P->Relais);
  RA& L = P->L;
  L.Enabled = AnlageWf_Aktiviert(U, N);
  L.Fahrenheit = BlockBinding_IsFahrenheit(U);
  const bool Extern = AnlageWf_Lies(N, W::RLBeimischung_HeizkreisArt) != 0;
  L.Intern = !Extern;
  if (L.Intern) {
    Heizkreise(U, AnlageWf_Lies(N, W::RLBeimischung_HeizkreisInternMaske), L);
  } else {
    // AktiveKreise is left out here because the step looks at it only when Intern is set.
    L.HoechsterSoll = RL_BEIMISCHUNG_KEIN_SOLL;
  }
  BlockBinding_FillUnitColumns(L, Spalten, L.Fahrenheit, [N](W M) { return AnlageWf_Lies(N, M); });
  L.Laufzeit = AnlageWf_Lies(N, W::RLBeimischung_Mischerlaufzeit);
  L.Stellzeit = AnlageWf_Lies(N, W::RLBeimischung_Mischerstellzeit);
  // The daily adjustment belongs to external circuits, whose mixer position is estimated; internal
  // ones get the value for never.
  L.Justierzeit = Extern ? AnlageWf_Lies(N, W::RLBeimischung_Justierzeit) : RL_BEIMISCHUNG_NIE;
  L.Detektionswinkel = AnlageWf_Lies(N, W::RLBeimischung_Detektionswinkel);
  return 1;
}

int32_t Ergebnisse(ZccUmgebung*, const ZccBlockReferenz* R, const void* Quelle, uint32_t) {
  const auto* E = static_cast<const ReturnAdmixingResult*>(Quelle);
  const int32_t N = AnlageWf_Platz(R);
  if (E == nullptr || N == 0) return 0;
  AnlageWf_SchreibeStatus(R, E->Status, E->Anzeige);
  // This is the display code from the result, such as 27 for closed or 31 for adjustment, not the
  // phase number kept in the state.
  Value_SetMemberRaw(N, W::Status_Phase, E->Phase);
  Value_SetMemberRaw(N, W::RLBeimischung_Status_Richtung, E->Richtung);
  return 1;
}

// Reads the inputs, runs the step and hands its pulses to the relays, in that order.
// D.RLBeimischung holds the phase, flags and position estimate, so losing it between calls would
// force a new adjustment of external circuits.
Zvm_Error Verarbeite(ZccUmgebung* U, const ZccBlockReferenz* R) {
  return AnlageWf_Verarbeite<Parameter, ReturnAdmixingResult>(
      U, R, [U](const Parameter& P, AnlageWfDaten& D, ReturnAdmixingResult& E) {
        ReturnAdmixingInputs Eingaben{};
        Eingaben.T1 = BlockBinding_ReadSensor(U, P.Sensor[0]);
        Eingaben.T2 = BlockBinding_ReadSensor(U, P.Sensor[1]);
        Eingaben.T3 = BlockBinding_ReadSensor(U, P.Sensor[2]);
        // The step compares the time of day with Justierzeit for equality to start the adjustment,
        // so both must use the same scale.
        Eingaben.Tageszeit = U->Tageszeit;
        ReturnAdmixing_Step(P.L, Eingaben, D.RLBeimischung, E);
        // The first relay opens the mixer and the second closes it. The step fills at most one of
        // the two pulses per call; the other goes out with Ein 0.
        AnlageWf_Pulse(U, P.Relais[0], E.Relais1);
        AnlageWf_Pulse(U, P.Relais[1], E.Relais2);
      });
}

}  // namespace

// Unlike the mixer and return-flow classes, this one also supplies a type identifier function in
// the first entry.
const ZccBlockKlassenBeschreibung AnlageWf_RLBeimischungKlasse = {TypId, nullptr, nullptr, Verarbeite, nullptr, nullptr};
const BenutzerFunktionen AnlageWf_RLBeimischungFunktionen = {
    AnlageWf_DarfErzeugen, AnlageWf_Erzeuge, AnlageWf_SetzeZurueck, DefiniereIO,
    AnlageWf_GetObjektDaten, Fuellen, Ergebnisse,
};
