/*
 * Binds four heating functions, whose control steps live in separate logic modules, to the value
 * store, the relays and sensors and the block framework. For each class a creator fills a slot, an
 * IO function links its inputs and outputs and stores the link ids, a fill function turns settings
 * into step parameters, a process function reads the sensors, runs the step and switches the
 * relays, and a write function stores the result for display. The slot number joins them: it
 * selects the values and the object memory. The group functions at the end register the classes,
 * refresh names and menu pages, and reset slots.
 */
#include "control/heating_opt/heating_opt_functions.h"

#include <cstring>

#include "control/common/actuator_records.h"
#include "control/common/block_binding.h"
#include "control/common/edition_hooks.h"
#include "control/common/weekly_timers.h"
#include "control/heat_demands/heating_demands.h"
#include "control/heating_circuits/heating_circuits.h"
#include "control/heating_opt/heating_opt_circulation_logic.h"
#include "control/heating_opt/heating_opt_disinfection_logic.h"
#include "control/heating_opt/heating_opt_hot_water_logic.h"
#include "control/heating_opt/heating_opt_preheating_logic.h"
#include "framework/zcc_aktoren.h"
#include "framework/zcc_io.h"
#include "values/named_values.h"
#include "values/value_access.h"

namespace {

using W = Heizung_WfWert;

// Sizes the class tables below, which have one entry more because class numbers start at 1.
constexpr int32_t Klassen = 4;
constexpr int32_t MaxInstanzen = 16;
constexpr uint32_t VorerwaermungTypId = 0x52E6BFAD;
// Bytes HeizungWf_SetzeSlotZurueck handles from the start of a slot's settings record and of its
// run-time record. They must cover exactly one record: more would reach into whatever follows it.
constexpr uint32_t EinstellungGroesse = 88;
constexpr uint32_t ZustandGroesse = 52;

// Function numbers of the classes' relays and sensors (index: the instance).
enum : uint8_t {
  FnDesinfektionNh = 33,
  FnDesinfektionUmwaelzung = 34,
  FnBwNh = 35,
  FnBwLadepumpe = 36,
  FnVorPumpe = 37,
  FnVorVentil = 38,
  FnDesinfektionSensor = 41,
  FnBwSensor1 = 42,
  FnBwSensor2 = 43,
  FnVorSensor1 = 44,
  FnVorDurchfluss = 45,
  FnVorSensor2 = 46,
  FnVorSensor3 = 47,
  FnBwTemperatur = 60,
  FnDesinfektionTemperatur = 61,
  FnZirkulationPumpe = 66,
  FnBwSchalter = 68,
  // One number serves both the temperature and the switch input of a circulation, as no variant
  // uses the two together.
  FnZirkulationEingang = 71,
};
// Masks that tell the linking calls which kind of input a selection is for; the third goes to the
// direct reading in HeizungWf_PruefeFreigabe.
constexpr uint16_t Temperatur = 0x0001;
constexpr uint16_t Schalter = 0x0020;
constexpr uint16_t Betriebsartenschalter = 0x0040;
// The heating's set temperature on the after-heating relay's actuator.
constexpr int32_t SollC = 1000, SollF = 2120;
// Codes written to Status_Phase; 0 stands there when no phase is shown.
constexpr int32_t AnzeigePhaseNachlauf = 16;
constexpr int32_t AnzeigePhaseUeberwachung = 20, AnzeigePhaseHeizen = 21;
// Stored as menu id for slots and list positions without an object.
constexpr int32_t KeinMenu = 0xFFFF;

// The menu pages of slot n by class: settings page, status page.
struct Seiten {
  int32_t Menu, Status;
};
// Indexed by class number, entry 0 unused. The page of slot n is the base plus n - 1, and the
// bases lie 16 apart in both columns, so more than 16 slots would run into the pages of another
// class.
constexpr Seiten SeitenVonKlasse[Klassen + 1] = {{0, 0}, {382, 795}, {366, 779}, {350, 763}, {398, 811}};

// The object memory of a slot: the step's state of the class and instance
// it was made for.
struct Speicher {
  int32_t Klasse, Instanz;
  // The four states lie side by side, though a slot works only with the one of its class.
  DisinfectionState Desinfektion;
  HotWaterState Bw;
  PreheatingState Vorerwaermung;
  CirculationState Zirkulation;
};
// Entry n - 1 belongs to slot n. Static storage starts as zero, which is the start phase of the
// disinfection and the idle phase of the circulation.
Speicher Speichern[HEIZUNG_WF_SLOTS];

int32_t Lies(int32_t N, W M) { return Value_GetMember(N, M); }
ValueId IdVon(int32_t N, W M) { return Value_IdOf(N, M); }
// The raw write serves the status and run-time members; the creators set settings through
// App_SetzeWert instead.
void Setze(int32_t N, W M, int32_t Wert) { Value_SetMemberRaw(N, M, Wert); }
// Gives direct access to a value's storage. T is the caller's choice and has to fit the stored
// type, since nothing here checks it. Callers that dereference the pointer test it for null first.
template <typename T>
T* Variable(int32_t N, W M) {
  return BlockBinding_Variable<T>(IdVon(N, M));
}

bool SlotGueltig(int32_t N) { return N >= 1 && N <= HEIZUNG_WF_SLOTS; }
// Returns 0 both for a null reference and for a number outside the slots, so one test against 0
// covers both cases.
int32_t Slot(const ZccBlockReferenz* R) { return R != nullptr && SlotGueltig(R->Objekt) ? R->Objekt : 0; }
// Reads the reference without a test; callers use it only after Slot has returned a number other
// than 0.
uint8_t Instanz(const ZccBlockReferenz* R) { return static_cast<uint8_t>(R->Instanz); }
bool Fahrenheit(const ZccUmgebung* U) { return BlockBinding_IsFahrenheit(U); }

// ---- Shared user functions of the four classes.

void* Daten(ZccUmgebung*, const ZccBlockReferenz* R) { return BlockBinding_ObjectMemory(Speichern, Slot(R), R); }

// Any relay left, the virtual ones counted.
int32_t RelaisVerfuegbar(ZccUmgebung* U, const ZccBlockReferenz*) {
  return Zcc_ZaehleVerfuegbareRelais(U, 0, 1) > 0 ? 1 : 0;
}

// A new function in its slot: the slot's defaults, then its class, instance
// and activation.
int32_t NeuerSlot(ZccUmgebung* U, const ZccBlockReferenz* R) {
  // Returns the slot number for the class's creator to go on with, or 0, on which the creator
  // stops.
  const int32_t N = Slot(R);
  if (N == 0) return 0;
  // The reset has to come first, because it rewrites the whole settings record and clears the
  // run-time record; done later it would wipe the class, instance and activation set below.
  HeizungWf_SetzeSlotZurueck(U, N);
  BlockBinding_MarkNewSlot(N, R, W::NeueFunktion, W::Type, W::Nr);
  App_SetzeWert(IdVon(N, W::Aktiviert_Modus), 1, 0);
  return N;
}

// A relay function with the relay proposed for it, or without one.
void RelaisFunktion(ZccUmgebung* U, int32_t N, W Funktion, W Nr, uint8_t FunktionsNr, uint8_t I, bool Vorschlag) {
  // The id joins the function number with the instance, so two instances of a class get relay
  // functions of their own.
  const uint16_t Id = App_BildeFunktionsId(FunktionsNr, I);
  App_SetzeWert(IdVon(N, Funktion), Id, 0);
  // Number 0 means no relay. The load pump and the valve start this way, as their relays are
  // linked only once their option is on.
  App_SetzeWert(IdVon(N, Nr), Vorschlag ? Aktoren_BelegeAktorAufGeraet(U, Id, 0, 0) : 0, 0);
}

void Loesche(ZccUmgebung* U, const ZccBlockReferenz* R) {
  // Deleting is the same reset as before creation; it also gives back the relays and the weekly
  // timer.
  if (Slot(R) != 0) HeizungWf_SetzeSlotZurueck(U, Slot(R));
}

// A sensor selection: linked while needed, else cleared; its link id goes
// to the run-time record.
void Sensor(ZccUmgebung* U, bool Noetig, int32_t N, W Nr, W Funktion, uint16_t Faehigkeit, uint8_t FunktionsNr,
            uint8_t I) {
  // The link call is made even when the sensor is not needed, so that switching an option off also
  // replaces the stored id. The fill functions pass this id on to the sensor reading, which makes
  // the IO definition a precondition of a useful pass.
  Setze(N, Funktion, Aktoren_VerbindeSensorMitMaske(U, Noetig ? 1 : 0, Variable<int8_t>(N, Nr), Faehigkeit,
                                                    FunktionsNr, I));
}

// An actuator record: renewed in every run, its relay linked while needed.
void Relais(ZccUmgebung* U, bool Noetig, int32_t N, W Nr) {
  if (int8_t* Feld = Variable<int8_t>(N, Nr)) Aktoren_VerbindeAktor(U, Noetig ? 1 : 0, Feld);
}

void Aktivierung(ZccUmgebung* U, int32_t N) {
  uint16_t Verbindung = 0;
  auto* A = Variable<AppAktivierung>(N, W::Aktiviert_SensorSchalter_Nr);
  // The settings are viewed as an AppAktivierung starting at the sensor number. The view holds
  // only if the mode value really lies at the Modus field, which the address comparison confirms;
  // otherwise nothing is linked and the id becomes 0.
  if (A != nullptr && Variable<uint8_t>(N, W::Aktiviert_Modus) == &A->Modus) {
    Aktoren_VerbindeAktivierungsSchalter(U, 1, A, &Verbindung);
  }
  Setze(N, W::Aktiviert_SensorSchalter_Funktion, Verbindung);
}

int32_t AktiviertStatus(const ZccUmgebung* U, int32_t N) {
  // Callers take 10 as enabled and every other status as not enabled.
  return App_GetAktiviertStatus(U, 1, Variable<const AppAktivierung>(N, W::Aktiviert_SensorSchalter_Nr));
}

// The slot's weekly timer: its state (9 off, 10 on, 6 none) and whether it
// lets the function run.
int32_t SchaltuhrStatus(const ZccUmgebung* U, int32_t N) { return Wsu_StatusZuDatum(U, 1, Lies(N, W::SchaltuhrNr)); }

// The after-heating relay's request on the heat demand its record names.
void MeldeQuelle(ZccUmgebung* U, const ZccBlockReferenz* R, int32_t N) {
  const int32_t Aktor = Lies(N, W::NhRelais1_Nr);
  // Without a relay or without a linked temperature actuator there is no heat demand to name, and
  // nothing is reported.
  if (Aktor == 0 || Lies(N, W::NhRelais1_TemperaturAktorFunktion) == 0) return;
  const HeizungAnforderungQuelle Quelle{static_cast<uint16_t>(Lies(N, W::NhRelais1_Funktion)),
                                        static_cast<int8_t>(Aktor)};
  HeizungAnforderung_MeldeQuelle(U, R, &Quelle);
}

void Schalte(ZccUmgebung* U, int32_t N, W Funktion, int32_t Wert) {
  const auto Id = static_cast<uint16_t>(Lies(N, Funktion));
  // An id of 0 names no relay function, so the write is skipped.
  if (Id != 0) Zcc_SetStandardEingangsWertByAktorFunktion(U, Id, 1, Wert);
}
// Called in each processed pass, also when no heat is asked: the disinfection then sends -9999
// with priority 85 in place of its set temperature with priority 75, which replaces its earlier
// request.
void Temperaturaktor(ZccUmgebung* U, int32_t N, int32_t Prioritaet, int32_t Wert) {
  const auto Id = static_cast<uint16_t>(Lies(N, W::NhRelais1_TemperaturAktorFunktion));
  if (Id != 0) Zcc_SetEingangsWertByAktorFunktion(U, Id, 1, static_cast<int8_t>(Prioritaet), Wert);
}

// ---- Class 1: thermal disinfection.

void DesinfektionErzeuge(ZccUmgebung* U, const ZccBlockReferenz* R) {
  const int32_t N = NeuerSlot(U, R);
  if (N == 0) return;
  // Both relays get a proposal here, unlike in classes 2 and 3, where the second relay starts
  // empty.
  RelaisFunktion(U, N, W::NhRelais1_Funktion, W::NhRelais1_Nr, FnDesinfektionNh, Instanz(R), true);
  RelaisFunktion(U, N, W::Relais2_Funktion, W::Relais2_Nr, FnDesinfektionUmwaelzung, Instanz(R), true);
}

void DesinfektionDefiniereIO(ZccUmgebung* U, const ZccBlockReferenz* R) {
  const int32_t N = Slot(R);
  if (N == 0) return;
  Sensor(U, true, N, W::Sensor1_Nr, W::Sensor1_Funktion, Temperatur, FnDesinfektionSensor, Instanz(R));
  Relais(U, true, N, W::NhRelais1_Nr);
  // The circulation relay is optional; the step computes its output either way.
  Relais(U, Lies(N, W::ThDesinfektion_OUmwaelzung) != 0, N, W::Relais2_Nr);
  // Depends on the number of the after-heating relay, so a changed relay needs a new IO
  // definition. The id stored here gates Temperaturaktor and MeldeQuelle, which do nothing while
  // it is 0.
  Setze(N, W::NhRelais1_TemperaturAktorFunktion,
        HeizungAnforderung_VerbindeTemperatur(U, Lies(N, W::NhRelais1_Nr), FnDesinfektionTemperatur, Instanz(R)));
  Aktivierung(U, N);
}

// Filled by DesinfektionFuelle through a void pointer and read by DesinfektionVerarbeite, so both
// must use this same type. Anzeige travels beside the logic's own parameters because the step has
// no use for it.
struct DesinfektionParameter {
  DisinfectionParameters Logik;
  uint16_t Sensor;
  int32_t Anzeige;
};

int32_t DesinfektionFuelle(ZccUmgebung* U, const ZccBlockReferenz* R, void* Ziel) {
  auto* Z = static_cast<DesinfektionParameter*>(Ziel);
  const int32_t N = Slot(R);
  if (Z == nullptr || N == 0) return 0;
  *Z = DesinfektionParameter{};
  const bool F = Fahrenheit(U);
  DisinfectionParameters& P = Z->Logik;
  // One call gives both the permission for the step and the reason to display; the reason is 0
  // when the function may run.
  P.MayRun = HeizungWf_PruefeFreigabe(U, N, &Z->Anzeige) != 0;
  P.OStartzeit = Lies(N, W::ThDesinfektion_OStartzeit) != 0;
  P.OAbbruch = Lies(N, W::ThDesinfektion_OAbbruch) != 0;
  // The period is stored in hours, the two times below in units of 360 s, a tenth of an hour: a
  // stored 15 gives 5400 s, or 1.5 hours.
  P.Period = Lies(N, W::ThDesinfektion_dtUeberwachung) * 3600;
  P.Duration = Lies(N, W::ThDesinfektion_dtDauer) * 360;
  P.AbortTime = Lies(N, W::ThDesinfektion_dtAbbruch) * 360;
  // Each temperature setting exists once per unit. Differences are read as K or R, absolute
  // temperatures as C or F, and the environment's unit picks one set for the whole pass so that
  // the two never mix.
  P.dTEin = Lies(N, F ? W::ThDesinfektion_dTEin_R : W::ThDesinfektion_dTEin_K);
  P.dTAus = Lies(N, F ? W::ThDesinfektion_dTAus_R : W::ThDesinfektion_dTAus_K);
  P.TUeberwachung = Lies(N, F ? W::ThDesinfektion_TUeberwachung_F : W::ThDesinfektion_TUeberwachung_C);
  P.Startzeit = Lies(N, W::ThDesinfektion_tStartzeit);
  P.Temperature = F ? SollF : SollC;
  Z->Sensor = static_cast<uint16_t>(Lies(N, W::Sensor1_Funktion));
  return 1;
}

struct DesinfektionErgebnis {
  DisinfectionResult Logik;
  int32_t Anzeige;
};

Zvm_Error DesinfektionVerarbeite(ZccUmgebung* U, const ZccBlockReferenz* R) {
  auto* S = static_cast<Speicher*>(Zcc_GetBlockObjektDaten(U, R));
  DesinfektionParameter P{};
  const int32_t N = Slot(R);
  // A pass without object memory, slot or parameters is left out before any relay is written, and
  // still reports ZVM_OK.
  if (S == nullptr || N == 0 || !Zcc_GetBlockObjektParameter(U, R, &P)) return ZVM_OK;
  DisinfectionInputs E{};
  E.Store = BlockBinding_ReadSensor(U, P.Sensor);
  E.MinuteOfDay = U->Tageszeit;
  // The step counts its times by this value and not by the number of calls.
  E.Step = static_cast<int32_t>(U->Schritt);
  DesinfektionErgebnis Ergebnis{};
  Disinfection_Step(P.Logik, E, S->Desinfektion, Ergebnis.Logik);
  Ergebnis.Anzeige = P.Anzeige;
  const DisinfectionResult& E2 = Ergebnis.Logik;
  Schalte(U, N, W::Relais2_Funktion, E2.Circulation);
  Schalte(U, N, W::NhRelais1_Funktion, E2.AfterHeating);
  Temperaturaktor(U, N, E2.TemperaturePriority, E2.Temperature);
  // Hands the result over with the type that DesinfektionSchreibe casts it back to; a change to
  // one side must be made on the other too.
  Zcc_SetBlockObjektErgebnisse(U, R, &Ergebnis, 0);
  return ZVM_OK;
}

// A success or an abort: the flag of the last outcome, the count of equal
// outcomes in a row, and when.
void Ereignis(const ZccUmgebung* U, int32_t N, W Diese, W Andere) {
  // Must be read before the flag is set below, otherwise each outcome would look like a
  // repetition. Two aborts in a row give the counts 1 and 2, and a success after them starts again
  // at 1.
  const bool Wieder = Lies(N, Diese) != 0;
  Setze(N, Diese, 1);
  Setze(N, Andere, 0);
  Setze(N, W::ThDesinfektion_Status_Ereignis_Zaehler, Wieder ? Lies(N, W::ThDesinfektion_Status_Ereignis_Zaehler) + 1 : 1);
  Setze(N, W::ThDesinfektion_Status_Ereignis_Datum, static_cast<int32_t>(U->DatumZeit));
  Setze(N, W::ThDesinfektion_Status_Ereignis_Uhrzeit, U->Tageszeit);
}

int32_t DesinfektionSchreibe(ZccUmgebung* U, const ZccBlockReferenz* R, const void* Quelle, uint32_t) {
  const auto* E = static_cast<const DesinfektionErgebnis*>(Quelle);
  const int32_t N = Slot(R);
  if (E == nullptr || N == 0) return 0;
  const DisinfectionResult& L = E->Logik;
  Setze(N, W::Status, L.Status);
  Setze(N, W::Status_Anzeige, E->Anzeige);
  // These start at 0 so that a phase without a display code, such as the finished one, clears what
  // an earlier phase had shown.
  int32_t Phase = 0, Timer = 0, Abbruch = 0;
  if (L.PhaseCode == DISINFECTION_CODE_MONITORING) {
    Phase = AnzeigePhaseUeberwachung;
    Timer = L.Minutes;
  } else if (L.PhaseCode == DISINFECTION_CODE_HEATING) {
    Phase = AnzeigePhaseHeizen;
    Timer = L.Minutes;
    Abbruch = L.AbortLeft;
  }
  Setze(N, W::Status_Phase, Phase);
  Setze(N, W::Status_PhaseTimer, Timer);
  Setze(N, W::ThDesinfektion_Status_AbbruchTimer, Abbruch);
  // The reset request is served before this pass's events. An abort that falls into the same pass
  // therefore still raises its message instead of being wiped with the old one. The request clears
  // itself and acts once.
  if (Lies(N, W::ThDesinfektion_Status_MeldungAbbruch_Ruecksetzen) != 0) {
    Setze(N, W::ThDesinfektion_Status_MeldungAbbruch_Ruecksetzen, 0);
    Setze(N, W::ThDesinfektion_Status_MeldungAbbruch, 0);
  }
  if ((L.Events & DISINFECTION_EVENT_SUCCESS) != 0) {
    Ereignis(U, N, W::ThDesinfektion_Status_ZuletztErfolgreich, W::ThDesinfektion_Status_ZuletztAbgebrochen);
  }
  if ((L.Events & DISINFECTION_EVENT_ABORTED) != 0) {
    Ereignis(U, N, W::ThDesinfektion_Status_ZuletztAbgebrochen, W::ThDesinfektion_Status_ZuletztErfolgreich);
    Setze(N, W::ThDesinfektion_Status_MeldungAbbruch, 1);
  }
  // Comes in each write-back, whatever the phase.
  MeldeQuelle(U, R, N);
  return 1;
}

// ---- Class 2: thermal hot-water heating.

void BwErzeuge(ZccUmgebung* U, const ZccBlockReferenz* R) {
  const int32_t N = NeuerSlot(U, R);
  if (N == 0) return;
  RelaisFunktion(U, N, W::NhRelais1_Funktion, W::NhRelais1_Nr, FnBwNh, Instanz(R), true);
  RelaisFunktion(U, N, W::Relais2_Funktion, W::Relais2_Nr, FnBwLadepumpe, Instanz(R), false);
  // The edition hook runs last, when the slot already has its defaults, class and relays.
  Edition_PasseHeizungWfAn(N);
}

void BwDefiniereIO(ZccUmgebung* U, const ZccBlockReferenz* R) {
  const int32_t N = Slot(R);
  if (N == 0) return;
  const uint8_t I = Instanz(R);
  Sensor(U, true, N, W::Sensor1_Nr, W::Sensor1_Funktion, Temperatur, FnBwSensor1, I);
  // The second sensor belongs to the modes other than 0, the same test that sets TwoSensors in
  // BwFuelle; both places have to agree, or the step would expect a sensor that is not linked.
  Sensor(U, Lies(N, W::ThBwErwaermung_Modus) != 0, N, W::Sensor2_Nr, W::Sensor2_Funktion, Temperatur, FnBwSensor2, I);
  Sensor(U, Lies(N, W::ThBwErwaermung_OManuelleAufheizung) != 0, N, W::SensorSchalter1_Nr, W::SensorSchalter1_Funktion,
         Schalter, FnBwSchalter, I);
  Relais(U, true, N, W::NhRelais1_Nr);
  Relais(U, Lies(N, W::ThBwErwaermung_OLadepumpe) != 0, N, W::Relais2_Nr);
  Setze(N, W::NhRelais1_TemperaturAktorFunktion,
        HeizungAnforderung_VerbindeTemperatur(U, Lies(N, W::NhRelais1_Nr), FnBwTemperatur, I));
  Aktivierung(U, N);
  // The timer is held whether or not OSchaltuhr is set, so switching the option off does not by
  // itself give up the timer.
  Wsu_HalteSchaltuhr(U, 0, Lies(N, W::SchaltuhrNr));
}

struct BwParameter {
  HotWaterParameters Logik;
  uint16_t Sensor1, Sensor2, Schalter;
  int32_t Anzeige;
};

int32_t BwFuelle(ZccUmgebung* U, const ZccBlockReferenz* R, void* Ziel) {
  auto* Z = static_cast<BwParameter*>(Ziel);
  const int32_t N = Slot(R);
  if (Z == nullptr || N == 0) return 0;
  *Z = BwParameter{};
  const bool F = Fahrenheit(U);
  HotWaterParameters& P = Z->Logik;
  P.MayRun = HeizungWf_PruefeFreigabe(U, N, &Z->Anzeige) != 0;
  const AndereWaermequelle Q = {Lies(N, W::OSolarAus) != 0, Lies(N, W::SolarAus_OTSoll) != 0,
                                Lies(N, W::SolarAus_SpeicherMaske), Lies(N, W::OFeststoffkesselAus) != 0,
                                Lies(N, W::FeststoffkesselMaske)};
  // The masks and options are passed on as stored; the circuits' module decides whether the sun or
  // a solid-fuel boiler counts as an active source.
  P.OtherSource = Heizung_AndereWaermequelleAktiv(U, Q);
  // Only status 9 closes the window here. A slot without a timer has status 6 and may run, unlike
  // in the circulation, which demands status 10.
  P.TimerOn = Lies(N, W::OSchaltuhr) == 0 || SchaltuhrStatus(U, N) != 9;
  // The timer message appears only when no stronger reason blocks the function, so the display
  // keeps the reason found by the release check. MayRun itself stays true, and the step learns of
  // the timer through TimerOn.
  if (P.MayRun && !P.TimerOn) Z->Anzeige = HEIZUNG_WF_ANZEIGE_SCHALTUHR_AUS;
  P.OLadepumpe = Lies(N, W::ThBwErwaermung_OLadepumpe) != 0;
  P.ONachlaufzeit = Lies(N, W::ThBwErwaermung_ONachlaufzeit) != 0;
  P.TwoSensors = Lies(N, W::ThBwErwaermung_Modus) != 0;
  P.OManuell = Lies(N, W::ThBwErwaermung_OManuelleAufheizung) != 0;
  // Stored in minutes, counted in seconds: 5 gives 300.
  P.RunOn = Lies(N, W::ThBwErwaermung_Nachlaufzeit) * 60;
  P.TEin = Lies(N, F ? W::ThBwErwaermung_TEin_F : W::ThBwErwaermung_TEin_C);
  P.TAus = Lies(N, F ? W::ThBwErwaermung_TAus_F : W::ThBwErwaermung_TAus_C);
  P.Temperature = F ? SollF : SollC;
  Z->Sensor1 = static_cast<uint16_t>(Lies(N, W::Sensor1_Funktion));
  Z->Sensor2 = static_cast<uint16_t>(Lies(N, W::Sensor2_Funktion));
  Z->Schalter = static_cast<uint16_t>(Lies(N, W::SensorSchalter1_Funktion));
  return 1;
}

struct BwErgebnis {
  HotWaterResult Logik;
  int32_t Anzeige;
};

Zvm_Error BwVerarbeite(ZccUmgebung* U, const ZccBlockReferenz* R) {
  auto* S = static_cast<Speicher*>(Zcc_GetBlockObjektDaten(U, R));
  BwParameter P{};
  const int32_t N = Slot(R);
  if (S == nullptr || N == 0 || !Zcc_GetBlockObjektParameter(U, R, &P)) return ZVM_OK;
  HotWaterInputs E{};
  // Inputs that are not needed are read as well; the step is told through TwoSensors and OManuell
  // which of them count.
  E.T1 = BlockBinding_ReadSensor(U, P.Sensor1);
  E.T2 = BlockBinding_ReadSensor(U, P.Sensor2);
  E.Switch = BlockBinding_ReadSensor(U, P.Schalter);
  BwErgebnis Ergebnis{};
  HotWater_Step(P.Logik, E, S->Bw, Ergebnis.Logik);
  Ergebnis.Anzeige = P.Anzeige;
  const HotWaterResult& L = Ergebnis.Logik;
  Schalte(U, N, W::NhRelais1_Funktion, L.AfterHeating);
  Schalte(U, N, W::Relais2_Funktion, L.LoadPump);
  Temperaturaktor(U, N, L.TemperaturePriority, L.Temperature);
  Zcc_SetBlockObjektErgebnisse(U, R, &Ergebnis, 0);
  return ZVM_OK;
}

int32_t BwSchreibe(ZccUmgebung* U, const ZccBlockReferenz* R, const void* Quelle, uint32_t) {
  const auto* E = static_cast<const BwErgebnis*>(Quelle);
  const int32_t N = Slot(R);
  if (E == nullptr || N == 0) return 0;
  const HotWaterResult& L = E->Logik;
  Setze(N, W::Status, L.Status);
  Setze(N, W::Status_Anzeige, E->Anzeige);
  if (L.Phase == HOT_WATER_HEATING) {
    // The running duration is copied in each pass of the heating phase, so the last value stands
    // ready when the phase ends.
    Setze(N, W::ThBwErwaermung_Status_dtDauer, L.Timer);
  } else if (Lies(N, W::ThBwErwaermung_Status_dtDauer) > 0) {
    // In the first pass after heating the duration moves to the last duration and is cleared: 600
    // becomes last 600 and current 0. In the next pass the test for more than 0 fails, so the 600
    // is not overwritten with 0.
    Setze(N, W::ThBwErwaermung_Status_dtLetzteDauer, Lies(N, W::ThBwErwaermung_Status_dtDauer));
    Setze(N, W::ThBwErwaermung_Status_dtDauer, 0);
  }
  const bool Nachlauf = L.Phase == HOT_WATER_RUN_ON;
  // Phase and timer are written together, both 0 outside the run-on, so no old remainder stays on
  // display.
  Setze(N, W::Status_Phase, Nachlauf ? AnzeigePhaseNachlauf : 0);
  Setze(N, W::Status_PhaseTimer, Nachlauf ? L.RunOnLeft : 0);
  MeldeQuelle(U, R, N);
  return 1;
}

// ---- Class 3: hot-water preheating.

void VorErzeuge(ZccUmgebung* U, const ZccBlockReferenz* R) {
  const int32_t N = NeuerSlot(U, R);
  if (N == 0) return;
  RelaisFunktion(U, N, W::Relais1_Funktion, W::Relais1_Nr, FnVorPumpe, Instanz(R), true);
  // The valve function is prepared but has no relay until one is chosen.
  RelaisFunktion(U, N, W::Relais2_Funktion, W::Relais2_Nr, FnVorVentil, Instanz(R), false);
}

void VorDefiniereIO(ZccUmgebung* U, const ZccBlockReferenz* R) {
  const int32_t N = Slot(R);
  if (N == 0) return;
  const uint8_t I = Instanz(R);
  // The second and third sensor are linked together or not at all, since the difference needs
  // both.
  const bool Differenz = Lies(N, W::BwVorerwaermung_ODifferenz) != 0;
  Sensor(U, true, N, W::Sensor1_Nr, W::Sensor1_Funktion, Temperatur, FnVorSensor1, I);
  // This input has a linking call of its own, as it may be a flow sensor or a plain switch.
  Setze(N, W::SensorDurchfluss1_Funktion,
        Aktoren_VerbindeFlussOderSchalter(U, 1, Variable<int8_t>(N, W::SensorDurchfluss1_Nr), FnVorDurchfluss, I));
  Sensor(U, Differenz, N, W::Sensor2_Nr, W::Sensor2_Funktion, Temperatur, FnVorSensor2, I);
  Sensor(U, Differenz, N, W::Sensor3_Nr, W::Sensor3_Funktion, Temperatur, FnVorSensor3, I);
  Relais(U, true, N, W::Relais1_Nr);
  Relais(U, Lies(N, W::BwVorerwaermung_OVentil) != 0, N, W::Relais2_Nr);
  Aktivierung(U, N);
}

struct VorParameter {
  // Class 3 has no display reason, so its parameters and its result carry no Anzeige.
  PreheatingParameters Logik;
  uint16_t Sensor1, Durchfluss, Sensor2, Sensor3;
};

int32_t VorFuelle(ZccUmgebung* U, const ZccBlockReferenz* R, void* Ziel) {
  auto* Z = static_cast<VorParameter*>(Ziel);
  const int32_t N = Slot(R);
  if (Z == nullptr || N == 0) return 0;
  *Z = VorParameter{};
  const bool F = Fahrenheit(U);
  PreheatingParameters& P = Z->Logik;
  // Only the activation counts here; the holiday and operating-mode conditions of
  // HeizungWf_PruefeFreigabe are not asked.
  P.Enabled = AktiviertStatus(U, N) == 10;
  P.ODifferenz = Lies(N, W::BwVorerwaermung_ODifferenz) != 0;
  P.OVentil = Lies(N, W::BwVorerwaermung_OVentil) != 0;
  // The lower speed limit comes from the chosen relay and not from the slot's settings, so it
  // changes with the relay.
  P.MinSpeed = Aktoren_GetMinDrehzahl(Lies(N, W::Relais1_Nr));
  P.MaxSpeed = 100;
  P.StartSpeed = Lies(N, W::BwVorerwaermung_Startdrehzahl);
  P.StepSize = Lies(N, W::BwVorerwaermung_Schrittweite);
  P.Interval = Lies(N, W::BwVorerwaermung_dtVerzoegerung);
  P.TMax = Lies(N, F ? W::BwVorerwaermung_TMax_F : W::BwVorerwaermung_TMax_C);
  P.Margin = Lies(N, F ? W::BwVorerwaermung_dTMax_R : W::BwVorerwaermung_dTMax_K);
  P.dTEin = Lies(N, F ? W::BwVorerwaermung_dTEin_R : W::BwVorerwaermung_dTEin_K);
  P.dTAus = Lies(N, F ? W::BwVorerwaermung_dTAus_R : W::BwVorerwaermung_dTAus_K);
  Z->Sensor1 = static_cast<uint16_t>(Lies(N, W::Sensor1_Funktion));
  Z->Durchfluss = static_cast<uint16_t>(Lies(N, W::SensorDurchfluss1_Funktion));
  Z->Sensor2 = static_cast<uint16_t>(Lies(N, W::Sensor2_Funktion));
  Z->Sensor3 = static_cast<uint16_t>(Lies(N, W::Sensor3_Funktion));
  return 1;
}

Zvm_Error VorVerarbeite(ZccUmgebung* U, const ZccBlockReferenz* R) {
  auto* S = static_cast<Speicher*>(Zcc_GetBlockObjektDaten(U, R));
  VorParameter P{};
  const int32_t N = Slot(R);
  if (S == nullptr || N == 0 || !Zcc_GetBlockObjektParameter(U, R, &P)) return ZVM_OK;
  PreheatingInputs E{};
  E.HotWater = BlockBinding_ReadSensor(U, P.Sensor1);
  E.Flow = BlockBinding_ReadSensor(U, P.Durchfluss);
  E.Source = BlockBinding_ReadSensor(U, P.Sensor2);
  E.Reference = BlockBinding_ReadSensor(U, P.Sensor3);
  // The step's result is handed over as it is, without a wrapper, and VorSchreibe casts to this
  // very type.
  PreheatingResult Ergebnis{};
  Preheating_Step(P.Logik, E, S->Vorerwaermung, Ergebnis);
  Schalte(U, N, W::Relais1_Funktion, Ergebnis.Pump);
  Schalte(U, N, W::Relais2_Funktion, Ergebnis.Valve);
  Zcc_SetBlockObjektErgebnisse(U, R, &Ergebnis, 0);
  return ZVM_OK;
}

int32_t VorSchreibe(ZccUmgebung*, const ZccBlockReferenz* R, const void* Quelle, uint32_t) {
  const auto* E = static_cast<const PreheatingResult*>(Quelle);
  if (E == nullptr || Slot(R) == 0) return 0;
  // Of the result only the status is stored; pump speed and valve have already gone to the relays.
  Setze(Slot(R), W::Status, E->Status);
  return 1;
}

// ---- Class 4: circulation.

// A real relay free for the pump and a weekly timer left in the pool.
int32_t ZirkulationDarfErzeugen(ZccUmgebung* U, const ZccBlockReferenz*) {
  // Both are required because the creator takes one of each.
  return Aktoren_ZaehleFreieRelais(U, 0) >= 1 && Wsu_ZaehleFreie() >= 1 ? 1 : 0;
}

void ZirkulationErzeuge(ZccUmgebung* U, const ZccBlockReferenz* R) {
  const int32_t N = NeuerSlot(U, R);
  if (N == 0) return;
  RelaisFunktion(U, N, W::Relais1_Funktion, W::Relais1_Nr, FnZirkulationPumpe, Instanz(R), true);
  // The pool is asked again at creation; if no timer is left, the number stays as the slot reset
  // left it. The timer is requested with the id of the value that holds its number, and
  // HeizungWf_SetzeSlotZurueck gives it back.
  if (Wsu_ZaehleFreie() >= 1) App_SetzeWert(IdVon(N, W::SchaltuhrNr), Wsu_AllocateSchaltuhr(IdVon(N, W::SchaltuhrNr)), 0);
}

void ZirkulationDefiniereIO(ZccUmgebung* U, const ZccBlockReferenz* R) {
  const int32_t N = Slot(R);
  if (N == 0) return;
  // The variant alone decides which input is linked. ZirkulationFuelle derives the modes by the
  // same function, so the linked and the read input match.
  const CirculationModes M = Circulation_Modes(Lies(N, W::Zirkulation_Variante));
  Sensor(U, M.Temperature, N, W::Sensor1_Nr, W::Sensor1_Funktion, Temperatur, FnZirkulationEingang, Instanz(R));
  Sensor(U, M.Switch, N, W::SensorSchalter1_Nr, W::SensorSchalter1_Funktion, Schalter, FnZirkulationEingang,
         Instanz(R));
  Relais(U, true, N, W::Relais1_Nr);
  Aktivierung(U, N);
  Wsu_HalteSchaltuhr(U, 0, Lies(N, W::SchaltuhrNr));
}

struct ZirkulationParameter {
  CirculationParameters Logik;
  uint16_t Eingang;
  int32_t Anzeige;
};

int32_t ZirkulationFuelle(ZccUmgebung* U, const ZccBlockReferenz* R, void* Ziel) {
  auto* Z = static_cast<ZirkulationParameter*>(Ziel);
  const int32_t N = Slot(R);
  if (Z == nullptr || N == 0) return 0;
  *Z = ZirkulationParameter{};
  const bool F = Fahrenheit(U);
  CirculationParameters& P = Z->Logik;
  P.Enabled = AktiviertStatus(U, N) == 10;
  P.Modes = Circulation_Modes(Lies(N, W::Zirkulation_Variante));
  // Here the window counts as open only at status 10; a missing timer keeps the timer variants
  // off. Variants without the timer mode ignore the value.
  P.TimerOn = SchaltuhrStatus(U, N) == 10;
  P.TEin = Lies(N, F ? W::Zirkulation_TEin_F : W::Zirkulation_TEin_C);
  P.TAus = Lies(N, F ? W::Zirkulation_TAus_F : W::Zirkulation_TAus_C);
  P.RunTime = Lies(N, W::Zirkulation_dtLaufzeit);
  // The pause is stored in minutes, run time and delay in seconds: 10 gives a pause of 600 s.
  P.Pause = Lies(N, W::Zirkulation_dtPausenzeit) * 60;
  P.Delay = Lies(N, W::Zirkulation_dtVerzoegerung);
  P.Temperature = F ? SollF : SollC;
  // A variant with the timer alone also ends up at Sensor1, whose selection is then not linked;
  // the step does not report a fault for it, since this variant uses no input.
  Z->Eingang = static_cast<uint16_t>(Lies(N, P.Modes.Switch ? W::SensorSchalter1_Funktion : W::Sensor1_Funktion));
  // A circulation that is not enabled shows 6 before anything else, and the closed timer is named
  // only in variants that follow it.
  Z->Anzeige = !P.Enabled ? 6 : P.Modes.Timer && !P.TimerOn ? HEIZUNG_WF_ANZEIGE_SCHALTUHR_AUS : 0;
  return 1;
}

struct ZirkulationErgebnis {
  CirculationResult Logik;
  int32_t Anzeige;
};

Zvm_Error ZirkulationVerarbeite(ZccUmgebung* U, const ZccBlockReferenz* R) {
  auto* S = static_cast<Speicher*>(Zcc_GetBlockObjektDaten(U, R));
  ZirkulationParameter P{};
  const int32_t N = Slot(R);
  if (S == nullptr || N == 0 || !Zcc_GetBlockObjektParameter(U, R, &P)) return ZVM_OK;
  CirculationInputs E{};
  E.Input = BlockBinding_ReadSensor(U, P.Eingang);
  E.Step = static_cast<int32_t>(U->Schritt);
  ZirkulationErgebnis Ergebnis{};
  Circulation_Step(P.Logik, E, S->Zirkulation, Ergebnis.Logik);
  Ergebnis.Anzeige = P.Anzeige;
  Schalte(U, N, W::Relais1_Funktion, Ergebnis.Logik.Pump);
  Zcc_SetBlockObjektErgebnisse(U, R, &Ergebnis, 0);
  return ZVM_OK;
}

int32_t ZirkulationSchreibe(ZccUmgebung*, const ZccBlockReferenz* R, const void* Quelle, uint32_t) {
  const auto* E = static_cast<const ZirkulationErgebnis*>(Quelle);
  const int32_t N = Slot(R);
  if (E == nullptr || N == 0) return 0;
  Setze(N, W::Status, E->Logik.Status);
  Setze(N, W::Status_Anzeige, E->Anzeige);
  // Phase and seconds left come from the switch cycle and are 0 in the other variants, which
  // clears the display after a change of variant.
  Setze(N, W::Status_Phase, E->Logik.ShownPhase);
  Setze(N, W::Status_PhaseTimer, E->Logik.PhaseLeft);
  return 1;
}

// ---- The class tables.

uint32_t VorerwaermungTyp() { return VorerwaermungTypId; }

// Indexed by class number with an empty entry 0. The group definition passes the addresses of
// these entries, which stay valid as the tables have static storage.
constexpr ZccBlockKlassenBeschreibung Beschreibungen[Klassen + 1] = {
    {},
    {nullptr, nullptr, nullptr, DesinfektionVerarbeite, nullptr, nullptr},
    {nullptr, nullptr, nullptr, BwVerarbeite, nullptr, nullptr},
    {VorerwaermungTyp, nullptr, nullptr, VorVerarbeite, nullptr, nullptr},
    {nullptr, nullptr, nullptr, ZirkulationVerarbeite, nullptr, nullptr},
};

// The entries are positional. The fill, process and write functions of a class exchange their data
// through void pointers, so a function of another class in a row would misread the memory without
// any compile error.
constexpr BenutzerFunktionen Funktionen[Klassen + 1] = {
    {},
    {RelaisVerfuegbar, DesinfektionErzeuge, Loesche, DesinfektionDefiniereIO, Daten, DesinfektionFuelle,
     DesinfektionSchreibe},
    {RelaisVerfuegbar, BwErzeuge, Loesche, BwDefiniereIO, Daten, BwFuelle, BwSchreibe},
    {RelaisVerfuegbar, VorErzeuge, Loesche, VorDefiniereIO, Daten, VorFuelle, VorSchreibe},
    {ZirkulationDarfErzeugen, ZirkulationErzeuge, Loesche, ZirkulationDefiniereIO, Daten, ZirkulationFuelle,
     ZirkulationSchreibe},
};

// The order in which the classes are defined.
constexpr int32_t KlassenFolge[Klassen] = {HEIZUNG_WF_THBWERWAERMUNG, HEIZUNG_WF_THDESINFEKTION,
                                           HEIZUNG_WF_BWVORERWAERMUNG, HEIZUNG_WF_ZIRKULATION};

// The update's walk over the objects in priority order.
struct Sortierung {
  // The next free position of the sorted list, counted from 1.
  int32_t Position;
  // One entry more than there are slots, so the slot number can be the index.
  bool InBenutzung[HEIZUNG_WF_SLOTS + 1];
};

// Serves two lists at once: the slot's own name and menu values, and the same three values at the
// next position of the priority list.
void Sortiere(const ZccBlockReferenz* R, void* Kontext) {
  auto* S = static_cast<Sortierung*>(Kontext);
  const int32_t N = Slot(R);
  if (N == 0 || R->Klasse < 1 || R->Klasse > Klassen) return;
  const auto Name = static_cast<int32_t>(App_BildeFunktionsId(static_cast<uint8_t>(R->Klasse), Instanz(R)));
  // For class 2 in slot 3 the pages are 366 + 3 - 1 = 368 and 779 + 3 - 1 = 781.
  const int32_t Menu = SeitenVonKlasse[R->Klasse].Menu + N - 1;
  const int32_t Status = SeitenVonKlasse[R->Klasse].Status + N - 1;
  Setze(N, W::Name, Name);
  Setze(N, W::MenuId, Menu);
  Setze(N, W::StatusMenuId, Status);
  // Marked before the position is tested, so a slot that finds no place in the list is still not
  // cleared as free afterwards.
  S->InBenutzung[N] = true;
  if (S->Position > HEIZUNG_WF_SLOTS) return;
  const HeizungWfObjekt& O = HeizungWf_GetObjekt(S->Position);
  Value_SetRawById(O.SortName, Name);
  Value_SetRawById(O.SortMenuId, Menu);
  Value_SetRawById(O.SortStatusMenuId, Status);
  ++S->Position;
}

}  // namespace

