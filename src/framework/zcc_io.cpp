// The IO slot registry and the framework's pure helpers.
#include "framework/zcc_io.h"

#include <cmath>
#include <cstring>
#include <iterator>
#include <limits>
#include <type_traits>

#include "framework/zcc_aktoren.h"
#include "framework/zcc_internal.h"
#include "util/bytes.h"

using namespace zcc_intern;

namespace {

// Needs a variable named Umgebung in the calling scope; every report from here carries PfadAktoren
// as its source path.
#define MELDE(Funktion, Code, Wert) ZCC_MELDE(Umgebung, Funktion, PfadAktoren, Code, Wert)

// Slot numbers start at 1 and the arrays at 0, so slot 3 lies in R.Slot[2] and 0 can stand for "no
// slot". The array bound comes from the register itself, which lets one template serve sensors,
// relays and outputs. The bound is cast to signed so that a negative number fails the first test
// instead of turning into a huge unsigned one.
template <typename Register>
bool SlotGueltig(const Register& R, int32_t Slot) {
  return Slot >= 1 && Slot <= static_cast<int32_t>(std::size(R.Slot));
}

// A slot that the configuration code names itself: a bad one is a fault of
// the code, not of the settings.
template <typename Register>
auto& PflichtSlot(Register& R, int32_t Slot) {
  // Must stand before the indexing, since slot 0 would address the element before the array.
  ZVM_FATAL_UNLESS(SlotGueltig(R, Slot));
  return R.Slot[Slot - 1];
}

// Claims a slot for a device and hands it back, so that the caller can fill in the fields
// particular to its register.
template <typename Register>
auto& NeuerSlot(Register& R, int32_t Slot, uint8_t Geraet) {
  auto& Eintrag = PflichtSlot(R, Slot);
  ZVM_FATAL_UNLESS(Geraet >= ZCC_GERAET_REGLER && Geraet <= ZCC_GERAET_ZUSATZSENSOR);
  // Geraet doubles as the mark of a defined slot, with 0 meaning undefined. As a second definition
  // is fatal, Anzahl counts each slot once.
  ZVM_FATAL_UNLESS(Eintrag.Geraet == 0);
  Eintrag.Geraet = Geraet;
  ++R.Anzahl;
  return Eintrag;
}

// Appends a link, or refuses it with a report (0). Links record the block
// object whose IO is being defined.
template <typename Register>
auto NeueVerbindung(ZccUmgebung* Umgebung, Register& R, const char* Funktion, int32_t Slot, uint8_t FunktionsNr,
                     uint8_t Index) -> decltype(&R.Verbindung[0]) {
  // A zero function number is fatal and is tested before the slot, while a bad slot or a full
  // table is only reported.
  ZVM_FATAL_UNLESS(FunktionsNr != 0);
  if (!SlotGueltig(R, Slot)) {
    MELDE(Funktion, ZVM_ERROR_RANGE, Slot);
    return nullptr;
  }
  // A negative count is refused too, because it would index in front of the array.
  if (R.AnzahlVerbindungen < 0 || R.AnzahlVerbindungen >= static_cast<int32_t>(std::size(R.Verbindung))) {
    MELDE(Funktion, ZVM_ERROR_OVERFLOW, Slot);
    return nullptr;
  }
  // Links are appended, so the array keeps the order in which they were made and a search meets
  // the oldest first. Clearing the entry leaves a sensor link's Faehigkeit at 0 until
  // Zcc_VerbindeSensor sets it.
  auto* V = &R.Verbindung[R.AnzahlVerbindungen++];
  std::memset(V, 0, sizeof *V);
  V->Slot = static_cast<uint8_t>(Slot);
  V->VerbindungsId = Zcc_BildeAktorFunktionsId(FunktionsNr, Index);
  // AktuellesObjekt holds the object index plus 1 during a DefiniereIO call: 5 is stored as index
  // 4. Outside such a call it is 0, which gives -1, a link without an object. The highest index,
  // 89, fits the int8_t.
  V->BlockObjekt = static_cast<int8_t>(Umgebung->Bloecke.AktuellesObjekt - 1);
  return V;
}

// The link count limited to the array, so the search loops stay inside it whatever the stored
// count is: negative counts as 0, too large as the array size.
template <typename Register>
int32_t Verbindungen(const Register& R) {
  const int32_t Anzahl = R.AnzahlVerbindungen;
  const int32_t Grenze = static_cast<int32_t>(std::size(R.Verbindung));
  return Anzahl < 0 ? 0 : Anzahl > Grenze ? Grenze : Anzahl;
}

// Returns 0 for an unknown id, which works as "not found" because slots start at 1. If several
// links carry the same id, the one made first wins.
template <typename Register>
uint8_t SlotVon(const Register& R, uint16_t VerbindungsId) {
  for (int32_t I = 0; I < Verbindungen(R); ++I) {
    if (R.Verbindung[I].VerbindungsId == VerbindungsId) return R.Verbindung[I].Slot;
  }
  return 0;
}

// The I-th link of a slot that passes the filter.
template <typename Register, typename Filter>
auto IteVerbindung(const Register& R, int32_t Slot, int32_t I, Filter Passt) -> decltype(&R.Verbindung[0]) {
  if (I < 0) return nullptr;
  for (int32_t N = 0; N < Verbindungen(R); ++N) {
    const auto& V = R.Verbindung[N];
    if (V.Slot != Slot || !Passt(V)) continue;
    if (I-- == 0) return &V;
  }
  return nullptr;
}

// Common end of the link getters. Both outputs are optional and are written even without a link,
// as id 0 and an all-zero reference, so the caller never reads leftovers from an earlier call.
template <typename Verbindung>
int32_t GibVerbindung(const ZccUmgebung* Umgebung, const Verbindung* V, uint16_t* VerbindungsId,
                      ZccBlockReferenz* Referenz) {
  if (VerbindungsId != nullptr) *VerbindungsId = V != nullptr ? V->VerbindungsId : 0;
  if (Referenz != nullptr) {
    std::memset(Referenz, 0, sizeof *Referenz);
    // The reference stays zero for a link made outside an object's IO definition (-1) and for one
    // whose object entry is free by now. The group must be tested first, because ObjektReferenz
    // uses it minus 1 as an index.
    if (V != nullptr && V->BlockObjekt >= 0 && V->BlockObjekt < ZCC_MAX_BLOCKOBJEKTE &&
        GruppeGueltig(Umgebung->Bloecke.Objekt[V->BlockObjekt].Gruppe)) {
      ObjektReferenz(Umgebung, V->BlockObjekt, Referenz);
    }
  }
  return V != nullptr ? 1 : 0;
}

// A slot is linked if it has a link number 0 under a filter that lets everything pass.
template <typename Register>
bool HatVerbindung(const Register& R, int32_t Slot) {
  return IteVerbindung(R, Slot, 0, [](const auto&) { return true; }) != nullptr;
}

// Relays and outputs alike: defined, on the device, and free when asked.
// Verbunden() tells whether the slot has a link; asked only when it matters.
template <typename SlotEintrag, typename Frage>
bool SlotVerfuegbar(const SlotEintrag& S, uint8_t Geraet, int32_t NurFrei, Frage Verbunden) {
  // Geraet 0 asks for a slot on whichever device.
  if (S.Geraet == 0 || (Geraet != 0 && S.Geraet != Geraet)) return false;
  // The order saves the link search: it runs only if a free slot is wanted and the slot may not be
  // shared. A slot with Mehrfach set counts as free however many links it has.
  return NurFrei == 0 || S.Mehrfach != 0 || !Verbunden();
}

template <typename Register>
bool Verfuegbar(const Register& R, int32_t Slot, uint8_t Geraet, int32_t NurFrei) {
  if (!SlotGueltig(R, Slot)) return false;
  // The lambda puts off the walk over the links until SlotVerfuegbar really needs the answer.
  return SlotVerfuegbar(R.Slot[Slot - 1], Geraet, NurFrei, [&] { return HatVerbindung(R, Slot); });
}

template <typename Register>
int32_t ZaehleVerfuegbare(const Register& R, uint8_t Geraet, int32_t NurFrei) {
  // Verfuegbar for every slot, the links looked at once for all slots (a
  // search per slot cost slots x links; free relays are counted often).
  constexpr auto Slots = static_cast<int32_t>(std::extent_v<decltype(Register::Slot)>);
  // One element more than there are slots, so that the slot number itself is the index and element
  // 0 stays unused.
  bool Verbunden[Slots + 1] = {};
  for (int32_t N = 0; N < Verbindungen(R); ++N) {
    const int32_t Slot = R.Verbindung[N].Slot;
    if (Slot >= 1 && Slot <= Slots) Verbunden[Slot] = true;
  }
  int32_t Anzahl = 0;
  for (int32_t Slot = 1; Slot <= Slots; ++Slot) {
    // Uses the same rule as the single query, so the count agrees with asking Verfuegbar slot by
    // slot; true adds 1.
    Anzahl += SlotVerfuegbar(R.Slot[Slot - 1], Geraet, NurFrei, [&] { return Verbunden[Slot]; });
  }
  return Anzahl;
}

// Lets callers pass null when they don't want the status.
void Setze(uint8_t* Status, uint8_t Wert) {
  if (Status != nullptr) *Status = Wert;
}

// All requested bits must be present. With mask 0x06 a request for 0x02 passes and one for 0x03
// fails; an empty request fails for every sensor.
bool SensorKann(const ZccSensorSlot& S, uint16_t Faehigkeit) {
  return Faehigkeit != 0 && (S.Maske & Faehigkeit) == Faehigkeit;
}

// Modes 2..5 of a relay (2..4 of an output, MitEin false) are manual; any
// other value is automatic.
bool IstHandbetrieb(uint8_t Betriebsart, bool MitEin) {
  // Relies on the mode constants being consecutive. For an output, mode 5 lies beyond the range
  // and so counts as automatic.
  return Betriebsart >= ZCC_BETRIEBSART_AUS && Betriebsart <= (MitEin ? ZCC_BETRIEBSART_EIN : ZCC_BETRIEBSART_MAXIMUM);
}

// Value and status of a relay or output in a manual mode; false in automatic.
bool HandWert(uint8_t Betriebsart, int32_t Minimum, bool MitEin, int32_t* Wert, uint8_t* Status) {
  // In automatic, Wert and Status are left untouched, which WertUndStatus relies on for its
  // defaults. In a manual mode the status is the mode number itself.
  if (!IstHandbetrieb(Betriebsart, MitEin)) return false;
  *Wert = Betriebsart == ZCC_BETRIEBSART_AUS ? 0 : Betriebsart == ZCC_BETRIEBSART_MINIMUM ? Minimum : 100;
  *Status = Betriebsart;
  return true;
}

// Zero and negative values pass unchanged, so a request to switch off is not raised. With a
// minimum of 30, 10 becomes 30, while 0 stays 0 and 45 stays 45.
int32_t AufMinimum(int32_t Wert, int32_t Minimum) { return Wert > 0 && Wert < Minimum ? Minimum : Wert; }

using SetzenRueckruf = uint8_t (*)(ZccUmgebung*, uint8_t, int32_t, uint16_t, int32_t, uint16_t);
using StatusRueckruf = int32_t (*)(ZccUmgebung*, uint8_t, uint8_t*);

// Relays and outputs alike: a manual mode answers itself, automatic asks the
// application.
template <typename Register>
int32_t WertUndStatus(ZccUmgebung* Umgebung, const Register& R, int32_t Slot, bool MitEin, StatusRueckruf Rueckruf,
                      uint8_t* Status) {
  // This default remains for a bad slot number, and also for a defined slot in automatic when
  // there is no callback; the value is then 0.
  uint8_t Ergebnis = ZCC_STATUS_KEIN_SLOT;
  int32_t Wert = 0;
  if (SlotGueltig(R, Slot)) {
    const auto& S = R.Slot[Slot - 1];
    if (S.Geraet == 0) {
      Ergebnis = ZCC_STATUS_NICHT_DEFINIERT;
    } else if (!HandWert(S.Betriebsart, S.Minimum, MitEin, &Wert, &Ergebnis) && Rueckruf != nullptr) {
      Wert = Rueckruf(Umgebung, static_cast<uint8_t>(Slot), &Ergebnis);
    }
  }
  Setze(Status, Ergebnis);
  return Wert;
}

// A request for a relay or output: refused in a manual mode, each non-zero
// value raised to the slot's minimum.
template <typename Register>
uint8_t SetzeWert(ZccUmgebung* Umgebung, const Register& R, int32_t Slot, bool MitEin, SetzenRueckruf Rueckruf,
                  int32_t Wert1, uint16_t Taktzeit1, int32_t Wert2, uint16_t Taktzeit2) {
  if (!SlotGueltig(R, Slot)) return ZCC_STATUS_KEIN_SLOT;
  const auto& S = R.Slot[Slot - 1];
  if (S.Geraet == 0) return ZCC_STATUS_NICHT_DEFINIERT;
  // Tested before the callback, so a manual slot answers with its mode as the status even if the
  // application has set no callback. The request is dropped, not kept for the return to automatic.
  if (IstHandbetrieb(S.Betriebsart, MitEin)) return S.Betriebsart;
  if (Rueckruf == nullptr) return ZCC_STATUS_KEIN_SLOT;
  // The two values are raised independently: with a minimum of 20, the pair 5 and 0 is passed on
  // as 20 and 0. The cycle times go through unchanged.
  return Rueckruf(Umgebung, static_cast<uint8_t>(Slot), AufMinimum(Wert1, S.Minimum), Taktzeit1,
                  AufMinimum(Wert2, S.Minimum), Taktzeit2);
}

// Limit within which the conversions fit an int16_t: 7999 becomes 14718 in Fahrenheit, whereas
// 32767 would overflow. Values outside it are returned by the converters as they are.
bool GrenzeTemperatur(int16_t Wert) { return Wert >= -7999 && Wert <= 7999; }

// Rounded and truncated quotient with hysteresis: the truncated one while the
// last result was below the rounded one.
int32_t MitHysterese(int64_t Gerundet, int64_t Abgeschnitten, int32_t* Vorher) {
  // Negative quotients count as 0 before the comparison, so the result and the remembered value
  // are not negative.
  if (Gerundet < 0) Gerundet = 0;
  if (Abgeschnitten < 0) Abgeschnitten = 0;
  // For a true quotient of 1.7 the rounded value is 2 and the truncated one 1. If the last result
  // was 1 it stays 1 until the quotient reaches 2.0; if it was 2 it stays 2 until the quotient
  // falls below 1.5. This keeps a value that wavers around a rounding limit from flickering.
  const int64_t Ergebnis = Gerundet == Abgeschnitten || *Vorher >= Gerundet ? Gerundet : Abgeschnitten;
  *Vorher = static_cast<int32_t>(Ergebnis > std::numeric_limits<int32_t>::max() ? std::numeric_limits<int32_t>::max()
                                                                                 : Ergebnis);
  // Vorher is input and output at once, so the caller must keep one variable per displayed value
  // between calls. Results above the int32_t range are held at its maximum.
  return *Vorher;
}

}  // namespace

