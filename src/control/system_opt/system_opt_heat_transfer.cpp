// Boiler loading (class 3), heat exchange (class 5) and the solid-fuel
// boiler (class 6) of the system optional functions: links, parameter fill,
// process and write-back around their steps.
#include "control/common/actuator_records.h"
#include "control/common/block_binding.h"
#include "control/system_opt/system_opt_group.h"
#include "framework/zcc_aktoren.h"
#include "framework/zcc_io.h"

namespace {

using W = Anlage_WfWert;

// Function numbers of the sensor links.
enum : uint8_t {
  // These numbers are separate from the actuator functions in the group's class table: 22 is the
  // heat sink's sensor here, but the relay of boiler loading there.
  FnBoilerOben = 19,
  FnBoilerUnten = 20,
  FnQuelle = 21,
  FnSenke = 22,
  FnKessel = 23,
  FnSpeicher = 24,
  FnZiel = 25,
  FnMischer = 26,
};
// The solid-fuel boiler's mixer relays.
enum : uint8_t { FnMischerAuf = 62, FnMischerZu = 63 };

SensorReading Lies(ZccUmgebung* U, uint16_t Verbindung) { return BlockBinding_ReadSensor(U, Verbindung); }

// ---- Boiler loading.

void BoilerIO(ZccUmgebung* U, const ZccBlockReferenz* R) {
  const int32_t N = AnlageWf_Platz(R);
  if (N == 0) return;
  // Both sensors are required, so the option is fixed to true. The links stored here are what
  // BoilerFuellen later reads, which means that this must run before the first useful step.
  AnlageWf_VerbindeSensor(U, R, true, W::Sensor1_Nr, W::Sensor1_Funktion, ZCC_SENSOR_TEMPERATUR, FnBoilerOben);
  AnlageWf_VerbindeSensor(U, R, true, W::Sensor2_Nr, W::Sensor2_Funktion, ZCC_SENSOR_TEMPERATUR, FnBoilerUnten);
  AnlageWf_VerbindeRelais(U, N, W::Relais1_Nr);
  AnlageWf_VerbindeAktivierung(U, N);
  AnlageWf_HalteSchaltuhr(U, N);
}

using BoilerParameter = AnlageWfParameter<BoilerLoadingParameters>;
// Each row names a field, its Celsius member and its Fahrenheit member. A new temperature setting
// needs a row here, or its field keeps the zero from the parameter record's initialisation.
constexpr UnitColumn<BoilerLoadingParameters, W> BoilerSpalten[] = {
    {&BoilerLoadingParameters::TEin, W::Boilerladung_TBoilerEin_C, W::Boilerladung_TBoilerEin_F},
    {&BoilerLoadingParameters::TAus, W::Boilerladung_TBoilerAus_C, W::Boilerladung_TBoilerAus_F},
};

// Returns 1 when the record is filled and 0 when there is no target or no valid slot; on failure
// AnlageWf_Verarbeite skips the step and posts nothing.
int32_t BoilerFuellen(ZccUmgebung* U, const ZccBlockReferenz* R, void* Ziel) {
  auto* P = static_cast<BoilerParameter*>(Ziel);
  const int32_t N = AnlageWf_Platz(R);
  if (P == nullptr || N == 0) return 0;
  AnlageWf_LiesVerbindungen(N, P->Sensor, P->Relais);
  P->L.Enabled = AnlageWf_Aktiviert(U, N);
  // Only the timer's state goes into the parameters; what it means for the relay is left to the
  // step.
  P->L.Timer = AnlageWf_Schaltuhr(U, N);
  BlockBinding_FillUnitColumns(P->L, BoilerSpalten, BlockBinding_IsFahrenheit(U),
                               [N](W M) { return AnlageWf_Lies(N, M); });
  return 1;
}

// The untyped pointer must refer to the result type that BoilerVerarbeite names, as the cast
// cannot check it and the size argument is ignored.
int32_t BoilerErgebnisse(ZccUmgebung*, const ZccBlockReferenz* R, const void* Quelle, uint32_t) {
  const auto* E = static_cast<const BoilerLoadingResult*>(Quelle);
  if (E != nullptr) AnlageWf_SchreibeStatus(R, E->Status, E->Anzeige);
  return E != nullptr ? 1 : 0;
}

Zvm_Error BoilerVerarbeite(ZccUmgebung* U, const ZccBlockReferenz* R) {
  return AnlageWf_Verarbeite<BoilerParameter, BoilerLoadingResult>(
      U, R, [U](const BoilerParameter& P, AnlageWfDaten& D, BoilerLoadingResult& E) {
        // The order of the readings matters: index 0 is the upper boiler sensor and index 1 the
        // lower one, as linked in BoilerIO. The step also updates D.Boilerladung, which carries
        // its state to the next run.
        BoilerLoading_Step(P.L, {Lies(U, P.Sensor[0]), Lies(U, P.Sensor[1])}, D.Boilerladung, E);
        // Posted on every run that gets this far, 0 included, and not just when the value changes.
        AnlageWf_Stelle(U, P.Relais[0], E.Relay);
      });
}

// ---- Heat exchange.

void WaermeIO(ZccUmgebung* U, const ZccBlockReferenz* R) {
  const int32_t N = AnlageWf_Platz(R);
  if (N == 0) return;
  // Sensor1 is the source and Sensor2 the sink; WaermeVerarbeite relies on this order.
  AnlageWf_VerbindeSensor(U, R, true, W::Sensor1_Nr, W::Sensor1_Funktion, ZCC_SENSOR_TEMPERATUR, FnQuelle);
  AnlageWf_VerbindeSensor(U, R, true, W::Sensor2_Nr, W::Sensor2_Funktion, ZCC_SENSOR_TEMPERATUR, FnSenke);
  AnlageWf_VerbindeRelais(U, N, W::Relais1_Nr);
  AnlageWf_VerbindeAktivierung(U, N);
  AnlageWf_HalteSchaltuhr(U, N);
}

using WaermeParameter = AnlageWfParameter<HeatExchangeParameters>;
using HE = HeatExchangeParameters;
// Differences come as K and °R pairs, absolute temperatures as °C and °F pairs. One unit flag
// selects the column for all rows, so the values handed to the step share one unit system.
constexpr UnitColumn<HE, W> WaermeSpalten[] = {
    {&HE::dTEin, W::Waermeaustausch_dTEin_K, W::Waermeaustausch_dTEin_R},
    {&HE::dTAus, W::Waermeaustausch_dTAus_K, W::Waermeaustausch_dTAus_R},
    {&HE::dTSoll, W::Waermeaustausch_dTSoll_K, W::Waermeaustausch_dTSoll_R},
    {&HE::Anstieg, W::Waermeaustausch_Anstieg_K, W::Waermeaustausch_Anstieg_R},
    {&HE::TMax, W::Waermeaustausch_TMax_C, W::Waermeaustausch_TMax_F},
    {&HE::TMin, W::Waermeaustausch_TMin_C, W::Waermeaustausch_TMin_F},
    {&HE::HMinMax, W::Waermeaustausch_HMinMax_K, W::Waermeaustausch_HMinMax_R},
};

int32_t WaermeFuellen(ZccUmgebung* U, const ZccBlockReferenz* R, void* Ziel) {
  auto* P = static_cast<WaermeParameter*>(Ziel);
  const int32_t N = AnlageWf_Platz(R);
  if (P == nullptr || N == 0) return 0;
  AnlageWf_LiesVerbindungen(N, P->Sensor, P->Relais);
  P->L.Enabled = AnlageWf_Aktiviert(U, N);
  P->L.Timer = AnlageWf_Schaltuhr(U, N);
  BlockBinding_FillUnitColumns(P->L, WaermeSpalten, BlockBinding_IsFahrenheit(U),
                               [N](W M) { return AnlageWf_Lies(N, M); });
  // Comes from the actuator record of Relais1, not from the settings of the heat exchange, and is
  // therefore no row of the table above.
  P->L.MinDrehzahl = AnlageWf_MinDrehzahl(N);
  return 1;
}

int32_t WaermeErgebnisse(ZccUmgebung*, const ZccBlockReferenz* R, const void* Quelle, uint32_t) {
  const auto* E = static_cast<const HeatExchangeResult*>(Quelle);
  // The slot is checked inside AnlageWf_SchreibeStatus, so a reference without one writes nothing.
  if (E != nullptr) AnlageWf_SchreibeStatus(R, E->Status, E->Anzeige);
  return E != nullptr ? 1 : 0;
}

Zvm_Error WaermeVerarbeite(ZccUmgebung* U, const ZccBlockReferenz* R) {
  return AnlageWf_Verarbeite<WaermeParameter, HeatExchangeResult>(
      U, R, [U](const WaermeParameter& P, AnlageWfDaten& D, HeatExchangeResult& E) {
        // D.Waermeaustausch is this class's view of the shared union; touching another member here
        // would corrupt the state kept between runs.
        HeatExchange_Step(P.L, {Lies(U, P.Sensor[0]), Lies(U, P.Sensor[1])}, D.Waermeaustausch, E);
        AnlageWf_Stelle(U, P.Relais[0], E.Relay);
      });
}

// ---- Solid-fuel boiler.

void KesselIO(ZccUmgebung* U, const ZccBlockReferenz* R) {
  const int32_t N = AnlageWf_Platz(R);
  if (N == 0) return;
  // The two options decide which links and actuators the slot keeps, so switching one takes effect
  // at the next run of this function.
  const bool Ziel = AnlageWf_Lies(N, W::Feststoffkessel_OZieltemperatur) != 0;
  const bool Mischer = AnlageWf_Lies(N, W::Feststoffkessel_OMischer) != 0;
  AnlageWf_VerbindeSensor(U, R, true, W::Sensor1_Nr, W::Sensor1_Funktion, ZCC_SENSOR_TEMPERATUR, FnKessel);
  AnlageWf_VerbindeSensor(U, R, true, W::Sensor2_Nr, W::Sensor2_Funktion, ZCC_SENSOR_TEMPERATUR, FnSpeicher);
  // With the option off, the stored sensor number is cleared as well; the sensor has to be chosen
  // again after switching the option back on.
  AnlageWf_VerbindeSensor(U, R, Ziel, W::Sensor3_Nr, W::Sensor3_Funktion, ZCC_SENSOR_TEMPERATUR, FnZiel);
  AnlageWf_VerbindeSensor(U, R, Mischer, W::Sensor4_Nr, W::Sensor4_Funktion, ZCC_SENSOR_TEMPERATUR, FnMischer);
  AnlageWf_VerbindeRelais(U, N, W::Relais1_Nr);
  const auto I = static_cast<uint8_t>(R->Instanz);
  // Pairs each mixer relay with the function number that the group's class table also gives it: 62
  // to open on Relais2, 63 to close on Relais3.
  const struct {
    W Funktion, Nr;
    uint8_t FunktionsNr;
  } Mischerrelais[] = {{W::Relais2_Funktion, W::Relais2_Nr, FnMischerAuf}, {W::Relais3_Funktion, W::Relais3_Nr, FnMischerZu}};
  for (const auto& M : Mischerrelais) {
    if (Mischer) {
      // Fills in the id only where none is stored. For instance 2, Relais2 gets the id built from
      // 62 and 2; an id written at creation is left alone.
      if (AnlageWf_Lies(N, M.Funktion) == 0) App_SetzeWert(AnlageWf_Id(N, M.Funktion), App_BildeFunktionsId(M.FunktionsNr, I), 0);
      AnlageWf_VerbindeRelais(U, N, M.Nr);
    } else if (const int32_t Aktor = AnlageWf_Lies(N, M.Nr); Aktor != 0) {
      // The release needs the actuator number, so it precedes the clearing. The 0 then keeps the
      // next run, or a reset of the slot, from releasing an actuator that may by then belong to
      // another function.
      Aktoren_GebeAktorFrei(U, Aktor);
      App_SetzeWert(AnlageWf_Id(N, M.Nr), 0, 0);
    }
  }
  // Unlike the other two classes, this one holds no weekly timer, and KesselFuellen passes none to
  // its step.
  AnlageWf_VerbindeAktivierung(U, N);
}

using KesselParameter = AnlageWfParameter<SolidFuelBoilerParameters>;
using SF = SolidFuelBoilerParameters;
// The mixer's opening and closing differences depend on the unit and belong here; its interval has
// a single member and is read separately.
constexpr UnitColumn<SF, W> KesselSpalten[] = {
    {&SF::dTEin, W::Feststoffkessel_dTEin_K, W::Feststoffkessel_dTEin_R},
    {&SF::dTAus, W::Feststoffkessel_dTAus_K, W::Feststoffkessel_dTAus_R},
    {&SF::dTSoll, W::Feststoffkessel_dTSoll_K, W::Feststoffkessel_dTSoll_R},
    {&SF::Anstieg, W::Feststoffkessel_Anstieg_K, W::Feststoffkessel_Anstieg_R},
    {&SF::TMax, W::Feststoffkessel_TMax_C, W::Feststoffkessel_TMax_F},
    {&SF::TMin, W::Feststoffkessel_TMin_C, W::Feststoffkessel_TMin_F},
    {&SF::TZiel, W::Feststoffkessel_Zieltemperatur_TZiel_C, W::Feststoffkessel_Zieltemperatur_TZiel_F},
    {&SF::MischerAuf, W::Feststoffkessel_Mischer_dTAuf_K, W::Feststoffkessel_Mischer_dTAuf_R},
    {&SF::MischerZu, W::Feststoffkessel_Mischer_dTZu_K, W::Feststoffkessel_Mischer_dTZu_R},
};

int32_t KesselFuellen(ZccUmgebung* U, const ZccBlockReferenz* R, void* Ziel) {
  auto* P = static_cast<KesselParameter*>(Ziel);
  const int32_t N = AnlageWf_Platz(R);
  if (P == nullptr || N == 0) return 0;
  AnlageWf_LiesVerbindungen(N, P->Sensor, P->Relais);
  SF& L = P->L;
  L.Enabled = AnlageWf_Aktiviert(U, N);
  // The step itself receives the unit flag too; the same value selects the columns below, so both
  // always agree.
  L.Fahrenheit = BlockBinding_IsFahrenheit(U);
  L.OZieltemperatur = AnlageWf_Lies(N, W::Feststoffkessel_OZieltemperatur) != 0;
  // Copied into the record so that KesselVerarbeite can also use it to decide whether to post
  // pulses.
  L.OMischer = AnlageWf_Lies(N, W::Feststoffkessel_OMischer) != 0;
  BlockBinding_FillUnitColumns(L, KesselSpalten, L.Fahrenheit, [N](W M) { return AnlageWf_Lies(N, M); });
  L.MischerIntervall = AnlageWf_Lies(N, W::Feststoffkessel_Mischer_dtIntervall);
  L.MinDrehzahl = AnlageWf_MinDrehzahl(N);
  return 1;
}

int32_t KesselErgebnisse(ZccUmgebung*, const ZccBlockReferenz* R, const void* Quelle, uint32_t) {
  const auto* E = static_cast<const SolidFuelBoilerResult*>(Quelle);
  const int32_t N = AnlageWf_Platz(R);
  // The slot is checked here, unlike in the other two write-backs, because the direction is
  // written directly below.
  if (E == nullptr || N == 0) return 0;
  AnlageWf_SchreibeStatus(R, E->Status, E->Anzeige);
  Value_SetMemberRaw(N, W::Feststoffkessel_Status_Richtung, E->Richtung);
  return 1;
}

Zvm_Error KesselVerarbeite(ZccUmgebung* U, const ZccBlockReferenz* R) {
  return AnlageWf_Verarbeite<KesselParameter, SolidFuelBoilerResult>(
      U, R, [U](const KesselParameter& P, AnlageWfDaten& D, SolidFuelBoilerResult& E) {
        // All four links are read whatever the options say; OZieltemperatur and OMischer tell the
        // step which of the last two count.
        const SolidFuelBoilerInputs Eingaben{Lies(U, P.Sensor[0]), Lies(U, P.Sensor[1]), Lies(U, P.Sensor[2]),
                                             Lies(U, P.Sensor[3])};
        SolidFuelBoiler_Step(P.L, Eingaben, D.Feststoffkessel, E);
        AnlageWf_Stelle(U, P.Relais[0], E.Pumpe);
        // This test is needed because KesselIO clears only the actuator numbers of the mixer
        // relays. Their function ids can remain non-zero, so the zero check in AnlageWf_Pulse
        // would not stop the request.
        if (P.L.OMischer) {
          AnlageWf_Pulse(U, P.Relais[1], E.Auf);
          AnlageWf_Pulse(U, P.Relais[2], E.Zu);
        }
      });
}

}  // namespace