const HeizungWfObjekt& HeizungWf_GetObjekt(int32_t N) {
  // Built once, at the first call, and then shared by all callers. An entry serves two purposes:
  // its record addresses belong to slot n, its Sort ids to position n of the priority list, which
  // may show an object from another slot.
  static const BlockObjectTable<HeizungWfObjekt, HEIZUNG_WF_SLOTS> Tabelle([](HeizungWfObjekt& O, int32_t I) {
    // The record addresses are those of the values at the start of each record. The reset counts
    // its bytes from here, so these values must stay the first ones of their records.
    O.Einstellung = Variable<uint8_t>(I, W::Aktiviert_SensorSchalter_Nr);
    O.Zustand = Variable<uint8_t>(I, W::Aktiviert_SensorSchalter_Funktion);
    O.Daten = &Speichern[I - 1];
    O.SortName = Value_IdOf(I, Heizung_SortierteWfWert::Name);
    O.SortMenuId = Value_IdOf(I, Heizung_SortierteWfWert::MenuId);
    O.SortStatusMenuId = Value_IdOf(I, Heizung_SortierteWfWert::StatusMenuId);
  });
  return Tabelle[N];
}

int32_t HeizungWf_IstFreierPlatzVorhanden() { return BlockBinding_HasFreeSlot<HEIZUNG_WF_SLOTS>(W::Nr); }