// The mask is the sensor's set of capability bits, against which later links and readings are
// tested.
void Zcc_DefiniereSensor(ZccUmgebung* Umgebung, int32_t Sensor, uint8_t Geraet, uint16_t Maske) {
  NeuerSlot(Umgebung->Sensoren, Sensor, Geraet).Maske = Maske;
}

// The settings are reset here, so values for sharing, minimum and mode must be set after the
// definition or they are lost. Until then the relay is exclusive, has no minimum and runs in
// automatic.
void Zcc_DefiniereRelais(ZccUmgebung* Umgebung, int32_t Relais, uint8_t Geraet) {
  ZccRelaisSlot& S = NeuerSlot(Umgebung->Relais, Relais, Geraet);
  S.Mehrfach = 0;
  S.Minimum = 0;
  S.Betriebsart = ZCC_BETRIEBSART_AUTOMATIK;
}

void Zcc_DefiniereAusgang(ZccUmgebung* Umgebung, int32_t Ausgang, uint8_t Geraet, uint8_t Typ) {
  // Narrower than the range NeuerSlot accepts: outputs exist on the controller only.
  ZVM_FATAL_UNLESS(Geraet == ZCC_GERAET_REGLER);
  ZccAusgangSlot& S = NeuerSlot(Umgebung->Ausgaenge, Ausgang, Geraet);
  S.Typ = Typ;
  S.Mehrfach = 0;
  S.Minimum = 0;
  S.Betriebsart = ZCC_BETRIEBSART_AUTOMATIK;
}

