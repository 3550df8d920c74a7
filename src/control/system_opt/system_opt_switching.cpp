// The error relay (class 4), irradiation switch (class 10), flow monitoring
// (class 12) and parallel relay (class 1) of the system optional functions:
// links, parameter fill, process and write-back around their steps.
#include <algorithm>

#include "control/common/block_binding.h"
#include "control/common/objects.h"
#include "control/system_opt/system_opt_group.h"
#include "control/system_opt/system_opt_parallel_relay.h"
#include "framework/zcc_aktoren.h"
#include "framework/zcc_io.h"

namespace {

using W = Anlage_WfWert;

// The irradiation input is always sensor slot 20.
constexpr int32_t EinstrahlungsSensor = 20;
// Function numbers under which the irradiation switch and the flow monitoring register their
// sensor links, together with the block's key.
enum : uint8_t { FnEinstrahlung = 35, FnVolumenstrom = 15 };
// The flow monitoring's block request: from (70, key) channel 50 into input
// 1 of the reference's actuator, at a priority above the functions' own.
constexpr uint8_t FnSperre = 70;
constexpr uint8_t SperrKanal = 50;
constexpr int8_t SperrPrioritaet = 55;
// Phase numbers the parallel relay shows. Its step reports only 1 or 2, which ParallelErgebnisse
// translates to these.
enum : int32_t { PhaseVerzoegerung = 17, PhaseNachlauf = 16 };

uint32_t VolumenstromTyp() { return 0x1D8A1CE4u; }

// The shown status of these classes: 6 while not enabled, else 0.
int32_t Anzeige(int32_t Status) { return Status == ANLAGE_WF_NICHT_AKTIV ? ANLAGE_WF_NICHT_AKTIV : 0; }

// Link set-up shared by the error relay and the parallel relay, and the last part of the
// irradiation switch's own. A reference without a slot gives number 0 and links nothing.
void RelaisUndAktivierung(ZccUmgebung* U, const ZccBlockReferenz* R) {
  const int32_t N = AnlageWf_Platz(R);
  if (N == 0) return;
  AnlageWf_VerbindeRelais(U, N, W::Relais1_Nr);
  AnlageWf_VerbindeAktivierung(U, N);
}

// ---- Error relay.

using FehlerParameter = AnlageWfParameter<ErrorRelayParameters>;

// Returns 1 only once the target is filled; a missing target or slot gives 0 and leaves the target
// untouched.
int32_t FehlerFuellen(ZccUmgebung* U, const ZccBlockReferenz* R, void* Ziel) {
  auto* P = static_cast<FehlerParameter*>(Ziel);
  const int32_t N = AnlageWf_Platz(R);
  if (P == nullptr || N == 0) return 0;
  AnlageWf_LiesVerbindungen(N, P->Sensor, P->Relais);
  P->L.Enabled = AnlageWf_Aktiviert(U, N);
  // The current error mask is read from the value store on each fill and travels as a parameter,
  // so this step needs no inputs of its own.
  P->L.Fehlermaske = static_cast<uint32_t>(Value_GetNumber(Id_Error_AktuelleFehlerMaske));
  return 1;
}

int32_t FehlerErgebnisse(ZccUmgebung*, const ZccBlockReferenz* R, const void* Quelle, uint32_t) {
  const auto* E = static_cast<const ErrorRelayResult*>(Quelle);
  if (E == nullptr) return 0;
  AnlageWf_SchreibeStatus(R, E->Status, Anzeige(E->Status));
  return 1;
}

// The step works on the Fehlerrelais member of the slot's data, which keeps its memory between
// passes. Its result, 0 or 100, goes to the first linked relay; the status is left to
// FehlerErgebnisse.
Zvm_Error FehlerVerarbeite(ZccUmgebung* U, const ZccBlockReferenz* R) {
  return AnlageWf_Verarbeite<FehlerParameter, ErrorRelayResult>(
      U, R, [U](const FehlerParameter& P, AnlageWfDaten& D, ErrorRelayResult& E) {
        ErrorRelay_Step(P.L, D.Fehlerrelais, E);
        AnlageWf_Stelle(U, P.Relais[0], E.Relay);
      });
}

// ---- Irradiation switch.

void StrahlungIO(ZccUmgebung* U, const ZccBlockReferenz* R) {
  const int32_t N = AnlageWf_Platz(R);
  if (N == 0) return;
  // The input's slot is defined only where the device has it; a switch
  // without it reads nothing and stays off.
  uint16_t Verbindung = 0;
  if (Zcc_IstSensorVerfuegbar(U, EinstrahlungsSensor, 0, ZCC_SENSOR_EINSTRAHLUNG, 0)) {
    Verbindung = Zcc_VerbindeSensor(U, EinstrahlungsSensor, ZCC_SENSOR_EINSTRAHLUNG, FnEinstrahlung,
                                    static_cast<uint8_t>(R->Schluessel));
  }
  // Written even when it is 0, so that a connection from an earlier set-up does not stay behind
  // once the device no longer offers the input.
  Value_SetMemberRaw(N, W::Sensor1_Funktion, Verbindung);
  RelaisUndAktivierung(U, R);
}

int32_t StrahlungFuellen(ZccUmgebung* U, const ZccBlockReferenz* R, void* Ziel) {
  auto* P = static_cast<AnlageWfParameter<IrradiationSwitchParameters>*>(Ziel);
  const int32_t N = AnlageWf_Platz(R);
  if (P == nullptr || N == 0) return 0;
  AnlageWf_LiesVerbindungen(N, P->Sensor, P->Relais);
  P->L.Enabled = AnlageWf_Aktiviert(U, N);
  P->L.Invertiert = AnlageWf_Lies(N, W::Strahlungsschalter_Invertiert) != 0;
  P->L.Schwelle = AnlageWf_Lies(N, W::Strahlungsschalter_Einstrahlung);
  // The setting is in minutes and the step counts seconds: 5 becomes 300.
  P->L.VerzoegerungS = AnlageWf_Lies(N, W::Strahlungsschalter_dtDauer) * 60;
  return 1;
}

// Phase and timer are written on each call, not only during a wait. The step clears its result
// first, so both go back to 0 as soon as the switch-on delay ends or is broken off.
int32_t StrahlungErgebnisse(ZccUmgebung*, const ZccBlockReferenz* R, const void* Quelle, uint32_t) {
  const auto* E = static_cast<const IrradiationSwitchResult*>(Quelle);
  const int32_t N = AnlageWf_Platz(R);
  if (E == nullptr || N == 0) return 0;
  AnlageWf_SchreibeStatus(R, E->Status, Anzeige(E->Status));
  Value_SetMemberRaw(N, W::Status_Phase, E->Phase);
  Value_SetMemberRaw(N, W::Status_PhaseTimer, E->PhaseTimer);
  return 1;
}

Zvm_Error StrahlungVerarbeite(ZccUmgebung* U, const ZccBlockReferenz* R) {
  using Param = AnlageWfParameter<IrradiationSwitchParameters>;
  return AnlageWf_Verarbeite<Param, IrradiationSwitchResult>(
      U, R, [U](const Param& P, AnlageWfDaten& D, IrradiationSwitchResult& E) {
        // The step gets the value as read and the seconds of this pass; its timer advances by
        // those seconds, so a longer pass does not stretch the delay.
        const IrradiationSwitchInputs Eingaben{BlockBinding_ReadSensor(U, P.Sensor[0]).Value,
                                               static_cast<int32_t>(U->Schritt)};
        IrradiationSwitch_Step(P.L, Eingaben, D.Strahlungsschalter, E);
        AnlageWf_Stelle(U, P.Relais[0], E.Relay);
      });
}

// ---- Flow monitoring.

uint16_t SperrQuelle(const ZccBlockReferenz* R) {
  // Source id of the block request. The set-up and the parameter fill both take it from here,
  // because the request reaches the reference only if it names the same connection that was set
  // up. The key in it keeps several monitors apart.
  return Zcc_BildeAktorFunktionsId(FnSperre, static_cast<uint8_t>(R->Schluessel));
}

void VolumenstromIO(ZccUmgebung* U, const ZccBlockReferenz* R) {
  const int32_t N = AnlageWf_Platz(R);
  if (N == 0) return;
  AnlageWf_VerbindeSensor(U, R, true, W::Volumenstromueberwachung_Sensor1_Nr, W::Volumenstromueberwachung_Sensor1_Funktion,
                          ZCC_SENSOR_VOLUMENSTROM, FnVolumenstrom);
  // The reference output's actuator, and the connection the block goes on.
  int32_t Relais = 0, Ausgang = 0;
  // The stored reference number stands for either a relay or an output; the split gives both
  // numbers, and the ranges below decide which one counts.
  AnlageWf_ZerlegeBezugsrelais(AnlageWf_Lies(N, W::Bezugsrelais1_Nr), &Relais, &Ausgang);
  int32_t Ziel = 0;
  // The range checks guard the member access. A relay number in range goes first; if neither
  // number fits, the target stays 0 and no block is connected.
  if (Relais >= 1 && Relais <= APP_ANZAHL_RELAIS) {
    Ziel = Value_GetMember(Relais, RelaisWert::AktorFunktion);
  } else if (Ausgang >= 1 && Ausgang <= APP_ANZAHL_AUSGAENGE) {
    Ziel = Value_GetMember(Ausgang, AusgangWert::AktorFunktion);
  }
  // Stored even when 0, since VolumenstromFuellen reads the target back from here to build the key
  // of the block request.
  Value_SetMemberRaw(N, W::Volumenstromueberwachung_Bezugsrelais1_AktorFunktion, Ziel);
  if (Ziel != 0) Zcc_VerbindeAktoren(U, SperrQuelle(R), SperrKanal, static_cast<uint16_t>(Ziel), 1);
  AnlageWf_VerbindeAktivierung(U, N);
}

// This class switches no relay of its own, so in place of the common parameter record it carries
// the connection to the reference's actuator and the reference's two numbers.
struct VolumenstromParameter {
  uint16_t Sensor;
  ZccAktorVerbindungsSchluessel Sperre;
  int32_t BezugRelais, BezugAusgang;
  FlowMonitoringParameters L;
};

int32_t VolumenstromFuellen(ZccUmgebung* U, const ZccBlockReferenz* R, void* Ziel) {
  auto* P = static_cast<VolumenstromParameter*>(Ziel);
  const int32_t N = AnlageWf_Platz(R);
  if (P == nullptr || N == 0) return 0;
  P->Sensor = static_cast<uint16_t>(AnlageWf_Lies(N, W::Volumenstromueberwachung_Sensor1_Funktion));
  // These four parts must match the call of Zcc_VerbindeAktoren in VolumenstromIO: source,
  // channel, target and input 1.
  P->Sperre = {SperrQuelle(R), SperrKanal,
               static_cast<uint16_t>(AnlageWf_Lies(N, W::Volumenstromueberwachung_Bezugsrelais1_AktorFunktion)), 1};
  AnlageWf_ZerlegeBezugsrelais(AnlageWf_Lies(N, W::Bezugsrelais1_Nr), &P->BezugRelais, &P->BezugAusgang);
  P->L.Enabled = AnlageWf_Aktiviert(U, N);
  P->L.UeberwachungS = AnlageWf_Lies(N, W::Volumenstromueberwachung_Ueberwachungszeit);
  // The user's reset is a one-shot request: taken here, and cleared so that
  // it acts once.
  P->L.Ruecksetzen = AnlageWf_Lies(N, W::Volumenstromueberwachung_Status_Ruecksetzen) != 0;
  // Filling therefore has a side effect: a second fill before the step would find the flag cleared
  // and lose the reset.
  if (P->L.Ruecksetzen) Value_SetMemberRaw(N, W::Volumenstromueberwachung_Status_Ruecksetzen, 0);
  return 1;
}

int32_t VolumenstromErgebnisse(ZccUmgebung*, const ZccBlockReferenz* R, const void* Quelle, uint32_t) {
  const auto* E = static_cast<const FlowMonitoringResult*>(Quelle);
  const int32_t N = AnlageWf_Platz(R);
  if (E == nullptr || N == 0) return 0;
  AnlageWf_SchreibeStatus(R, E->Status, Anzeige(E->Status));
  // Written in both directions, so a reset takes the shown block away again.
  Value_SetMemberRaw(N, W::Volumenstromueberwachung_Status_Gesperrt, E->Sperre ? 1 : 0);
  return 1;
}

Zvm_Error VolumenstromVerarbeite(ZccUmgebung* U, const ZccBlockReferenz* R) {
  return AnlageWf_Verarbeite<VolumenstromParameter, FlowMonitoringResult>(
      U, R, [U](const VolumenstromParameter& P, AnlageWfDaten& D, FlowMonitoringResult& E) {
        FlowMonitoringInputs Eingaben{};
        Eingaben.BezugsrelaisAktiv = Zcc_IstRelaisAktiv(U, P.BezugRelais) != 0;
        // Either kind of reference counts as running. The relay's state is also kept by itself,
        // because the step derives the shown on or off from it alone.
        Eingaben.BezugLaeuft = Eingaben.BezugsrelaisAktiv || Zcc_IstAusgangAktiv(U, P.BezugAusgang) != 0;
        Eingaben.Volumenstrom = BlockBinding_ReadSensor(U, P.Sensor).Value;
        Eingaben.Sekunden = static_cast<int32_t>(U->Schritt);
        FlowMonitoring_Step(P.L, Eingaben, D.Volumenstromueberwachung, E);
        // The request is posted in each pass in which the step reports the block and in none after
        // a reset. Without a connected target nothing can be blocked, but the error status is
        // still shown.
        if (E.Sperre && P.Sperre.ZielId != 0) {
          Zcc_SetEingangsWertUndTaktzeitenByVerbindung(U, P.Sperre, SperrPrioritaet, 0, 1, 0);
        }
      });
}

// ---- Parallel relay.

int32_t ParallelFuellen(ZccUmgebung* U, const ZccBlockReferenz* R, void* Ziel) {
  auto* P = static_cast<ParallelrelaisParameter*>(Ziel);
  const int32_t N = AnlageWf_Platz(R);
  if (P == nullptr || N == 0) return 0;
  P->Relais = static_cast<uint16_t>(AnlageWf_Lies(N, W::Relais1_Funktion));
  AnlageWf_ZerlegeBezugsrelais(AnlageWf_Lies(N, W::Bezugsrelais1_Nr), &P->BezugRelais, &P->BezugAusgang);
  // Inversion, minimum, temperature conditions and manual mode are not set here. They rely on the
  // caller handing over a zeroed record, which Parallelrelais_Verarbeite does; zero means that
  // none of them applies.
  ParallelRelayParameters& L = P->L;
  L.Enabled = AnlageWf_Aktiviert(U, N);
  L.OVerzoegerung = AnlageWf_Lies(N, W::Parallelrelais_OVerzoegerung) != 0;
  // Minutes to seconds, as the step counts one per call: 2 becomes 120. The switch OVerzoegerung
  // decides whether the time is used at all.
  L.VerzoegerungS = AnlageWf_Lies(N, W::Parallelrelais_dtVerzoegerung) * 60;
  L.ONachlauf = AnlageWf_Lies(N, W::Parallelrelais_ONachlauf) != 0;
  L.NachlaufS = AnlageWf_Lies(N, W::Parallelrelais_dtNachlauf) * 60;
  return 1;
}

int32_t ParallelErgebnisse(ZccUmgebung*, const ZccBlockReferenz* R, const void* Quelle, uint32_t) {
  const auto* E = static_cast<const ParallelRelayResult*>(Quelle);
  const int32_t N = AnlageWf_Platz(R);
  if (E == nullptr || N == 0) return 0;
  AnlageWf_SchreibeStatus(R, E->Status, Anzeige(E->Status));
  // The remaining seconds are written only together with a phase; otherwise both values are 0.
  const int32_t Phase = E->Phase == 1 ? PhaseVerzoegerung : E->Phase == 2 ? PhaseNachlauf : 0;
  Value_SetMemberRaw(N, W::Status_Phase, Phase);
  Value_SetMemberRaw(N, W::Status_PhaseTimer, Phase != 0 ? E->Rest : 0);
  return 1;
}

}  // namespace