void HeizungWf_DefiniereGruppe(ZccUmgebung* U) {
  Zcc_DefiniereBlockGruppe(U, HEIZUNG_WF_GRUPPE, Klassen, HEIZUNG_WF_SLOTS);
  // The array gives the order of definition, while K remains the class number that selects the
  // table entries.
  for (const int32_t K : KlassenFolge) {
    Zcc_DefiniereBlockKlasse(U, HEIZUNG_WF_GRUPPE, K, MaxInstanzen, &Beschreibungen[K]);
    Zcc_SetBlockKlassenBenutzerFunktionen(U, HEIZUNG_WF_GRUPPE, K, &Funktionen[K]);
  }
  // The slot objects refer to classes, so they follow after the loop; the update comes last and
  // finds group, classes and objects defined.
  BlockBinding_DefineSlotObjects(U, HEIZUNG_WF_GRUPPE, Klassen, HEIZUNG_WF_SLOTS, W::Type, W::Nr, W::NeueFunktion);
  Zcc_AktualisiereBloecke(U, HEIZUNG_WF_GRUPPE, 0, 1);
}

Zvm_Error HeizungWf_AktualisiereGruppe(ZccUmgebung* U) {
  Sortierung S{};
  // List positions start at 1 like the slots; the zeroed InBenutzung marks every slot as free
  // until the walk finds an object in it.
  S.Position = 1;
  Zcc_IteriereObjekteSortiertNachPrioritaet(U, HEIZUNG_WF_GRUPPE, 0, 0, Sortiere, &S);
  // The walk leaves Position behind the last entry it filled. With three objects it stands at 4,
  // and everything from 4 on is emptied, so a deleted function does not linger at the end of the
  // list.
  for (int32_t P = S.Position; P <= HEIZUNG_WF_SLOTS; ++P) {
    const HeizungWfObjekt& O = HeizungWf_GetObjekt(P);
    Value_SetRawById(O.SortName, 0);
    Value_SetRawById(O.SortMenuId, KeinMenu);
    Value_SetRawById(O.SortStatusMenuId, KeinMenu);
  }
  // A slot without object is free.
  for (int32_t N = 1; N <= HEIZUNG_WF_SLOTS; ++N) {
    if (S.InBenutzung[N]) continue;
    Setze(N, W::Name, 0);
    Setze(N, W::MenuId, KeinMenu);
    Setze(N, W::StatusMenuId, KeinMenu);
  }
  // The family's numbers are the class numbers.
  for (int32_t K = 1; K <= Klassen; ++K) {
    // Here the member index is the class number, not a slot.
    Value_SetRawById(Value_IdOf(K, Heizung_NeueWfType_NameWert::Wurzel),
                     App_GetKlassenFunktionsId(U, HEIZUNG_WF_GRUPPE, K));
  }
  return ZVM_OK;
}