// This query accepts bad numbers and answers 0, the same as for an undefined slot, so it can be
// used to probe a number taken from settings.
uint8_t Zcc_GetSensorGeraetNr(const ZccUmgebung* Umgebung, int32_t Sensor) {
  return SlotGueltig(Umgebung->Sensoren, Sensor) ? Umgebung->Sensoren.Slot[Sensor - 1].Geraet : 0;
}
uint16_t Zcc_GetSensorTypMaske(const ZccUmgebung* Umgebung, int32_t Sensor) {
  return SlotGueltig(Umgebung->Sensoren, Sensor) ? Umgebung->Sensoren.Slot[Sensor - 1].Maske : 0;
}
uint8_t Zcc_GetRelaisGeraetNr(const ZccUmgebung* Umgebung, int32_t Relais) {
  return SlotGueltig(Umgebung->Relais, Relais) ? Umgebung->Relais.Slot[Relais - 1].Geraet : 0;
}
uint8_t Zcc_GetRelaisMehrfachBelegbar(const ZccUmgebung* Umgebung, int32_t Relais) {
  return SlotGueltig(Umgebung->Relais, Relais) ? Umgebung->Relais.Slot[Relais - 1].Mehrfach : 0;
}
// Non-zero keeps the relay available to a search for free ones even after it has been linked.
void Zcc_SetRelaisMehrfachBelegbar(ZccUmgebung* Umgebung, int32_t Relais, uint8_t Mehrfach) {
  PflichtSlot(Umgebung->Relais, Relais).Mehrfach = Mehrfach;
}
uint8_t Zcc_GetRelaisMinimalWert(const ZccUmgebung* Umgebung, int32_t Relais) {
  return PflichtSlot(Umgebung->Relais, Relais).Minimum;
}
// The minimum acts on later requests and is also the value reported in manual mode MINIMUM. A
// request already passed to the application is not changed.
void Zcc_SetRelaisMinimalWert(ZccUmgebung* Umgebung, int32_t Relais, uint8_t Minimum) {
  PflichtSlot(Umgebung->Relais, Relais).Minimum = Minimum;
}
uint8_t Zcc_GetRelaisBetriebsart(const ZccUmgebung* Umgebung, int32_t Relais) {
  return PflichtSlot(Umgebung->Relais, Relais).Betriebsart;
}
// Only stores the mode; the application is not called. It takes effect at the next request or
// query, and a value outside the manual modes works as automatic.
void Zcc_SetRelaisBetriebsart(ZccUmgebung* Umgebung, int32_t Relais, uint8_t Betriebsart) {
  PflichtSlot(Umgebung->Relais, Relais).Betriebsart = Betriebsart;
}
uint8_t Zcc_GetAusgangGeraetNr(const ZccUmgebung* Umgebung, int32_t Ausgang) {
  return SlotGueltig(Umgebung->Ausgaenge, Ausgang) ? Umgebung->Ausgaenge.Slot[Ausgang - 1].Geraet : 0;
}
// A bad output number is fatal here, whereas the relay counterpart answers 0.
uint8_t Zcc_GetAusgangMehrfachBelegbar(const ZccUmgebung* Umgebung, int32_t Ausgang) {
  return PflichtSlot(Umgebung->Ausgaenge, Ausgang).Mehrfach;
}
void Zcc_SetAusgangMehrfachBelegbar(ZccUmgebung* Umgebung, int32_t Ausgang, uint8_t Mehrfach) {
  PflichtSlot(Umgebung->Ausgaenge, Ausgang).Mehrfach = Mehrfach;
}
uint16_t Zcc_GetAusgangMinimalWert(const ZccUmgebung* Umgebung, int32_t Ausgang) {
  return PflichtSlot(Umgebung->Ausgaenge, Ausgang).Minimum;
}
void Zcc_SetAusgangMinimalWert(ZccUmgebung* Umgebung, int32_t Ausgang, uint16_t Minimum) {
  PflichtSlot(Umgebung->Ausgaenge, Ausgang).Minimum = Minimum;
}
uint8_t Zcc_GetAusgangBetriebsart(const ZccUmgebung* Umgebung, int32_t Ausgang) {
  return PflichtSlot(Umgebung->Ausgaenge, Ausgang).Betriebsart;
}
void Zcc_SetAusgangBetriebsart(ZccUmgebung* Umgebung, int32_t Ausgang, uint8_t Betriebsart) {
  PflichtSlot(Umgebung->Ausgaenge, Ausgang).Betriebsart = Betriebsart;
}
// Counts the defined slots and is not the highest slot number: with only slots 1 and 4 defined it
// is 2. Loops over slots must therefore run over the whole array.
uint8_t Zcc_GetAnzahlSensoren(const ZccUmgebung* Umgebung) { return Umgebung->Sensoren.Anzahl; }
uint8_t Zcc_GetAnzahlRelais(const ZccUmgebung* Umgebung) { return Umgebung->Relais.Anzahl; }
uint8_t Zcc_GetAnzahlAusgaenge(const ZccUmgebung* Umgebung) { return Umgebung->Ausgaenge.Anzahl; }