// Only the process function is supplied. The entries are matched by position, so it must stay
// fourth. A const object at namespace scope is local to its file by default; the extern
// declaration in the group header makes it visible to the class table.
const ZccBlockKlassenBeschreibung AnlageWf_BoilerladungKlasse = {nullptr, nullptr, nullptr,
                                                                 BoilerVerarbeite, nullptr, nullptr};
// Creation, reset and object data are the group's shared functions; the links, parameter fill and
// write-back are the class's own.
const BenutzerFunktionen AnlageWf_BoilerladungFunktionen = {
    AnlageWf_DarfErzeugen, AnlageWf_Erzeuge, AnlageWf_SetzeZurueck, BoilerIO,
    AnlageWf_GetObjektDaten, BoilerFuellen, BoilerErgebnisse,
};

const ZccBlockKlassenBeschreibung AnlageWf_WaermeaustauschKlasse = {nullptr, nullptr, nullptr,
                                                                    WaermeVerarbeite, nullptr, nullptr};
const BenutzerFunktionen AnlageWf_WaermeaustauschFunktionen = {
    AnlageWf_DarfErzeugen, AnlageWf_Erzeuge, AnlageWf_SetzeZurueck, WaermeIO,
    AnlageWf_GetObjektDaten, WaermeFuellen, WaermeErgebnisse,
};

const ZccBlockKlassenBeschreibung AnlageWf_FeststoffkesselKlasse = {nullptr, nullptr, nullptr,
                                                                    KesselVerarbeite, nullptr, nullptr};
// The shared creation claims all three actuators, and KesselIO gives the two mixer ones back while
// the mixer option is off.
const BenutzerFunktionen AnlageWf_FeststoffkesselFunktionen = {
    AnlageWf_DarfErzeugen, AnlageWf_Erzeuge, AnlageWf_SetzeZurueck, KesselIO,
    AnlageWf_GetObjektDaten, KesselFuellen, KesselErgebnisse,
};