void HeizungWf_SetzeSlotZurueck(ZccUmgebung* U, int32_t N) {
  const HeizungWfObjekt& O = HeizungWf_GetObjekt(N);
  // An entry without a settings record has nothing to release or reset.
  if (O.Einstellung == nullptr) return;
  // The relays and the timer are released first, because their numbers stand in the settings that
  // are overwritten below; after that the slot could no longer tell what it had occupied.
  for (const W Nr : {W::Relais1_Nr, W::Relais2_Nr, W::NhRelais1_Nr}) {
    if (Lies(N, Nr) != 0) Aktoren_GebeAktorFrei(U, Lies(N, Nr));
  }
  Wsu_GibSchaltuhrFrei(Lies(N, W::SchaltuhrNr));
  App_SetzeStandard(O.Einstellung, EinstellungGroesse, 0);
  // Clears status values and link ids together. The step's state in Speichern is not touched here.
  if (O.Zustand != nullptr) std::memset(O.Zustand, 0, ZustandGroesse);
}

int32_t HeizungWf_PruefeFreigabe(ZccUmgebung* U, int32_t N, int32_t* Status) {
  // Stays 0 when nothing blocks. The conditions form one chain, so the first that applies gives
  // the reason: activation before holiday, holiday before the operating-mode switch.
  int32_t Grund = 0;
  if (!SlotGueltig(N) || AktiviertStatus(U, N) != 10) {
    // A slot number out of range is reported like a function that is not enabled, and its values
    // are not read.
    Grund = 6;
  } else if (Lies(N, W::OUrlaubAus) != 0 && Value_GetNumber(Id_Urlaubsfunktion_Tage) > 0) {
    Grund = HEIZUNG_WF_ANZEIGE_URLAUB;
  } else if (Lies(N, W::OBetriebsartenschalterAus) != 0) {
    // Starts at 0, so a missing sensor cannot satisfy the test for state 7 below. The switch
    // blocks only with state 7 and value 1 together; any other reading lets the function run.
    uint8_t Zustand = 0;
    const int32_t Sensor = Lies(N, W::SensorBetriebsartenschalter1_Nr);
    const int32_t Wert = Sensor > 0 ? Zcc_LeseSensor(U, Sensor, Betriebsartenschalter, &Zustand) : 0;
    if (Zustand == 7 && Wert == 1) Grund = HEIZUNG_WF_ANZEIGE_BETRIEBSARTENSCHALTER;
  }
  // The reason is optional; a caller interested only in the permission may pass null.
  if (Status != nullptr) *Status = Grund;
  return Grund == 0 ? 1 : 0;
}