// Takes the block's object data directly as a ParallelRelayState instead of going through
// AnlageWf_Verarbeite, so it does not depend on the layout of AnlageWfDaten. If the state or the
// parameters are missing, it does nothing, leaves the relay alone and still returns ZVM_OK.
Zvm_Error Parallelrelais_Verarbeite(ZccUmgebung* U, const ZccBlockReferenz* R) {
  auto* Z = static_cast<ParallelRelayState*>(Zcc_GetBlockObjektDaten(U, R));
  ParallelrelaisParameter P{};
  if (Z == nullptr || !Zcc_GetBlockObjektParameter(U, R, &P)) return ZVM_OK;
  uint8_t Status = 0;
  // A reference number of 0 means that there is none of this kind; it counts as value 0 and the
  // framework is not asked.
  const int32_t Relais = P.BezugRelais != 0 ? Zcc_GetRelaisWertUndStatus(U, P.BezugRelais, &Status) : 0;
  const int32_t Ausgang = P.BezugAusgang != 0 ? Zcc_GetAusgangWertUndStatus(U, P.BezugAusgang, &Status) : 0;
  // Without a linked sensor the reading is marked invalid, and the step then treats a required
  // temperature as not reached.
  const SensorReading T = P.L.MitSensor ? BlockBinding_ReadSensor(U, P.Sensor) : SensorReading{0, false};
  // With a relay at 0 and an output at 60 the step follows 60.
  ParallelRelayInputs E{std::max(Relais, Ausgang), T};
  ParallelRelayResult Ergebnis{};
  ParallelRelay_Step(P.L, E, *Z, Ergebnis);
  AnlageWf_Stelle(U, P.Relais, Ergebnis.Relay);
  Zcc_SetBlockObjektErgebnisse(U, R, &Ergebnis, 0);
  return ZVM_OK;
}

