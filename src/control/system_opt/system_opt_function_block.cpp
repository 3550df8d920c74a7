// The function block of the system optional functions (class 9): its
// links, parameter fill and write-back, and the process it shares with the
// solar system's holiday excess-heat dissipation.
#include "control/system_opt/system_opt_function_block.h"

#include "control/common/actuator_records.h"
#include "control/common/block_binding.h"
#include "control/system_opt/system_opt_group.h"
#include "framework/zcc_aktoren.h"
#include "framework/zcc_io.h"
#include "values/named_values.h"

namespace {

using W = Anlage_WfWert;
using P = FunctionBlockParameters;

// Function numbers of the block's sensor links.
enum : uint8_t { FnThermostat1 = 31, FnThermostat2 = 32, FnQuelle = 33, FnSenke = 34, FnVolumenstrom = 70 };
// Flows are set per minute in 0.1 units; the reading is per hour.
constexpr int32_t MinuteZuStunde = 6;

constexpr W Bezugsrelais[FUNKTIONSBLOCK_BEZUEGE] = {
    W::Funktionsblock_Bezugsrelais1_Nr, W::Funktionsblock_Bezugsrelais2_Nr, W::Funktionsblock_Bezugsrelais3_Nr,
    W::Funktionsblock_Bezugsrelais4_Nr, W::Funktionsblock_Bezugsrelais5_Nr};

// Each row pairs a parameter with its two stored settings, one per temperature unit; Parameter
// picks the column by the controller's unit. The flow thresholds are missing here because another
// selector chooses their unit and they need scaling.
constexpr UnitColumn<P, W> Einheitenspalten[] = {
    {&P::TTh1Ein, W::Funktionsblock_TTh1Ein_C, W::Funktionsblock_TTh1Ein_F},
    {&P::TTh1Aus, W::Funktionsblock_TTh1Aus_C, W::Funktionsblock_TTh1Aus_F},
    {&P::TTh2Ein, W::Funktionsblock_TTh2Ein_C, W::Funktionsblock_TTh2Ein_F},
    {&P::TTh2Aus, W::Funktionsblock_TTh2Aus_C, W::Funktionsblock_TTh2Aus_F},
    {&P::dTEin, W::Funktionsblock_dTEin_K, W::Funktionsblock_dTEin_R},
    {&P::dTAus, W::Funktionsblock_dTAus_K, W::Funktionsblock_dTAus_R},
    {&P::dTSoll, W::Funktionsblock_dTSoll_K, W::Funktionsblock_dTSoll_R},
    {&P::Anstieg, W::Funktionsblock_Anstieg_K, W::Funktionsblock_Anstieg_R},
};

// Links only the sensors whose option is set. A block without a place in the value store (0) links
// nothing.
void DefiniereIO(ZccUmgebung* U, const ZccBlockReferenz* R) {
  const int32_t N = AnlageWf_Platz(R);
  if (N == 0) return;
  auto Option = [N](W Glied) { return AnlageWf_Lies(N, Glied) != 0; };
  // One option governs both sensors, since a difference needs source and sink together.
  const bool Differenz = Option(W::Funktionsblock_ODifferenz);
  AnlageWf_VerbindeSensor(U, R, Option(W::Funktionsblock_OThermostat1), W::Sensor1_Nr, W::Sensor1_Funktion,
                          ZCC_SENSOR_TEMPERATUR, FnThermostat1);
  AnlageWf_VerbindeSensor(U, R, Option(W::Funktionsblock_OThermostat2), W::Sensor2_Nr, W::Sensor2_Funktion,
                          ZCC_SENSOR_TEMPERATUR, FnThermostat2);
  AnlageWf_VerbindeSensor(U, R, Differenz, W::Sensor3_Nr, W::Sensor3_Funktion, ZCC_SENSOR_TEMPERATUR, FnQuelle);
  AnlageWf_VerbindeSensor(U, R, Differenz, W::Sensor4_Nr, W::Sensor4_Funktion, ZCC_SENSOR_TEMPERATUR, FnSenke);
  AnlageWf_VerbindeSensor(U, R, Option(W::Funktionsblock_OVolumenstrom), W::SensorVolumenstrom1_Nr,
                          W::SensorVolumenstrom1_Funktion, ZCC_SENSOR_VOLUMENSTROM, FnVolumenstrom);
  AnlageWf_VerbindeRelais(U, N, W::Relais1_Nr);
  AnlageWf_VerbindeAktivierung(U, N);
  // Timers that no block holds during a set-up run age and go after a few runs, so the block holds
  // its own whenever its links are defined.
  AnlageWf_HalteSchaltuhr(U, N);
}

// Fills the record that Funktionsblock_Verarbeite works from, reading the settings afresh on each
// call. The return value 0 means that nothing was filled, for want of a target or a place.
int32_t Parameter(ZccUmgebung* U, const ZccBlockReferenz* R, void* Ziel) {
  auto* Z = static_cast<FunktionsblockParameter*>(Ziel);
  const int32_t N = AnlageWf_Platz(R);
  if (Z == nullptr || N == 0) return 0;
  auto Lies = [N](W Glied) { return AnlageWf_Lies(N, Glied); };
  // Sensors and relay are passed on by their function, not by their number; the function is the
  // key under which the process reads and requests them.
  Z->Thermostat1 = static_cast<uint16_t>(Lies(W::Sensor1_Funktion));
  Z->Thermostat2 = static_cast<uint16_t>(Lies(W::Sensor2_Funktion));
  Z->Quelle = static_cast<uint16_t>(Lies(W::Sensor3_Funktion));
  Z->Senke = static_cast<uint16_t>(Lies(W::Sensor4_Funktion));
  Z->Volumenstrom = static_cast<uint16_t>(Lies(W::SensorVolumenstrom1_Funktion));
  Z->Relais = static_cast<uint16_t>(Lies(W::Relais1_Funktion));
  P& L = Z->Logik;
  L.Enabled = AnlageWf_Aktiviert(U, N);
  L.OThermostat1 = Lies(W::Funktionsblock_OThermostat1) != 0;
  L.OThermostat2 = Lies(W::Funktionsblock_OThermostat2) != 0;
  L.ODifferenz = Lies(W::Funktionsblock_ODifferenz) != 0;
  L.OBezug = Lies(W::Funktionsblock_OBezugsrelais) != 0;
  L.OVolumenstrom = Lies(W::Funktionsblock_OVolumenstrom) != 0;
  const int32_t Modus = Lies(W::Funktionsblock_Bezugsrelais_Modus);
  // The range check relies on the modes being numbered without gaps from EINER to NICHT_ALLE. A
  // stored value outside it acts as "all".
  L.Bezugsmodus = Modus >= FUNKTIONSBLOCK_BEZUG_EINER && Modus <= FUNKTIONSBLOCK_BEZUG_NICHT_ALLE
                      ? Modus
                      : FUNKTIONSBLOCK_BEZUG_ALLE;
  for (int32_t I = 0; I < FUNKTIONSBLOCK_BEZUEGE; ++I) {
    int32_t Relais = 0, Ausgang = 0;
    // One stored number stands for either kind of reference, so it is split into a relay and a
    // signal output, where 0 means none.
    AnlageWf_ZerlegeBezugsrelais(Lies(Bezugsrelais[I]), &Relais, &Ausgang);
    Z->BezugRelais[I] = static_cast<uint8_t>(Relais);
    Z->BezugAusgang[I] = static_cast<uint8_t>(Ausgang);
  }
  BlockBinding_FillUnitColumns(L, Einheitenspalten, BlockBinding_IsFahrenheit(U), Lies);
  L.MinDrehzahl = AnlageWf_MinDrehzahl(N);
  const bool Gallonen = Value_GetNumber(Id_FlowSelector) != 0;
  // A setting of 25 means 2.5 per minute, and 25 * 6 = 150 per hour, the scale of the reading. The
  // factor serves litres and gallons alike because only the time base changes.
  L.VolumenstromEin =
      Lies(Gallonen ? W::Funktionsblock_VolumenstromEin_GpMin : W::Funktionsblock_VolumenstromEin_LpMin) *
      MinuteZuStunde;
  L.VolumenstromAus =
      Lies(Gallonen ? W::Funktionsblock_VolumenstromAus_GpMin : W::Funktionsblock_VolumenstromAus_LpMin) *
      MinuteZuStunde;
  L.Timer = AnlageWf_Schaltuhr(U, N);
  // While the minimum switch-off time counts down, a program holds the
  // relay off.
  if (Lies(W::Funktionsblock_Status_Mindestausschaltzeit_Phase) == 2) {
    // The phase read here was stored by Ergebnisse in the previous run. The one-byte program
    // yields false whatever the conditions say, so the status cannot become EIN and the countdown
    // is not broken off. In the other phases Programm stays null from the cleared record, and the
    // conditions decide by themselves.
    L.Programm = FUNKTIONSBLOCK_PROGRAMM_AUS;
    L.ProgrammLaenge = static_cast<int32_t>(sizeof FUNKTIONSBLOCK_PROGRAMM_AUS);
  }
  return 1;
}

// Off, not active and error all show as 1; only a condition that is met shows as 2.
int32_t AlsAnzeige(int32_t Status) { return Status == FUNKTIONSBLOCK_EIN ? 2 : 1; }

int32_t Ergebnisse(ZccUmgebung*, const ZccBlockReferenz* R, const void* Quelle, uint32_t) {
  const auto* E = static_cast<const FunctionBlockResult*>(Quelle);
  const int32_t N = AnlageWf_Platz(R);
  if (E == nullptr || N == 0) return 0;
  Value_SetMemberRaw(N, W::Status, E->Status);
  Value_SetMemberRaw(N, W::Status_Anzeige, E->Anzeige);
  Value_SetMemberRaw(N, W::Funktionsblock_Status_Thermostat1, AlsAnzeige(E->Thermostat1));
  Value_SetMemberRaw(N, W::Funktionsblock_Status_Thermostat2, AlsAnzeige(E->Thermostat2));
  Value_SetMemberRaw(N, W::Funktionsblock_Status_Differenz, AlsAnzeige(E->Differenz));
  Value_SetMemberRaw(N, W::Funktionsblock_Status_Timer, AlsAnzeige(E->Timer));
  Value_SetMemberRaw(N, W::Funktionsblock_Status_Bezugsrelais, AlsAnzeige(E->Bezug));
  Value_SetMemberRaw(N, W::Funktionsblock_Status_Volumenstrom, AlsAnzeige(E->Volumenstrom));
  // The minimum switch-off time lives in the value store and not in the block's object data, so it
  // is loaded, advanced by one step and stored again. Calling this write-back more than once per
  // run would shorten the time.
  FunctionBlockMinimumOff M{AnlageWf_Lies(N, W::Funktionsblock_Status_Mindestausschaltzeit_Phase),
                            static_cast<uint32_t>(AnlageWf_Lies(N, W::Funktionsblock_Status_Mindestausschaltzeit_dtCountdown))};
  // The step sees this run's status, but its phase takes effect in the next run: when the relay
  // goes off now, phase 2 is stored, and the next Parameter call then installs the program that
  // holds it off.
  const int32_t Anzeige =
      FunctionBlock_MinimumOffStep(AnlageWf_Lies(N, W::Funktionsblock_OMindestausschaltzeit) != 0, E->Status,
                                   AnlageWf_Lies(N, W::Funktionsblock_dtMindestausschaltzeit), M);
  Value_SetMemberRaw(N, W::Funktionsblock_Status_Mindestausschaltzeit_Phase, M.Phase);
  Value_SetMemberRaw(N, W::Funktionsblock_Status_Mindestausschaltzeit_dtCountdown, static_cast<int32_t>(M.Countdown));
  Value_SetMemberRaw(N, W::Funktionsblock_Status_Countdown, Anzeige);
  return 1;
}

int8_t Prioritaet() { return 25; }

}  // namespace