uint16_t Zcc_VerbindeSensor(ZccUmgebung* Umgebung, int32_t Sensor, uint16_t Faehigkeit, uint8_t FunktionsNr,
                            uint8_t Index) {
  // Only a valid slot number is tested for the capability. A bad one falls through to
  // NeueVerbindung, which reports it as out of range.
  if (SlotGueltig(Umgebung->Sensoren, Sensor) && !SensorKann(Umgebung->Sensoren.Slot[Sensor - 1], Faehigkeit)) {
    // Repeated here because this path leaves before NeueVerbindung, so a zero function number is
    // fatal on both.
    ZVM_FATAL_UNLESS(FunktionsNr != 0);
    MELDE(__func__, ZVM_ERROR_ARGUMENT, Sensor);
    return 0;
  }
  ZccSensorVerbindung* V = NeueVerbindung(Umgebung, Umgebung->Sensoren, __func__, Sensor, FunktionsNr, Index);
  if (V == nullptr) return 0;
  // Stored with the link, so that a later reading by id asks the sensor for the same capability.
  V->Faehigkeit = Faehigkeit;
  return V->VerbindungsId;
}

// Checks the slot number and the room in the table, but not whether the relay is defined or
// already linked. A caller that needs a free one asks Zcc_IstRelaisVerfuegbar first.
uint16_t Zcc_VerbindeRelais(ZccUmgebung* Umgebung, int32_t Relais, uint8_t FunktionsNr, uint8_t Index) {
  const ZccRelaisVerbindung* V = NeueVerbindung(Umgebung, Umgebung->Relais, __func__, Relais, FunktionsNr, Index);
  return V != nullptr ? V->VerbindungsId : 0;
}