const ZccBlockKlassenBeschreibung AnlageWf_FehlerrelaisKlasse = {nullptr, nullptr, nullptr,
                                                                 FehlerVerarbeite, nullptr, nullptr};
// The four classes share the entries for creation, reset and object data. They differ in the
// parameter fill and the write-back, and partly in the link set-up, which must fit the process
// function of the same class.
const BenutzerFunktionen AnlageWf_FehlerrelaisFunktionen = {
    AnlageWf_DarfErzeugen, AnlageWf_Erzeuge, AnlageWf_SetzeZurueck, RelaisUndAktivierung,
    AnlageWf_GetObjektDaten, FehlerFuellen, FehlerErgebnisse,
};

const ZccBlockKlassenBeschreibung AnlageWf_StrahlungsschalterKlasse = {nullptr, nullptr, nullptr,
                                                                       StrahlungVerarbeite, nullptr, nullptr};
// Needs a link set-up of its own because its sensor slot is fixed and not chosen by a setting.
const BenutzerFunktionen AnlageWf_StrahlungsschalterFunktionen = {
    AnlageWf_DarfErzeugen, AnlageWf_Erzeuge, AnlageWf_SetzeZurueck, StrahlungIO,
    AnlageWf_GetObjektDaten, StrahlungFuellen, StrahlungErgebnisse,
};