// Without object data or parameters nothing is requested or written back, and the run still counts
// as successful.
Zvm_Error Funktionsblock_Verarbeite(ZccUmgebung* U, const ZccBlockReferenz* R) {
  auto* Z = static_cast<FunctionBlockState*>(Zcc_GetBlockObjektDaten(U, R));
  FunktionsblockParameter Pa{};
  // Set before the fill, so a class that leaves Enabled alone still runs. Parameter above
  // overwrites it with the block's own activation.
  Pa.Logik.Enabled = true;
  if (Z == nullptr || !Zcc_GetBlockObjektParameter(U, R, &Pa)) return ZVM_OK;
  FunctionBlockInputs E{};
  // All links are read, whichever options are set. The logic checks the option before the
  // validity, so a missing sensor is an error only where its condition is selected.
  E.Thermostat1 = BlockBinding_ReadSensor(U, Pa.Thermostat1);
  E.Thermostat2 = BlockBinding_ReadSensor(U, Pa.Thermostat2);
  E.Quelle = BlockBinding_ReadSensor(U, Pa.Quelle);
  E.Senke = BlockBinding_ReadSensor(U, Pa.Senke);
  E.Volumenstrom = BlockBinding_ReadSensor(U, Pa.Volumenstrom);
  // Only AUTOMATIK_EIN counts as active; any other status counts as configured alone. With two
  // relays and one output linked and one of them on, the counts are 3 and 1, which meets "one" and
  // "not all" but not "all".
  for (int32_t I = 0; I < FUNKTIONSBLOCK_BEZUEGE; ++I) {
    if (Pa.BezugRelais[I] != 0) {
      ++E.BezugKonfiguriert;
      if (Zcc_GetRelaisStatus(U, Pa.BezugRelais[I]) == ZCC_STATUS_AUTOMATIK_EIN) ++E.BezugAktiv;
    }
    if (Pa.BezugAusgang[I] != 0) {
      ++E.BezugKonfiguriert;
      if (Zcc_GetAusgangStatus(U, Pa.BezugAusgang[I]) == ZCC_STATUS_AUTOMATIK_EIN) ++E.BezugAktiv;
    }
  }
  FunctionBlockResult Ergebnis{};
  FunctionBlock_Step(Pa.Logik, E, *Z, Ergebnis);
  // The request is made in each run, with the speed in percent when on. Function 0 means that no
  // relay is linked.
  if (Pa.Relais != 0) Zcc_SetStandardEingangsWertByAktorFunktion(U, Pa.Relais, 1, Ergebnis.Relay);
  // Needed even without a relay, because the minimum switch-off time advances in the class's
  // write-back.
  Zcc_SetBlockObjektErgebnisse(U, R, &Ergebnis, 0);
  return ZVM_OK;
}

const ZccBlockKlassenBeschreibung AnlageWf_FunktionsblockKlasse = {nullptr, Prioritaet, nullptr,
                                                                   Funktionsblock_Verarbeite, nullptr, nullptr};
// The position in this table is the slot, counted from 0: Parameter must stay in slot 5 and
// Ergebnisse in slot 6.
const BenutzerFunktionen AnlageWf_FunktionsblockFunktionen = {
    AnlageWf_DarfErzeugen, AnlageWf_Erzeuge, AnlageWf_SetzeZurueck, DefiniereIO,
    AnlageWf_GetObjektDaten, Parameter,       Ergebnisse,
};