uint16_t Zcc_VerbindeAusgang(ZccUmgebung* Umgebung, int32_t Ausgang, uint8_t FunktionsNr, uint8_t Index) {
  const ZccAusgangVerbindung* V = NeueVerbindung(Umgebung, Umgebung->Ausgaenge, __func__, Ausgang, FunktionsNr, Index);
  return V != nullptr ? V->VerbindungsId : 0;
}

int32_t Zcc_FindeSensorVerbindung(const ZccUmgebung* Umgebung, uint16_t VerbindungsId, uint8_t* Sensor,
                                  uint16_t* Faehigkeit) {
  const ZccSensorRegister& R = Umgebung->Sensoren;
  for (int32_t I = 0; I < Verbindungen(R); ++I) {
    if (R.Verbindung[I].VerbindungsId != VerbindungsId) continue;
    if (Sensor != nullptr) *Sensor = R.Verbindung[I].Slot;
    if (Faehigkeit != nullptr) *Faehigkeit = R.Verbindung[I].Faehigkeit;
    return 1;
  }
  // The zeros let Zcc_LeseSensorByVerbindung ignore the return value, as sensor 0 then fails the
  // slot check there.
  if (Sensor != nullptr) *Sensor = 0;
  if (Faehigkeit != nullptr) *Faehigkeit = 0;
  return 0;
}

uint8_t Zcc_GetRelaisByVerbindung(const ZccUmgebung* Umgebung, uint16_t VerbindungsId) {
  return SlotVon(Umgebung->Relais, VerbindungsId);
}

uint8_t Zcc_GetAusgangByVerbindung(const ZccUmgebung* Umgebung, uint16_t VerbindungsId) {
  return SlotVon(Umgebung->Ausgaenge, VerbindungsId);
}

int32_t Zcc_GetSensorVerbindung(const ZccUmgebung* Umgebung, int32_t Sensor, uint16_t* VerbindungsId,
                                uint16_t* Faehigkeit, int32_t I) {
  const ZccSensorVerbindung* V = IteVerbindung(Umgebung->Sensoren, Sensor, I, [](const auto&) { return true; });
  if (Faehigkeit != nullptr) *Faehigkeit = V != nullptr ? V->Faehigkeit : 0;
  return GibVerbindung(Umgebung, V, VerbindungsId, nullptr);
}

int32_t Zcc_GetRelaisVerbindung(const ZccUmgebung* Umgebung, int32_t Relais, uint16_t* VerbindungsId, int32_t I) {
  // Without a reference GibVerbindung skips the block object and delivers the id alone.
  return Zcc_GetRelaisVerbindungUndBlockObjekt(Umgebung, Relais, VerbindungsId, nullptr, I);
}

int32_t Zcc_GetAusgangVerbindung(const ZccUmgebung* Umgebung, int32_t Ausgang, uint16_t* VerbindungsId, int32_t I) {
  return Zcc_GetAusgangVerbindungUndBlockObjekt(Umgebung, Ausgang, VerbindungsId, nullptr, I);
}

int32_t Zcc_GetSensorVerbindungUndBlockObjekt(const ZccUmgebung* Umgebung, int32_t Sensor, uint16_t Faehigkeit,
                                              uint16_t* VerbindungsId, ZccBlockReferenz* Referenz, int32_t I) {
  const ZccSensorVerbindung* V = IteVerbindung(Umgebung->Sensoren, Sensor, I, [Faehigkeit](const auto& Eintrag) {
    return Faehigkeit == 0 || Eintrag.Faehigkeit == Faehigkeit;
  });
  return GibVerbindung(Umgebung, V, VerbindungsId, Referenz);
}

int32_t Zcc_GetRelaisVerbindungUndBlockObjekt(const ZccUmgebung* Umgebung, int32_t Relais, uint16_t* VerbindungsId,
                                              ZccBlockReferenz* Referenz, int32_t I) {
  const ZccRelaisVerbindung* V = IteVerbindung(Umgebung->Relais, Relais, I, [](const auto&) { return true; });
  return GibVerbindung(Umgebung, V, VerbindungsId, Referenz);
}

int32_t Zcc_GetAusgangVerbindungUndBlockObjekt(const ZccUmgebung* Umgebung, int32_t Ausgang,
                                               uint16_t* VerbindungsId, ZccBlockReferenz* Referenz, int32_t I) {
  const ZccAusgangVerbindung* V = IteVerbindung(Umgebung->Ausgaenge, Ausgang, I, [](const auto&) { return true; });
  return GibVerbindung(Umgebung, V, VerbindungsId, Referenz);
}

int32_t Zcc_IstSensorVerfuegbar(const ZccUmgebung* Umgebung, int32_t Sensor, uint8_t Geraet, uint16_t Maske,
                                int32_t NurFrei) {
  const ZccSensorRegister& R = Umgebung->Sensoren;
  if (!SlotGueltig(R, Sensor)) return 0;
  const ZccSensorSlot& S = R.Slot[Sensor - 1];
  if (S.Geraet == 0 || (Geraet != 0 && S.Geraet != Geraet)) return 0;
  // One common bit is enough here, unlike in SensorKann. A sensor with mask 0x06 is available for
  // 0x03, yet linking it with 0x03 is refused.
  if (Maske != 0 && (S.Maske & Maske) == 0) return 0;
  // Sensors have no sharing flag, so a single link makes one not free.
  return NurFrei == 0 || !HatVerbindung(R, Sensor) ? 1 : 0;
}