const ZccBlockKlassenBeschreibung AnlageWf_VolumenstromueberwachungKlasse = {
    VolumenstromTyp, nullptr, nullptr, VolumenstromVerarbeite, nullptr, nullptr};
// Its link set-up connects a sensor and the block on the reference, but no relay.
const BenutzerFunktionen AnlageWf_VolumenstromueberwachungFunktionen = {
    AnlageWf_DarfErzeugen, AnlageWf_Erzeuge, AnlageWf_SetzeZurueck, VolumenstromIO,
    AnlageWf_GetObjektDaten, VolumenstromFuellen, VolumenstromErgebnisse,
};

const ZccBlockKlassenBeschreibung AnlageWf_ParallelrelaisKlasse = {nullptr, nullptr, nullptr,
                                                                   Parallelrelais_Verarbeite, nullptr, nullptr};
// The fill and write-back here must use the same record types as Parallelrelais_Verarbeite, since
// they are passed as untyped pointers.
const BenutzerFunktionen AnlageWf_ParallelrelaisFunktionen = {
    AnlageWf_DarfErzeugen, AnlageWf_Erzeuge, AnlageWf_SetzeZurueck, RelaisUndAktivierung,
    AnlageWf_GetObjektDaten, ParallelFuellen, ParallelErgebnisse,
};
