// Flow monitoring (class 13) and pressure monitoring (class 14) of the solar
// optional functions in the framework. Both keep their settings in the slot
// record and their state in the slot's memory, whose head the loading release
// and the function control read.
#include "control/common/actuator_records.h"
#include "control/solar_opt/solar_opt_binding.h"
#include "control/solar_opt/solar_opt_monitoring_logic.h"
#include "framework/zcc_io.h"
#include "values/value_access.h"

namespace {

// Passed to the sensor binding as the function number, so that each class binds under a number of
// its own; the masks below go with them, 15 with 0x04 and 16 with 0x08.
constexpr uint8_t FunktionFluss = 15, FunktionDruck = 16;
constexpr uint16_t Fluss = 0x04, Druck = 0x08;

bool SlotGueltig(const ZccBlockReferenz* R) { return SolarWf_Slot(R) >= 1 && SolarWf_Slot(R) <= SOLAR_WF_SLOTS; }
int32_t Lies(int32_t N, SolarWfSlot M) { return SolarWf_Lies(N, M); }

// The function control's reset of a message reaches the objects up to the
// one it reported (by function id), in the pass in which it is set.
bool KontrollRuecksetzen(ValueId Ruecksetzen, ValueId Hoechste, const ZccBlockReferenz* R) {
  // The flag and the limit are only read here, not cleared, so one reset can serve several
  // objects. With the limit at the id of instance 3 of a class, objects of that class whose id is
  // not above it take the reset and those with a higher id do not.
  if (Value_GetNumber(Ruecksetzen) == 0) return false;
  const auto Id = App_BildeFunktionsId(static_cast<uint8_t>(R->Klasse), static_cast<uint8_t>(R->Instanz));
  return Id <= static_cast<uint16_t>(Value_GetNumber(Hoechste));
}

// A one-shot reset of the slot, cleared as it is taken.
bool NimmRuecksetzen(int32_t N, SolarWfSlot M) {
  // Reading and clearing belong together: a second call in the same pass returns false, so a
  // caller must keep the result.
  if (Lies(N, M) == 0) return false;
  Value_SetMemberRaw(N, M, 0);
  return true;
}

// Takes a bare int32_t, which is what both process functions hand over as their result; the size
// argument is ignored. A null source or a slot outside 1..16 writes nothing and returns 0.
int32_t SchreibeStatus(ZccUmgebung*, const ZccBlockReferenz* R, const void* Quelle, uint32_t) {
  const auto* Status = static_cast<const int32_t*>(Quelle);
  if (Status == nullptr || !SlotGueltig(R)) return 0;
  SolarWf_SchreibeStatus(R, *Status);
  return 1;
}

// Binds the sensor chosen in the slot's Nr value and stores what the binding returns in the slot's
// Funktion value. The fill functions read that value back as the sensor to read, so the binding
// must have run before a reading can follow a changed choice.
template <SolarWfSlot Nr, SolarWfSlot Funktion, uint8_t FunktionsNr, uint16_t Faehigkeit>
void DefiniereSensor(ZccUmgebung* U, const ZccBlockReferenz* R) {
  if (!SlotGueltig(R)) return;
  const int32_t N = SolarWf_Slot(R);
  Value_SetMemberRaw(N, Funktion,
                     Aktoren_VerbindeSensorMitMaske(U, 1, BlockBinding_Variable<int8_t>(Value_IdOf(N, Nr)), Faehigkeit,
                                                    FunktionsNr, static_cast<uint8_t>(R->Schluessel)));
}

// ---- Class 13: flow monitoring.

int32_t FlussDarfErzeugen(ZccUmgebung*, const ZccBlockReferenz*) { return 1; }
void FlussErzeuge(ZccUmgebung*, const ZccBlockReferenz* R) {
  if (SlotGueltig(R)) SolarWf_ErzeugeSlot(R);
}

// What the fill can read from the slot, plus the sensor and relay that FlussVerarbeite still has
// to turn into live inputs; only P goes on to the step.
struct FlussParameter {
  VolumenstromParameters P;
  uint16_t Sensor;
  int32_t Relais;
};
// Unlike DruckFuelle this fill changes the store: it consumes the slot's own reset. Calling it an
// extra time without running the step would lose that reset.
int32_t FlussFuelle(ZccUmgebung* U, const ZccBlockReferenz* R, void* Ziel) {
  if (Ziel == nullptr || !SlotGueltig(R)) return 0;
  const int32_t N = SolarWf_Slot(R);
  auto& Z = *static_cast<FlussParameter*>(Ziel);
  Z.P.Enabled = SolarWf_Aktiviert(U, Value_IdOf(N, SolarWfSlot::Aktiviert_SensorSchalter_Nr));
  Z.Relais = Lies(N, SolarWfSlot::Bezugsrelais1_Nr);
  const auto Maske = static_cast<uint8_t>(Lies(N, SolarWfSlot::Volumenstromueberwachung_SpeicherMaske));
  // Without a reference relay the mask is 0, so no store counts as loaded and no new lock can
  // arise. With a relay, a setting of 0 becomes 0xFF, while 0x03 stays 0x03 and watches stores 1
  // and 2.
  Z.P.SpeicherMaske = Z.Relais != 0 ? (Maske != 0 ? Maske : 0xFF) : 0;
  // Masks only what is published: a lock of 0x02 held in the object's memory is published as 0
  // once the relay is removed, but it is not deleted by that.
  Z.P.SperrFilter = Z.Relais != 0 ? 0xFF : 0;
  Z.P.Ueberwachungszeit = Lies(N, SolarWfSlot::Volumenstromueberwachung_Ueberwachungszeit);
  // The slot's reset is taken here (the one write of this fill).
  const bool Eigen = NimmRuecksetzen(N, SolarWfSlot::Volumenstromueberwachung_Status_Ruecksetzen);
  // Either source is enough. The slot's own reset has already been taken above, so it is used up
  // even when the function control asks for a reset in the same pass.
  Z.P.Ruecksetzen = Eigen || KontrollRuecksetzen(Id_Solar_Funktionskontrolle_Volumenstromueberwachung_Basis_Ruecksetzen,
                                                 Id_Solar_Funktionskontrolle_Volumenstromueberwachung_NumerischHoechsteWf, R);
  Z.Sensor = static_cast<uint16_t>(Lies(N, SolarWfSlot::Volumenstromueberwachung_Sensor1_Funktion));
  return 1;
}
// Fetches memory and parameters, adds the live inputs, runs Volumenstrom_Step and publishes the
// outcome. The memory is tested before the parameters are fetched, so without memory the pass ends
// with no step, no status and no reset taken.
Zvm_Error FlussVerarbeite(ZccUmgebung* U, const ZccBlockReferenz* R) {
  FlussParameter P{};
  auto* D = static_cast<VolumenstromDaten*>(Zcc_GetBlockObjektDaten(U, R));
  if (D == nullptr || !Zcc_GetBlockObjektParameter(U, R, &P)) return ZVM_OK;
  VolumenstromInputs E{};
  // Relay number 0 means none is chosen; it is not looked up and counts as not running.
  E.RelaisAktiv = P.Relais != 0 && Zcc_IstRelaisAktiv(U, P.Relais) != 0;
  E.Fluss = BlockBinding_ReadSensor(U, P.Sensor);
  E.Geladen = SolarWf_Geladen(U);
  // The step leaves the sensor number alone, so it is refreshed here on each pass for the readers
  // of the head, even while the function is disabled.
  D->Kopf.SensorNr = static_cast<int8_t>(Lies(SolarWf_Slot(R), SolarWfSlot::Volumenstromueberwachung_Sensor1_Nr));
  const int32_t Status = Volumenstrom_Step(P.P, E, *D);
  // Publishes the filtered mask from the head, not the raw Gesperrt, so the slot's value agrees
  // with what the readers of the head see.
  Value_SetMemberRaw(SolarWf_Slot(R), SolarWfSlot::Volumenstromueberwachung_Status_Gesperrt, D->Kopf.Maske);
  Zcc_SetBlockObjektErgebnisse(U, R, &Status, 0);
  return ZVM_OK;
}

// The entries are matched by position, so their order must follow the members of
// BenutzerFunktionen. The fill and the process function must agree on FlussParameter, because it
// passes between them as a void pointer.
constexpr BenutzerFunktionen FlussFunktionen = {
    FlussDarfErzeugen,
    FlussErzeuge,
    SolarWf_LoescheSlot,
    DefiniereSensor<SolarWfSlot::Volumenstromueberwachung_Sensor1_Nr,
                    SolarWfSlot::Volumenstromueberwachung_Sensor1_Funktion, FunktionFluss, Fluss>,
    SolarWf_ObjektDaten,
    FlussFuelle,
    SchreibeStatus};
constexpr ZccBlockKlassenBeschreibung FlussKlasse = {SolarWf_TypId<0x9791181Cu>, SolarWf_Prioritaet<-17>, nullptr,
                                                     FlussVerarbeite,            nullptr,                  nullptr};

// ---- Class 14: pressure monitoring.

int32_t DruckDarfErzeugen(ZccUmgebung* U, const ZccBlockReferenz*) { return SolarWf_FreiesRelais(U) ? 1 : 0; }
void DruckErzeuge(ZccUmgebung*, const ZccBlockReferenz* R) {
  if (SlotGueltig(R)) SolarWf_ErzeugeSlot(R);
}

struct DruckParameter {
  DruckParameters P;
  uint16_t Sensor;
};
// Fills the limits and resets for Druck_Step. The resets come from the function control alone, one
// pair of values for each kind of pressure, so over-pressure can be reset without touching
// under-pressure.
int32_t DruckFuelle(ZccUmgebung* U, const ZccBlockReferenz* R, void* Ziel) {
  if (Ziel == nullptr || !SlotGueltig(R)) return 0;
  const int32_t N = SolarWf_Slot(R);
  auto& Z = *static_cast<DruckParameter*>(Ziel);
  // The thresholds in the unit the pressure reading comes in.
  const bool Psi = BlockBinding_IsFahrenheit(U);
  using S = SolarWfSlot;
  Z.P.Enabled = SolarWf_Aktiviert(U, Value_IdOf(N, S::Aktiviert_SensorSchalter_Nr));
  // The braces fill DruckGrenze by position: enabled, shut-down, switch-on pressure, switch-off
  // pressure. Bar and psi thresholds are separate stored values and nothing is converted, so both
  // thresholds must be picked with the same Psi flag.
  Z.P.Ueber = {Lies(N, S::Druckueberwachung_Ueberdruck_Aktiviert) != 0,
               Lies(N, S::Druckueberwachung_Ueberdruck_OAbschaltung) != 0,
               Lies(N, Psi ? S::Druckueberwachung_Ueberdruck_pEin_Psi : S::Druckueberwachung_Ueberdruck_pEin_Bar),
               Lies(N, Psi ? S::Druckueberwachung_Ueberdruck_pAus_Psi : S::Druckueberwachung_Ueberdruck_pAus_Bar)};
  Z.P.Minder = {Lies(N, S::Druckueberwachung_Minderdruck_Aktiviert) != 0,
                Lies(N, S::Druckueberwachung_Minderdruck_OAbschaltung) != 0,
                Lies(N, Psi ? S::Druckueberwachung_Minderdruck_pEin_Psi : S::Druckueberwachung_Minderdruck_pEin_Bar),
                Lies(N, Psi ? S::Druckueberwachung_Minderdruck_pAus_Psi : S::Druckueberwachung_Minderdruck_pAus_Bar)};
  Z.P.RuecksetzenUeber = KontrollRuecksetzen(Id_Solar_Funktionskontrolle_Ueberdruck_Basis_Ruecksetzen,
                                             Id_Solar_Funktionskontrolle_Ueberdruck_NumerischHoechsteWf, R);
  Z.P.RuecksetzenMinder = KontrollRuecksetzen(Id_Solar_Funktionskontrolle_Minderdruck_Basis_Ruecksetzen,
                                              Id_Solar_Funktionskontrolle_Minderdruck_NumerischHoechsteWf, R);
  Z.Sensor = static_cast<uint16_t>(Lies(N, S::Druckueberwachung_Sensor1_Funktion));
  return 1;
}
Zvm_Error DruckVerarbeite(ZccUmgebung* U, const ZccBlockReferenz* R) {
  DruckParameter P{};
  auto* D = static_cast<DruckDaten*>(Zcc_GetBlockObjektDaten(U, R));
  if (D == nullptr || !Zcc_GetBlockObjektParameter(U, R, &P)) return ZVM_OK;
  // Must come before the step: when disabled, Druck_Step rebuilds the whole record and carries
  // over only this number.
  D->Kopf.SensorNr = static_cast<int8_t>(Lies(SolarWf_Slot(R), SolarWfSlot::Druckueberwachung_Sensor1_Nr));
  const int32_t Status = Druck_Step(P.P, BlockBinding_ReadSensor(U, P.Sensor), *D);
  Zcc_SetBlockObjektErgebnisse(U, R, &Status, 0);
  return ZVM_OK;
}

constexpr BenutzerFunktionen DruckFunktionen = {
    DruckDarfErzeugen,
    DruckErzeuge,
    SolarWf_LoescheSlot,
    DefiniereSensor<SolarWfSlot::Druckueberwachung_Sensor1_Nr, SolarWfSlot::Druckueberwachung_Sensor1_Funktion,
                    FunktionDruck, Druck>,
    SolarWf_ObjektDaten,
    DruckFuelle,
    SchreibeStatus};
constexpr ZccBlockKlassenBeschreibung DruckKlasse = {SolarWf_TypId<0x0872E8BAu>, SolarWf_Prioritaet<-16>, nullptr,
                                                     DruckVerarbeite,            nullptr,                  nullptr};

}  // namespace

// The type id must be the same number as in the class description above; change both together. The
// same holds for the pressure class below.
const SolarWfKlasse SolarWf_KlasseVolumenstrom = {0x9791181Cu, SOLAR_WF_SLOTS, &FlussKlasse, &FlussFunktionen};
const SolarWfKlasse SolarWf_KlasseDruck = {0x0872E8BAu, SOLAR_WF_SLOTS, &DruckKlasse, &DruckFunktionen};