int32_t Zcc_IstRelaisVerfuegbar(const ZccUmgebung* Umgebung, int32_t Relais, uint8_t Geraet, int32_t NurFrei) {
  return Verfuegbar(Umgebung->Relais, Relais, Geraet, NurFrei) ? 1 : 0;
}

int32_t Zcc_IstAusgangVerfuegbar(const ZccUmgebung* Umgebung, int32_t Ausgang, uint8_t Geraet, int32_t NurFrei) {
  return Verfuegbar(Umgebung->Ausgaenge, Ausgang, Geraet, NurFrei) ? 1 : 0;
}

int32_t Zcc_ZaehleVerfuegbareSensoren(const ZccUmgebung* Umgebung, uint8_t Geraet, uint16_t Maske, int32_t NurFrei) {
  int32_t Anzahl = 0;
  for (int32_t Sensor = 1; Sensor <= ZCC_ANZAHL_SENSOREN; ++Sensor) {
    Anzahl += Zcc_IstSensorVerfuegbar(Umgebung, Sensor, Geraet, Maske, NurFrei);
  }
  return Anzahl;
}

int32_t Zcc_ZaehleVerfuegbareRelais(const ZccUmgebung* Umgebung, uint8_t Geraet, int32_t NurFrei) {
  return ZaehleVerfuegbare(Umgebung->Relais, Geraet, NurFrei);
}

int32_t Zcc_ZaehleVerfuegbareAusgaenge(const ZccUmgebung* Umgebung, uint8_t Geraet, int32_t NurFrei) {
  return ZaehleVerfuegbare(Umgebung->Ausgaenge, Geraet, NurFrei);
}

int32_t Zcc_LeseSensor(ZccUmgebung* Umgebung, int32_t Sensor, uint16_t Faehigkeit, uint8_t* Status) {
  const ZccUmgebungCallbacks* C = Umgebung->Callbacks;
  // A bad slot, a missing capability and an absent callback all end in the same error status and
  // "no value".
  if (SlotGueltig(Umgebung->Sensoren, Sensor) && SensorKann(Umgebung->Sensoren.Slot[Sensor - 1], Faehigkeit) &&
      C != nullptr && C->SensorLesen != nullptr) {
    // Preset, so a callback that reports a status without writing a value still yields "no value".
    int32_t Wert = ZCC_SENSOR_KEIN_WERT;
    Setze(Status, C->SensorLesen(Umgebung, static_cast<uint8_t>(Sensor), Faehigkeit, &Wert));
    return Wert;
  }
  Setze(Status, ZCC_SENSORSTATUS_FEHLER);
  return ZCC_SENSOR_KEIN_WERT;
}

int32_t Zcc_LeseSensorByVerbindung(ZccUmgebung* Umgebung, uint16_t VerbindungsId, uint8_t* Status) {
  uint8_t Sensor = 0;
  uint16_t Faehigkeit = 0;
  Zcc_FindeSensorVerbindung(Umgebung, VerbindungsId, &Sensor, &Faehigkeit);
  return Zcc_LeseSensor(Umgebung, Sensor, Faehigkeit, Status);
}

int32_t Zcc_GetRelaisWertUndStatus(ZccUmgebung* Umgebung, int32_t Relais, uint8_t* Status) {
  const ZccUmgebungCallbacks* C = Umgebung->Callbacks;
  // The callback table is optional: manual modes are answered without it, automatic then gives
  // value 0 and "no slot".
  return WertUndStatus(Umgebung, Umgebung->Relais, Relais, true, C != nullptr ? C->RelaisStatus : nullptr, Status);
}

uint8_t Zcc_GetRelaisStatus(ZccUmgebung* Umgebung, int32_t Relais) {
  // Needs no initial value, since WertUndStatus writes the status on every path.
  uint8_t Status;
  Zcc_GetRelaisWertUndStatus(Umgebung, Relais, &Status);
  return Status;
}

int32_t Zcc_IstRelaisAktiv(ZccUmgebung* Umgebung, int32_t Relais) {
  // Decided by the status and not by the value, so a relay in manual MINIMUM counts as active even
  // if its minimum is 0.
  switch (Zcc_GetRelaisStatus(Umgebung, Relais)) {
    case ZCC_STATUS_HAND_MINIMUM:
    case ZCC_STATUS_HAND_MAXIMUM:
    case ZCC_STATUS_HAND_EIN:
    case ZCC_STATUS_AUTOMATIK_EIN:
    case ZCC_STATUS_AUTOMATIK_AKTIV:
      return 1;
    default:
      return 0;
  }
}

int32_t Zcc_GetAusgangWertUndStatus(ZccUmgebung* Umgebung, int32_t Ausgang, uint8_t* Status) {
  const ZccUmgebungCallbacks* C = Umgebung->Callbacks;
  return WertUndStatus(Umgebung, Umgebung->Ausgaenge, Ausgang, false, C != nullptr ? C->AusgangStatus : nullptr,
                       Status);
}

uint8_t Zcc_GetAusgangStatus(ZccUmgebung* Umgebung, int32_t Ausgang) {
  uint8_t Status;
  Zcc_GetAusgangWertUndStatus(Umgebung, Ausgang, &Status);
  return Status;
}

int32_t Zcc_IstAusgangAktiv(ZccUmgebung* Umgebung, int32_t Ausgang) {
  const uint8_t Status = Zcc_GetAusgangStatus(Umgebung, Ausgang);
  // ZCC_STATUS_AUTOMATIK_AKTIV makes a relay active but not an output.
  return Status == ZCC_STATUS_HAND_MINIMUM || Status == ZCC_STATUS_HAND_MAXIMUM || Status == ZCC_STATUS_AUTOMATIK_EIN
             ? 1
             : 0;
}

