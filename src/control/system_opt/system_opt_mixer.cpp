// The mixer (class 2) and the return-flow increase (class 8) of the system
// optional functions: links, parameter fill, process and write-back around
// their steps.
#include "control/common/block_binding.h"
#include "control/system_opt/system_opt_group.h"
#include "framework/zcc_io.h"

namespace {

using W = Anlage_WfWert;

// Function numbers of the sensor links.
enum : uint8_t { FnMischerVorlauf = 18, FnRuecklauf1 = 29, FnRuecklauf2 = 28, FnSommer = 30 };

SensorReading Lies(ZccUmgebung* U, uint16_t Verbindung) { return BlockBinding_ReadSensor(U, Verbindung); }

// ---- Mixer.

void MischerIO(ZccUmgebung* U, const ZccBlockReferenz* R) {
  // Slot 0 means there is no slot to work on; the link, fill and mixer write-back functions all
  // stop on it before touching a value.
  const int32_t N = AnlageWf_Platz(R);
  if (N == 0) return;
  AnlageWf_VerbindeSensor(U, R, true, W::Sensor1_Nr, W::Sensor1_Funktion, ZCC_SENSOR_TEMPERATUR, FnMischerVorlauf);
  AnlageWf_VerbindeRelais(U, N, W::Relais1_Nr);
  AnlageWf_VerbindeRelais(U, N, W::Relais2_Nr);
  AnlageWf_VerbindeAktivierung(U, N);
}

using MischerParameter = AnlageWfParameter<MixerParameters>;

// Ziel must point to the same record type that MischerVerarbeite names as its first template
// argument, since the cast is unchecked. Returns 1 once the record is filled, and 0 without a
// target or slot.
int32_t MischerFuellen(ZccUmgebung* U, const ZccBlockReferenz* R, void* Ziel) {
  auto* P = static_cast<MischerParameter*>(Ziel);
  const int32_t N = AnlageWf_Platz(R);
  if (P == nullptr || N == 0) return 0;
  AnlageWf_LiesVerbindungen(N, P->Sensor, P->Relais);
  P->L.Enabled = AnlageWf_Aktiviert(U, N);
  P->L.Fahrenheit = BlockBinding_IsFahrenheit(U);
  // The target is stored once per unit; the member read has to match the Fahrenheit flag above,
  // because Mixer_Step picks its dead band by that flag.
  P->L.TZiel = AnlageWf_Einheit(U, N, W::Mischer_TZiel_C, W::Mischer_TZiel_F);
  P->L.Intervall = AnlageWf_Lies(N, W::Mischer_dtIntervall);
  return 1;
}

// Quelle must be the MixerResult that the process function produced. The pulses are not stored
// here, only the status, the display code and the direction.
int32_t MischerErgebnisse(ZccUmgebung*, const ZccBlockReferenz* R, const void* Quelle, uint32_t) {
  const auto* E = static_cast<const MixerResult*>(Quelle);
  const int32_t N = AnlageWf_Platz(R);
  if (E == nullptr || N == 0) return 0;
  AnlageWf_SchreibeStatus(R, E->Status, E->Anzeige);
  Value_SetMemberRaw(N, W::Mischer_Status_Richtung, E->Richtung);
  return 1;
}

// The lambda is the class's own part of the shared process: it gets the filled parameters, the
// object's persistent data and the result to complete.
Zvm_Error MischerVerarbeite(ZccUmgebung* U, const ZccBlockReferenz* R) {
  return AnlageWf_Verarbeite<MischerParameter, MixerResult>(
      U, R, [U](const MischerParameter& P, AnlageWfDaten& D, MixerResult& E) {
        // The step has to run before the two pulse calls, which read its result. D.Mischer carries
        // the dead-band flag from one call to the next.
        Mixer_Step(P.L, {Lies(U, P.Sensor[0])}, D.Mischer, E);
        // Both relays are served on every call. When the mixer is disabled, faulty or inside its
        // dead band, the cleared result passes a pulse with Ein 0, which requests none.
        AnlageWf_Pulse(U, P.Relais[0], E.Relais1);
        AnlageWf_Pulse(U, P.Relais[1], E.Relais2);
      });
}

// ---- Return-flow increase.

void RuecklaufIO(ZccUmgebung* U, const ZccBlockReferenz* R) {
  const int32_t N = AnlageWf_Platz(R);
  if (N == 0) return;
  AnlageWf_VerbindeSensor(U, R, true, W::Sensor1_Nr, W::Sensor1_Funktion, ZCC_SENSOR_TEMPERATUR, FnRuecklauf1);
  AnlageWf_VerbindeSensor(U, R, true, W::Sensor2_Nr, W::Sensor2_Funktion, ZCC_SENSOR_TEMPERATUR, FnRuecklauf2);
  // The summer sensor's link depends on the summer option, whereas the two sensors of the
  // difference pass a fixed true.
  AnlageWf_VerbindeSensor(U, R, AnlageWf_Lies(N, W::Ruecklaufanhebung_OSommerAus) != 0, W::Sensor3_Nr,
                          W::Sensor3_Funktion, ZCC_SENSOR_TEMPERATUR, FnSommer);
  AnlageWf_VerbindeRelais(U, N, W::Relais1_Nr);
  AnlageWf_VerbindeAktivierung(U, N);
}

using RuecklaufParameter = AnlageWfParameter<ReturnIncreaseParameters>;
using RI = ReturnIncreaseParameters;
// Each row ties a parameter field to its two stored members, the metric one first and the
// Fahrenheit one second. Swapping them would fill the field in the wrong unit without a compile
// error, as both have the same type.
constexpr UnitColumn<RI, W> RuecklaufSpalten[] = {
    {&RI::dTEin, W::Ruecklaufanhebung_dTEin_K, W::Ruecklaufanhebung_dTEin_R},
    {&RI::dTAus, W::Ruecklaufanhebung_dTAus_K, W::Ruecklaufanhebung_dTAus_R},
    {&RI::TSommerAus, W::Ruecklaufanhebung_TSommerAus_C, W::Ruecklaufanhebung_TSommerAus_F},
};

int32_t RuecklaufFuellen(ZccUmgebung* U, const ZccBlockReferenz* R, void* Ziel) {
  auto* P = static_cast<RuecklaufParameter*>(Ziel);
  const int32_t N = AnlageWf_Platz(R);
  if (P == nullptr || N == 0) return 0;
  AnlageWf_LiesVerbindungen(N, P->Sensor, P->Relais);
  P->L.Enabled = AnlageWf_Aktiviert(U, N);
  P->L.Fahrenheit = BlockBinding_IsFahrenheit(U);
  P->L.OSommerAus = AnlageWf_Lies(N, W::Ruecklaufanhebung_OSommerAus) != 0;
  // Needs P->L.Fahrenheit, which is why the unit is read before the columns are filled.
  BlockBinding_FillUnitColumns(P->L, RuecklaufSpalten, P->L.Fahrenheit, [N](W M) { return AnlageWf_Lies(N, M); });
  return 1;
}

// Writes only the status and the display code; the relay value is applied in the process function
// and SommerGesperrt is not stored here.
int32_t RuecklaufErgebnisse(ZccUmgebung*, const ZccBlockReferenz* R, const void* Quelle, uint32_t) {
  const auto* E = static_cast<const ReturnIncreaseResult*>(Quelle);
  if (E == nullptr) return 0;
  AnlageWf_SchreibeStatus(R, E->Status, E->Anzeige);
  return 1;
}

Zvm_Error RuecklaufVerarbeite(ZccUmgebung* U, const ZccBlockReferenz* R) {
  return AnlageWf_Verarbeite<RuecklaufParameter, ReturnIncreaseResult>(
      U, R, [U](const RuecklaufParameter& P, AnlageWfDaten& D, ReturnIncreaseResult& E) {
        // The braces follow the order of ReturnIncreaseInputs: Sensor1, Sensor2, Sommer. The relay
        // is switched on the difference first minus second, so exchanging the links reverses the
        // condition.
        ReturnIncrease_Step(P.L, {Lies(U, P.Sensor[0]), Lies(U, P.Sensor[1]), Lies(U, P.Sensor[2])},
                            D.Ruecklaufanhebung, E);
        AnlageWf_Stelle(U, P.Relais[0], E.Relay);
      });
}

}  // namespace

const ZccBlockKlassenBeschreibung AnlageWf_MischerKlasse = {nullptr, nullptr, nullptr,
                                                            MischerVerarbeite, nullptr, nullptr};
// The entries are positional. The fill function and the write-back stand last and must belong to
// the same class as the process function above, because they exchange records through untyped
// pointers.
const BenutzerFunktionen AnlageWf_MischerFunktionen = {
    AnlageWf_DarfErzeugen, AnlageWf_Erzeuge, AnlageWf_SetzeZurueck, MischerIO,
    AnlageWf_GetObjektDaten, MischerFuellen, MischerErgebnisse,
};

const ZccBlockKlassenBeschreibung AnlageWf_RuecklaufanhebungKlasse = {nullptr, nullptr, nullptr,
                                                                      RuecklaufVerarbeite, nullptr, nullptr};
const BenutzerFunktionen AnlageWf_RuecklaufanhebungFunktionen = {
    AnlageWf_DarfErzeugen, AnlageWf_Erzeuge, AnlageWf_SetzeZurueck, RuecklaufIO,
    AnlageWf_GetObjektDaten, RuecklaufFuellen, RuecklaufErgebnisse,
};