uint8_t Zcc_SetRelaisWertUndTaktzeiten(ZccUmgebung* Umgebung, int32_t Relais, int32_t Wert1, uint16_t Taktzeit1,
                                       int32_t Wert2, uint16_t Taktzeit2) {
  const ZccUmgebungCallbacks* C = Umgebung->Callbacks;
  return SetzeWert(Umgebung, Umgebung->Relais, Relais, true, C != nullptr ? C->RelaisSetzen : nullptr, Wert1,
                   Taktzeit1, Wert2, Taktzeit2);
}

uint8_t Zcc_SetRelaisWert(ZccUmgebung* Umgebung, int32_t Relais, int32_t Wert) {
  // A plain value is sent as a first phase with cycle time 1 and a second phase of value 0 and
  // time 0, which the minimum does not raise.
  return Zcc_SetRelaisWertUndTaktzeiten(Umgebung, Relais, Wert, 1, 0, 0);
}

uint8_t Zcc_SetRelaisWertUndTaktzeitenByVerbindung(ZccUmgebung* Umgebung, uint16_t VerbindungsId, int32_t Wert1,
                                                   uint16_t Taktzeit1, int32_t Wert2, uint16_t Taktzeit2) {
  const uint8_t Relais = Zcc_GetRelaisByVerbindung(Umgebung, VerbindungsId);
  if (Relais == 0) return ZCC_STATUS_KEIN_SLOT;
  return Zcc_SetRelaisWertUndTaktzeiten(Umgebung, Relais, Wert1, Taktzeit1, Wert2, Taktzeit2);
}

uint8_t Zcc_SetRelaisWertByVerbindung(ZccUmgebung* Umgebung, uint16_t VerbindungsId, int32_t Wert) {
  return Zcc_SetRelaisWertUndTaktzeitenByVerbindung(Umgebung, VerbindungsId, Wert, 1, 0, 0);
}

uint8_t Zcc_KopiereRelaisAnforderung(ZccUmgebung* Umgebung, int32_t Relais, int32_t FolgeRelais) {
  if (!SlotGueltig(Umgebung->Relais, Relais) || !SlotGueltig(Umgebung->Relais, FolgeRelais)) {
    return ZCC_STATUS_KEIN_SLOT;
  }
  // Copying a relay onto itself only returns its present status and works without a callback.
  if (Relais == FolgeRelais) return Zcc_GetRelaisStatus(Umgebung, Relais);
  const ZccUmgebungCallbacks* C = Umgebung->Callbacks;
  if (C == nullptr || C->RelaisKopieren == nullptr) return ZCC_STATUS_KEIN_SLOT;
  // Mode, definition and minimum are not looked at here; the callback receives just the two slot
  // numbers.
  return C->RelaisKopieren(Umgebung, static_cast<uint8_t>(Relais), static_cast<uint8_t>(FolgeRelais));
}

uint8_t Zcc_KopiereRelaisAnforderungByVerbindung(ZccUmgebung* Umgebung, uint16_t VerbindungsId, int32_t FolgeRelais) {
  // An unknown id becomes relay 0, which the copy refuses as "no slot".
  return Zcc_KopiereRelaisAnforderung(Umgebung, Zcc_GetRelaisByVerbindung(Umgebung, VerbindungsId), FolgeRelais);
}

void Zcc_LoescheRelaisAnforderung(ZccUmgebung* Umgebung, int32_t Relais) {
  const ZccUmgebungCallbacks* C = Umgebung->Callbacks;
  // Does nothing for a bad number or without a callback, and the caller is not told.
  if (SlotGueltig(Umgebung->Relais, Relais) && C != nullptr && C->RelaisZuruecksetzen != nullptr) {
    C->RelaisZuruecksetzen(Umgebung, static_cast<uint8_t>(Relais));
  }
}

uint8_t Zcc_SetAusgangWertUndTaktzeiten(ZccUmgebung* Umgebung, int32_t Ausgang, int16_t Wert1, uint16_t Taktzeit1,
                                        int16_t Wert2, uint16_t Taktzeit2) {
  const ZccUmgebungCallbacks* C = Umgebung->Callbacks;
  // The int16_t values widen to int32_t so that outputs can share SetzeWert with relays.
  return SetzeWert(Umgebung, Umgebung->Ausgaenge, Ausgang, false, C != nullptr ? C->AusgangSetzen : nullptr, Wert1,
                   Taktzeit1, Wert2, Taktzeit2);
}

uint8_t Zcc_SetAusgangWert(ZccUmgebung* Umgebung, int32_t Ausgang, int16_t Wert) {
  return Zcc_SetAusgangWertUndTaktzeiten(Umgebung, Ausgang, Wert, 1, 0, 0);
}

uint8_t Zcc_SetAusgangWertUndTaktzeitenByVerbindung(ZccUmgebung* Umgebung, uint16_t VerbindungsId, int16_t Wert1,
                                                    uint16_t Taktzeit1, int16_t Wert2, uint16_t Taktzeit2) {
  const uint8_t Ausgang = Zcc_GetAusgangByVerbindung(Umgebung, VerbindungsId);
  if (Ausgang == 0) return ZCC_STATUS_KEIN_SLOT;
  return Zcc_SetAusgangWertUndTaktzeiten(Umgebung, Ausgang, Wert1, Taktzeit1, Wert2, Taktzeit2);
}

uint8_t Zcc_SetAusgangWertByVerbindung(ZccUmgebung* Umgebung, uint16_t VerbindungsId, int16_t Wert) {
  return Zcc_SetAusgangWertUndTaktzeitenByVerbindung(Umgebung, VerbindungsId, Wert, 1, 0, 0);
}

int16_t Zcc_CelsiusNachFahrenheit(int16_t Wert) {
  // Temperatures are in tenths of a degree, hence 320 for 32 degrees: 215 (21.5 C) gives 387 + 320
  // = 707 (70.7 F). The product is computed as int and narrowed only at the end.
  return GrenzeTemperatur(Wert) ? static_cast<int16_t>(Wert * 9 / 5 + 320) : Wert;
}

int16_t Zcc_FahrenheitNachCelsius(int16_t Wert) {
  // The offset is taken off before the division, scaled by 5, so precision is lost just once: 707
  // gives (3535 - 1600) / 9 = 215. The division truncates towards zero, so 315 gives -25 / 9 = -2.
  return GrenzeTemperatur(Wert) ? static_cast<int16_t>((Wert * 5 - 1600) / 9) : Wert;
}

int16_t Zcc_EinheitNachCelsius(const ZccUmgebung* Umgebung, int16_t Wert) {
  // Every unit setting other than Fahrenheit is treated as Celsius.
  return Umgebung->Einheit == ZCC_EINHEIT_FAHRENHEIT ? Zcc_FahrenheitNachCelsius(Wert) : Wert;
}

int16_t Zcc_CelsiusNachEinheit(const ZccUmgebung* Umgebung, int16_t Wert) {
  return Umgebung->Einheit == ZCC_EINHEIT_FAHRENHEIT ? Zcc_CelsiusNachFahrenheit(Wert) : Wert;
}

int32_t Zcc_BerechneProzent(int32_t A, int32_t B) {
  if (B == 0) return 0;
  // Computed in 64 bits because A * 100 leaves the int32_t range from about 21.5 million. The
  // quotient is truncated, so 2 of 3 gives 66, and then limited to 0..100.
  const int64_t Prozent = static_cast<int64_t>(A) * 100 / B;
  return Prozent < 0 ? 0 : Prozent > 100 ? 100 : static_cast<int32_t>(Prozent);
}

// The complement plus 1 is the two's complement negative, which shares only the lowest set bit
// with the mask: 12 (1100) gives 4. An empty mask gives 0.
uint32_t Zcc_GetNiedrigstesBit(uint32_t Maske) { return Maske & (~Maske + 1); }

// Zeit is in seconds and 86400 is one day; bit 0 belongs to the weekday of day 0. Time 200000 lies
// in day 2 and tests bit 2, as does a time in day 9.
int32_t Zcc_IstWochentagInMaske(uint32_t Zeit, uint32_t Maske) { return (Maske >> ((Zeit / 86400) % 7)) & 1; }

int32_t Zcc_IstWochentagInMaskeDatum(const uint32_t* DatumZeit, uint32_t Maske) {
  return DatumZeit != nullptr ? Zcc_IstWochentagInMaske(*DatumZeit, Maske) : 0;
}

int32_t Zcc_DividiereMitHysterese(int32_t A, int32_t B, int32_t* Vorher) {
  // A divisor that is not positive also resets the remembered result, so the next valid call
  // starts from 0.
  if (B <= 0) return *Vorher = 0;
  const int64_t Zehntel = static_cast<int64_t>(A) * 10;
  // The result is in tenths of A / B, and half the divisor is added for rounding. A = 17 and B =
  // 100 give 220 / 100 = 2 rounded and 170 / 100 = 1 truncated, between which the last result
  // decides.
  return MitHysterese((Zehntel + B / 2) / B, Zehntel / B, Vorher);
}

int32_t Zcc_DividiereAufrundendMitHysterese(int32_t A, int32_t B, int32_t* Vorher) {
  if (B <= 0) return *Vorher = 0;
  // Both quotients lie one above the ordinary ones: the shift adds one and a half divisors for the
  // rounded value, the other form adds one. A = 17, B = 10 gives 3 and 2, while A = 10 gives 2 for
  // both. With A from 0 upwards the result is therefore at least 1.
  return MitHysterese((static_cast<int64_t>(A) + ((3 * static_cast<int64_t>(B)) >> 1)) / B,
                      (static_cast<int64_t>(A) + B) / B, Vorher);
}

float Zcc_InterpoliereLinear(float X0, float Y0, float X1, float Y1, float X, int32_t Unbegrenzt) {
  // Two points with the same X have no slope. Callers must test for NaN, which compares unequal
  // even to itself.
  if (X0 == X1) return std::numeric_limits<float>::quiet_NaN();
  const float Steigung = (Y1 - Y0) / (X1 - X0);
  float Y = Y0 - X0 * Steigung + Steigung * X;
  if (Unbegrenzt == 0) {
    // The end values are ordered first because the line may fall. From (0, 100) to (10, 0), X = 12
    // gives -20, which is limited to 0; with Unbegrenzt set, -20 is returned.
    const float Unten = Y0 < Y1 ? Y0 : Y1;
    const float Oben = Y0 < Y1 ? Y1 : Y0;
    if (Y < Unten) Y = Unten;
    if (Y > Oben) Y = Oben;
  }
  return Y;
}

// Takes the first four payload bytes as a little-endian number. The return value is 1 whether or
// not an entry was read, so success shows only in Gefunden.
int32_t Zcc_LeseU32Eintrag(int16_t, const uint8_t* Nutzdaten, int32_t Laenge, void* Ergebnis) {
  auto* Eintrag = static_cast<ZccU32Eintrag*>(Ergebnis);
  if (Eintrag == nullptr || Nutzdaten == nullptr) return 1;
  // Gefunden is set on success but not cleared on failure, so the caller must zero it beforehand.
  if (Zvm_Bytes_GetU32LE(Nutzdaten, 0, Laenge, &Eintrag->Wert) == ZVM_OK) Eintrag->Gefunden = 1;
  return 1;
}
