/*
 * Keeps the table of actuator records, each tying a function id to a relay and/or an analog-style
 * output slot, and passes those ties on to the Zcc framework. A block claims or renews its record
 * by function id, which sets the record's age to 0; the ageing pass raises the ages and frees
 * records that nobody renewed, so claims have to be repeated between passes. Sensors have no such
 * record: the caller's own field holds the number and is cleared when the link cannot be made. The
 * setters change settings memory and mark the touched bytes as changed. The selection tests and
 * fixed tables at the end tell which slots and sensors can be offered.
 */
#include "control/common/actuator_records.h"

#include <cstring>

#include "control/common/control_hooks.h"
#include "control/common/objects.h"
#include "framework/zcc_aktoren.h"
#include "framework/zcc_bloecke.h"
#include "framework/zcc_io.h"
#include "values/edition.h"
#include "values/named_values.h"
#include "values/object_maps.h"
#include "values/settings.h"
#include "values/text_line.h"
#include "values/value_access.h"
#include "values/value_store.h"

namespace {

constexpr const char* Pfad = "control/aktoren.cpp";

// Capability bits of the sensor slots.
constexpr uint16_t Temperatur = 0x0001;
constexpr uint16_t Volumenstrom = 0x0004;
constexpr uint16_t Schalter = 0x0020;
// The function (number, index) under which activation switches are linked,
// and free sensors taken.
constexpr uint8_t AktivierungsFunktion = 2;
constexpr uint8_t FreierSensorFunktion = 1;

constexpr uint8_t VirtuellesGeraet = ZCC_GERAET_VIRTUELL;
// Relays 41..46 are virtual. Aktoren_IstRelaisWaehlbar counts its pairs from this number.
constexpr int32_t ErsterVirtuellerRelais = 41;

// Relay numbers 1..46 and output numbers 1..4; anything else is no slot.
bool RelaisGueltig(int32_t Relais) { return Relais >= 1 && Relais <= APP_ANZAHL_RELAIS; }
bool AusgangGueltig(int32_t Ausgang) { return Ausgang >= 1 && Ausgang <= APP_ANZAHL_AUSGAENGE; }
bool AktorGueltig(int32_t Nr) { return Nr >= 1 && Nr <= APP_ANZAHL_AKTOREN; }

// A function id of 0 marks a free record; claiming, ageing and counting all rely on it.
uint16_t Funktion(int32_t Nr) { return static_cast<uint16_t>(Value_GetMember(Nr, AktorWert::Funktion)); }
int32_t RelaisVon(int32_t Nr) { return Value_GetMember(Nr, AktorWert::RelaisNr); }
int32_t AusgangVon(int32_t Nr) { return Value_GetMember(Nr, AktorWert::AusgangNr); }

// The record with this function id among the first Bis records; 0 when none.
int32_t Suche(uint16_t Id, int32_t Bis) {
  // Id 0 is the mark of a free record, so a search for it would return an unused record as a
  // match.
  if (Id == 0) return 0;
  for (int32_t Nr = 1; Nr <= Bis; ++Nr) {
    if (Funktion(Nr) == Id) return Nr;
  }
  return 0;
}

// Takes the lowest free number; 0 means the table is full.
int32_t ErsterFreier() {
  for (int32_t Nr = 1; Nr <= APP_ANZAHL_AKTOREN; ++Nr) {
    if (Funktion(Nr) == 0) return Nr;
  }
  return 0;
}

// Links the record's relay and output to the function; numbers outside the
// slots never reach the framework (reported), 0 means none.
void Verbinde(ZccUmgebung* Umgebung, uint16_t Id, int32_t Relais, int32_t Ausgang, ValueId Quelle) {
  // Without an environment the record stays claimed but nothing is linked.
  if (Umgebung == nullptr) return;
  const uint8_t Nr = Zcc_GetAktorFunktionsNr(Id);
  const uint8_t Index = Zcc_GetAktorFunktionsIndex(Id);
  if (Relais != 0 || Ausgang != 0) {
    // Reporting does not stop the linking: with relay 50 and output 2 the relay is reported and
    // output 2 is still linked below.
    if ((Relais != 0 && !RelaisGueltig(Relais)) || (Ausgang != 0 && !AusgangGueltig(Ausgang))) {
      ZCC_MELDE(Umgebung, "Aktoren_VerbindeAktor", Pfad, ZVM_ERROR_RANGE, Quelle);
    }
  }
  if (RelaisGueltig(Relais)) Zcc_VerbindeRelais(Umgebung, Relais, Nr, Index);
  if (AusgangGueltig(Ausgang)) Zcc_VerbindeAusgang(Umgebung, Ausgang, Nr, Index);
}

// The claim shared by the Belege family: the record of the function, else a
// free one (*Neu set). 0 when none is free.
int32_t Belege(uint16_t Id, bool* Neu) {
  *Neu = false;
  // Claiming for id 0 would write the free mark into a record and hand it out as taken.
  if (Id == 0) return 0;
  // The existing record is looked for first, so that repeated claims of one function renew the
  // same record instead of filling the table.
  int32_t Nr = Suche(Id, APP_ANZAHL_AKTOREN);
  if (Nr == 0) {
    Nr = ErsterFreier();
    if (Nr == 0) return 0;
    App_SetzeWert(Value_IdOf(Nr, AktorWert::Funktion), Id, 0);
    *Neu = true;
  }
  // Both a new and a found record start again at age 0. This is the renewal that keeps
  // Aktoren_AltereAktoren from freeing the record.
  Value_SetMemberRaw(Nr, AktorWert::Alter, 0);
  return Nr;
}

// The range check comes before the lookup, so callers can pass a number straight from a settings
// field and only test for null.
const ObjectDataRecord* AktorDaten(int32_t Nr) { return AktorGueltig(Nr) ? Aktor_GetDataRecord(Nr) : nullptr; }

// The slot a record drives: the output, else the relay.
struct Zuordnung {
  const Stellglieder* Art;
  int32_t Nr;
};
Zuordnung ZuordnungVon(int32_t Aktor) {
  if (!AktorGueltig(Aktor) || Funktion(Aktor) == 0) return {nullptr, 0};
  // The output wins when both are set: a record with relay 3 and output 2 is read through output
  // 2.
  if (AusgangGueltig(AusgangVon(Aktor))) return {&App_Ausgaenge, AusgangVon(Aktor)};
  if (RelaisGueltig(RelaisVon(Aktor))) return {&App_Relais, RelaisVon(Aktor)};
  return {nullptr, 0};
}

// Sensor table: devices and the capabilities the menus offer.
struct SensorBereich {
  int32_t Von;
  int32_t Bis;
  uint8_t Geraet;  // 0xFF: six inputs per module from device 2 on
  uint16_t Maske;
};
constexpr uint8_t ModulGeraete = 0xFF;
// The rows cover sensors 1..78 without gap or overlap; SensorEintrag returns the first row that
// matches, so a new row must not overlap another. A mask of 0 means the table offers no
// capability; Sensoren_GetTypMaske may still add one for sensors 23 and 24.
constexpr SensorBereich SensorTabelle[] = {
    {1, 10, 1, 0x0063},  {11, 15, 1, 0},      {16, 16, 1, 0x0004},  {17, 20, 1, 0},
    {21, 22, 1, 0x010D}, {23, 26, 1, 0},      {27, 56, ModulGeraete, 0x0063}, {57, 63, 7, 0x0001},
    {64, 70, 7, 0x0042}, {71, 77, 8, 0x0949}, {78, 78, 9, 0x0001},
};

const SensorBereich* SensorEintrag(int32_t Sensor) {
  for (const SensorBereich& B : SensorTabelle) {
    if (Sensor >= B.Von && Sensor <= B.Bis) return &B;
  }
  return nullptr;
}

// The number of the object whose block of Spanne ids holds Id.
int32_t NrVonBlock(ValueId (*Wurzel)(int32_t), int32_t Anzahl, ValueId Spanne, ValueId Id) {
  if (Id == 0) return 0;
  for (int32_t Nr = 1; Nr <= Anzahl; ++Nr) {
    const ValueId W = Wurzel(Nr);
    // Id >= W is tested first so that the difference cannot be negative. With root 100 and a span
    // of 14 the block holds ids 100..113. A root of 0 means the object has no ids and is skipped.
    if (W != 0 && Id >= W && Id - W < Spanne) return Nr;
  }
  return 0;
}

bool HatVerbindung(const ZccUmgebung* Umgebung, int32_t Relais) {
  uint16_t Id = 0;
  return Zcc_GetRelaisVerbindung(Umgebung, Relais, &Id, 0) != 0;
}

}  // namespace

// ---- Setters.

int32_t App_SetzeByte(uint8_t* Feld, int32_t Wert) {
  // The value is compared after it is cut to a byte, as it will be stored, so an unchanged byte is
  // neither written nor marked. The result 1 means a real change.
  if (Feld == nullptr || *Feld == static_cast<uint8_t>(Wert)) return 0;
  *Feld = static_cast<uint8_t>(Wert);
  Settings_MarkChanged(Feld, 1, 0);
  return 1;
}

int32_t App_SetzeWort(uint16_t* Feld, int32_t Wert) {
  if (Feld == nullptr || *Feld == static_cast<uint16_t>(Wert)) return 0;
  *Feld = static_cast<uint16_t>(Wert);
  Settings_MarkChanged(Feld, 2, 0);
  return 1;
}

// Returns 1 only when the value was written. A 0 can mean an unknown id, a value without a
// variable or a value that was already there, so it does not by itself tell of a failure.
int32_t App_SetzeWert(ValueId Id, int32_t Wert, int32_t Leise) {
  const ValueDescriptor* D = Value_FindDescriptor(Id);
  if (D == nullptr || D->Target.Variable() == nullptr || Value_GetById(Id) == Wert) return 0;
  Value_SetRawById(Id, Wert);
  const uint32_t Laenge = Settings_GetValueSize(D->Type);
  // A type without a size is written but not marked as changed.
  if (Laenge != 0) Settings_MarkChanged(D->Target.Variable(), Laenge, Leise);
  return 1;
}

void App_SetzeStandard(void* Feld, uint32_t Laenge, int32_t Leise) {
  auto* Anfang = static_cast<uint8_t*>(Feld);
  // Only ranges that lie wholly inside block 1 are restored; any other range is ignored without a
  // report.
  if (Anfang < ValueStoreBlock1 || Anfang + Laenge > ValueStoreBlock1 + VALUE_STORE_BLOCK1_SIZE) return;
  Settings_RestoreDefaults(Anfang, Laenge, Leise);
}

// Where the variable lies decides what "back" means: in block 1 the defaults are restored, in the
// volatile store the value becomes 0, and a variable elsewhere is left as it is.
void App_SetzeWertZurueck(ValueId Id) {
  const ValueDescriptor* D = Value_FindDescriptor(Id);
  if (D == nullptr) return;
  uint32_t Laenge = 0;
  if (ValueType_IsNumber(D->Type)) {
    Laenge = Settings_GetValueSize(D->Type);
  } else if (ValueType_IsByteBlock(D->Type)) {
    Laenge = ValueType_ByteBlockLength(D->Type);
  }
  auto* V = static_cast<uint8_t*>(D->Target.Variable());
  // A type that is neither a number nor a byte block still has length 0 here and is left alone.
  if (Laenge == 0 || V == nullptr) return;
  if (V >= ValueStoreBlock1 && V + Laenge <= ValueStoreBlock1 + VALUE_STORE_BLOCK1_SIZE) {
    Settings_RestoreDefaults(V, Laenge, 0);
  } else if (V >= ValueStoreVolatile && V + Laenge <= ValueStoreVolatile + VALUE_STORE_VOLATILE_SIZE) {
    // A bit shares its storage with others, so it goes through the setter; clearing the whole
    // variable would also wipe its neighbours.
    if (ValueType_IsBit(D->Type)) {
      Value_SetRawById(Id, 0);
    } else {
      std::memset(V, 0, Laenge);
    }
  }
}

// Marks all of block 1 without comparing anything, for callers that changed settings without the
// setters above.
void App_SpeichereEinstellungen() { Settings_MarkChanged(ValueStoreBlock1, VALUE_STORE_BLOCK1_SIZE, 0); }

void App_MarkiereBloeckeGeaendert(int32_t Block1, int32_t Block2) {
  if (Block1 != 0) Settings_MarkChanged(ValueStoreBlock1, VALUE_STORE_BLOCK1_SIZE, 1);
  if (Block2 != 0) Settings_MarkChanged(ValueStoreBlock2, VALUE_STORE_BLOCK2_SIZE, 1);
}

void App_SperreEinstellungen(int32_t Sperre) {
  // The handle is static because taking and releasing the lock are separate calls and both must
  // use the same one.
  static uint8_t Handle;
  if (Sperre != 0) {
    Settings_TakeWriteLock(&Handle);
    return;
  }
  Settings_ReleaseWriteLock(&Handle);
  // The settings may have been rewritten under the lock, so the menu language is set again from
  // the value that now applies.
  Menu_SetLanguage(Value_GetNumber(Id_Language));
}

int32_t App_IstEinstellungenGesperrt() { return Settings_IsWriteLocked(); }

void App_GetEinstellungsBereich(uint8_t** Anfang, uint32_t* Laenge) {
  if (Anfang != nullptr) *Anfang = ValueStoreBlock1;
  if (Laenge != nullptr) *Laenge = VALUE_STORE_BLOCK1_SIZE;
}

uint32_t App_GetSystemdatum() { return static_cast<uint32_t>(Value_GetNumber(Id_Systemdatum)); }

// Passes a change on in a fixed order: controller, then bus, then card. Hooks that are not set are
// skipped. Only the card hook's answer is returned, 0 without one; the bus hook has no influence
// on the result.
int32_t App_WertGeaendert(ValueId Id, const ValueDescriptor* Descriptor, int32_t Wert) {
  Controller_OnValueChanged(Id, Descriptor);
  const ControlAppHooks& Hooks = Control_AppHooks();
  if (Hooks.BusValueChanged != nullptr) Hooks.BusValueChanged(Id, Descriptor, Wert);
  return Hooks.CardValueChanged != nullptr ? Hooks.CardValueChanged(Id, Descriptor, Wert) : 0;
}

// ---- Function ids.

uint16_t App_BildeFunktionsId(uint8_t Nr, uint8_t Index) { return static_cast<uint16_t>(Index << 8 | Nr); }
// The function number is the low byte and the index the high byte: number 2 with index 3 forms
// 0x0302, and these two getters take it apart again.
uint8_t App_GetFunktionsNr(uint16_t Id) { return static_cast<uint8_t>(Id & 0xFF); }
uint8_t App_GetFunktionsIndex(uint16_t Id) { return static_cast<uint8_t>(Id >> 8); }
// The third argument lands in the middle byte: A = 1, B = 2, C = 3 gives 0x010302. The low 16 bits
// are therefore the function id with number B and index C, and App_GetByte2 returns A.
uint32_t App_BildeId3(uint8_t A, uint8_t B, uint8_t C) { return uint32_t{A} << 16 | uint32_t{C} << 8 | B; }
uint8_t App_GetByte2(uint32_t Id) { return static_cast<uint8_t>(Id >> 16); }

uint16_t App_GetKlassenFunktionsId(const ZccUmgebung* Umgebung, int32_t Gruppe, int32_t Klasse) {
  ZccBlockReferenz R{};
  // 0 is the answer for a missing block as well as for one without an instance, so callers can
  // treat it as "no function".
  if (Umgebung == nullptr || !Zcc_GetBlockKlassenInfo(Umgebung, Gruppe, Klasse, &R) || R.Instanz <= 0) return 0;
  return App_BildeFunktionsId(static_cast<uint8_t>(R.Klasse), static_cast<uint8_t>(R.Instanz));
}

// Takes a temperature in tenths of the environment's unit and gives it in both units. The offset
// of 320 makes it unfit for temperature differences. 200 (20.0 °C) becomes 200 * 9 / 5 + 320 = 680
// (68.0 °F).
void App_CelsiusUndFahrenheit(const ZccUmgebung* Umgebung, int32_t Wert, int16_t* Celsius, int16_t* Fahrenheit) {
  int32_t C = Wert;
  int32_t F = Wert;
  if (Umgebung != nullptr && Umgebung->Einheit == ZCC_EINHEIT_FAHRENHEIT) {
    // The division comes first and drops the remainder, so results are multiples of 5 tenths: 680
    // gives 40 * 5 = 200, and 700 gives 42 * 5 = 210.
    C = ((Wert - 320) / 9) * 5;
  } else {
    F = (Wert * 9) / 5 + 320;
  }
  if (Celsius != nullptr) *Celsius = static_cast<int16_t>(C);
  if (Fahrenheit != nullptr) *Fahrenheit = static_cast<int16_t>(F);
}

// ---- Actuator records.

int32_t App_GetAnzahlAktoren() { return APP_ANZAHL_AKTOREN; }

int32_t App_GetAnzahlModule() {
  const EditionRecord* R = Edition_GetRecord();
  // Only two answers exist: the full count when the edition record names exactly that, and 3 for
  // any other count or without a record.
  return R != nullptr && R->ModuleCount == APP_ANZAHL_MODULE ? APP_ANZAHL_MODULE : 3;
}

// Claims and stores the relay but links nothing; the environment is not used.
// Aktoren_VerbindeAktor can make the link later from the stored numbers.
int32_t Aktoren_BelegeAktor(ZccUmgebung*, uint16_t Id, int32_t Relais) {
  bool Neu = false;
  const int32_t Nr = Belege(Id, &Neu);
  if (Nr == 0) return 0;
  App_SetzeWert(Value_IdOf(Nr, AktorWert::RelaisNr), Relais, 0);
  // The speed option is preset only for a new record, so a renewal does not overwrite a later
  // setting.
  if (Neu && RelaisGueltig(Relais)) App_SetzeWert(Value_IdOf(Relais, RelaisWert::ODrehzahl), 1, 0);
  return Nr;
}

int32_t Aktoren_BelegeAktorMitAusgang(ZccUmgebung* Umgebung, uint16_t Id, int32_t Relais, int32_t Ausgang) {
  bool Neu = false;
  const int32_t Nr = Belege(Id, &Neu);
  if (Nr == 0) return 0;
  App_SetzeWert(Value_IdOf(Nr, AktorWert::RelaisNr), Relais, 0);
  App_SetzeWert(Value_IdOf(Nr, AktorWert::AusgangNr), Ausgang, 0);
  // The link is made on renewals too, not just for a new record.
  Verbinde(Umgebung, Id, Relais, Ausgang, Aktor_GetValueId(Nr));
  if (Neu) {
    // A relay on its own gets the speed option if it is capable of it: relay 7 gets 0, relay 2
    // gets 1. Beside a valid output the relay only switches and the output carries the speed, so
    // relay 2 with output 1 gives 0 and 1.
    if (RelaisGueltig(Relais) && !AusgangGueltig(Ausgang)) {
      App_SetzeWert(Value_IdOf(Relais, RelaisWert::ODrehzahl), Aktoren_IstRelaisDrehzahlfaehig(Relais), 0);
    } else if (RelaisGueltig(Relais)) {
      App_SetzeWert(Value_IdOf(Relais, RelaisWert::ODrehzahl), 0, 0);
    }
    if (AusgangGueltig(Ausgang)) App_SetzeWert(Value_IdOf(Ausgang, AusgangWert::ODrehzahl), 1, 0);
  }
  return Nr;
}

int32_t Aktoren_BelegeAktorMitRelais(ZccUmgebung* Umgebung, uint16_t Id, int32_t Relais) {
  return Aktoren_BelegeAktorMitAusgang(Umgebung, Id, Relais, 0);
}

// Picks the relay before claiming: the preferred one if it is available on the device, else the
// lowest available one the loop finds.
int32_t Aktoren_BelegeAktorAufGeraet(ZccUmgebung* Umgebung, uint16_t Id, uint8_t Geraet, int32_t Bevorzugt) {
  auto Frei = [&](int32_t Relais) {
    return Umgebung != nullptr && RelaisGueltig(Relais) && Zcc_IstRelaisVerfuegbar(Umgebung, Relais, Geraet, 1);
  };
  int32_t Relais = 0;
  if (Frei(Bevorzugt)) {
    Relais = Bevorzugt;
  } else {
    for (int32_t R = 1; R < APP_ANZAHL_RELAIS && Relais == 0; ++R) {
      if (Frei(R)) Relais = R;
    }
  }
  // If no relay was found, the function still gets its record, with relay 0 stored in it.
  return Aktoren_BelegeAktorMitRelais(Umgebung, Id, Relais);
}

// Renews the actuator that a settings field refers to and returns its function id. With Verbinden
// 0 only the age is reset. A return of 0 means that the reference was no longer of use and has
// been cleared.
uint16_t Aktoren_VerbindeAktor(ZccUmgebung* Umgebung, int32_t Verbinden, int8_t* Feld) {
  if (Feld == nullptr) return 0;
  const int32_t Nr = *Feld;
  const ObjectDataRecord* D = AktorDaten(Nr);
  const uint16_t Id = D != nullptr ? Funktion(Nr) : 0;
  if (Id != 0 && Verbinden != 0) {
    Value_SetMemberRaw(Nr, AktorWert::Alter, 0);
    Verbinde(Umgebung, Id, RelaisVon(Nr), AusgangVon(Nr), Aktor_GetValueId(Nr));
    return Id;
  }
  if (Id != 0) {
    // Renewed without its links.
    Value_SetMemberRaw(Nr, AktorWert::Alter, 0);
    return Id;
  }
  // No function behind the number: the record and the reference are cleared.
  if (D != nullptr && D->Part(0) != nullptr) {
    // This runs once per stale reference: the field is set to 0 below, so the next call finds no
    // data record and marks nothing.
    std::memset(D->Part(0), 0, 4);
    Settings_MarkChanged(D->Part(0), 4, 0);
  }
  App_SetzeByte(reinterpret_cast<uint8_t*>(Feld), 0);
  return 0;
}

void Aktoren_GebeAktorFrei(ZccUmgebung*, int32_t Nr) {
  const ObjectDataRecord* D = AktorDaten(Nr);
  if (D == nullptr || D->Part(0) == nullptr) return;
  // Both numbers are read before the record is cleared, because they are still needed to find the
  // slots whose defaults are restored.
  const int32_t Relais = RelaisVon(Nr);
  const int32_t Ausgang = AusgangVon(Nr);
  Value_SetMemberRaw(Nr, AktorWert::Funktion, 0);
  if (RelaisGueltig(Relais)) {
    if (const ObjectDataRecord* R = Relais_GetDataRecord(Relais); R != nullptr && R->Part(0) != nullptr) {
      Settings_RestoreDefaults(R->Part(0), 5, 1);
    }
  }
  if (AusgangGueltig(Ausgang)) {
    if (const ObjectDataRecord* A = Ausgang_GetDataRecord(Ausgang); A != nullptr && A->Part(0) != nullptr) {
      Settings_RestoreDefaults(A->Part(0), 5, 1);
    }
  }
  Value_SetMemberRaw(Nr, AktorWert::RelaisNr, 0);
  Value_SetMemberRaw(Nr, AktorWert::AusgangNr, 0);
  Value_SetMemberRaw(Nr, AktorWert::Alter, 0);
  // The raw setters above do not mark anything themselves, so the record's bytes are marked once
  // at the end.
  Settings_MarkChanged(D->Part(0), 4, 0);
}

void Aktoren_AltereAktoren(ZccUmgebung* Umgebung) {
  constexpr int32_t HoechstesAlter = 2;
  for (int32_t Nr = 1; Nr <= APP_ANZAHL_AKTOREN; ++Nr) {
    if (Funktion(Nr) == 0) continue;
    const int32_t Alter = Value_GetMember(Nr, AktorWert::Alter);
    // The age is tested before it is raised. A record renewed to 0 goes to 1, 2 and 3 in three
    // passes and is freed in the fourth; any renewal in between starts the count again.
    if (Alter > HoechstesAlter) {
      Aktoren_GebeAktorFrei(Umgebung, Nr);
    } else {
      Value_SetMemberRaw(Nr, AktorWert::Alter, Alter + 1);
    }
  }
}

int32_t Aktoren_ZaehleFreieAktoren() {
  int32_t Anzahl = 0;
  for (int32_t Nr = 1; Nr <= APP_ANZAHL_AKTOREN; ++Nr) Anzahl += Funktion(Nr) == 0 ? 1 : 0;
  return Anzahl;
}

// Searches only the definable actuators, while a claim searches the whole table. A function whose
// record lies beyond that count gives 0 here.
int32_t Aktoren_FindeAktor(uint16_t Id) { return Suche(Id, APP_ANZAHL_DEFINIERBARE_AKTOREN); }

int32_t Aktoren_GetMinDrehzahl(int32_t Nr) {
  // 100 is the answer whenever no slot can be asked: an invalid number, or a record with neither
  // output nor relay.
  if (!AktorGueltig(Nr)) return 100;
  if (AusgangGueltig(AusgangVon(Nr))) return Value_GetMember(AusgangVon(Nr), AusgangWert::MinDrehzahl);
  if (RelaisGueltig(RelaisVon(Nr))) return Value_GetMember(RelaisVon(Nr), RelaisWert::MinDrehzahl);
  return 100;
}

void Aktoren_SetMinDrehzahl(int32_t Nr, int32_t Wert) {
  if (!AktorGueltig(Nr)) return;
  // Writes to both slots when both are set, whereas the getter asks the output first; this way
  // relay and output hold the same minimum.
  if (RelaisGueltig(RelaisVon(Nr))) App_SetzeWert(Value_IdOf(RelaisVon(Nr), RelaisWert::MinDrehzahl), Wert, 0);
  if (AusgangGueltig(AusgangVon(Nr))) App_SetzeWert(Value_IdOf(AusgangVon(Nr), AusgangWert::MinDrehzahl), Wert, 0);
}

// On a return of 0 the targets are left untouched, so callers have to preset them. Null targets
// are skipped.
int32_t Aktoren_GetAktorZuordnung(int32_t Nr, int32_t* Drehzahl, int32_t* Handbetrieb, int32_t* Wert) {
  const Zuordnung Z = ZuordnungVon(Nr);
  if (Z.Art == nullptr) return 0;
  if (Drehzahl != nullptr) *Drehzahl = Stellglied_Lies(*Z.Art, Z.Nr, Z.Art->ODrehzahl);
  if (Handbetrieb != nullptr) *Handbetrieb = Handbetrieb_Wirksam(Stellglied_Lies(*Z.Art, Z.Nr, Z.Art->Handbetrieb));
  // The slot's value is taken as a signed byte: a stored 255 reads as -1.
  if (Wert != nullptr) *Wert = static_cast<int8_t>(Stellglied_Lies(*Z.Art, Z.Nr, Z.Art->Wert));
  return 1;
}

int32_t Aktoren_GetAktorZuordnungKurz(int32_t Nr, int32_t* Wert) {
  return Aktoren_GetAktorZuordnung(Nr, nullptr, nullptr, Wert);
}

void Aktoren_SetzeFunktion(uint16_t* Feld, const int8_t* AktorFeld, uint16_t Id) {
  App_SetzeWort(Feld, Id);
  // The record gets the same id as the block's field, so that a later claim by this id finds it.
  // Id 0 turns the record into a free one.
  if (AktorFeld != nullptr && AktorGueltig(*AktorFeld)) App_SetzeWert(Value_IdOf(*AktorFeld, AktorWert::Funktion), Id, 0);
}

int32_t Aktoren_ZaehleFreieRelais(const ZccUmgebung* Umgebung, int32_t MitVirtuell) {
  if (Umgebung == nullptr) return 0;
  int32_t Anzahl = Zcc_ZaehleVerfuegbareRelais(Umgebung, 0, 1);
  // The first count includes the virtual device, so its relays are taken off again unless they are
  // wanted.
  if (MitVirtuell == 0) Anzahl -= Zcc_ZaehleVerfuegbareRelais(Umgebung, VirtuellesGeraet, 1);
  return Anzahl < 0 ? 0 : Anzahl;
}

// ---- Sensor linking.

uint16_t Aktoren_VerbindeSensorMitMaske(ZccUmgebung* Umgebung, int32_t Aktiv, int8_t* SensorFeld,
                                        uint16_t Faehigkeit, uint8_t Nr, uint8_t Index) {
  if (SensorFeld == nullptr) return 0;
  const int32_t Sensor = *SensorFeld;
  if (Aktiv != 0 && Umgebung != nullptr) {
    // No sensor chosen is not an error: the function id is returned although nothing is linked.
    if (Sensor == 0) return App_BildeFunktionsId(Nr, Index);
    if (Sensor > 0 && Zcc_IstSensorVerfuegbar(Umgebung, Sensor, 0, Faehigkeit, 0)) {
      return Zcc_VerbindeSensor(Umgebung, Sensor, Faehigkeit, Nr, Index);
    }
  }
  if (Sensor != 0) {
    *SensorFeld = 0;
    Settings_MarkChanged(SensorFeld, 1, 1);
  }
  return 0;
}

uint16_t Aktoren_VerbindeSensorWennAktiv(ZccUmgebung* Umgebung, int32_t Aktiv, int8_t* SensorFeld, uint8_t Nr,
                                         uint8_t Index) {
  return Aktoren_VerbindeSensorMitMaske(Umgebung, Aktiv, SensorFeld, Temperatur, Nr, Index);
}

uint16_t Aktoren_VerbindeFlussOderSchalter(ZccUmgebung* Umgebung, int32_t Aktiv, int8_t* SensorFeld, uint8_t Nr,
                                           uint8_t Index) {
  // The null check is needed here because the field is read before Aktoren_VerbindeSensorMitMaske
  // can test it.
  const int32_t Sensor = SensorFeld != nullptr ? *SensorFeld : 0;
  // The sensor's own type decides what is linked: flow if it offers that, else a switch input.
  const uint16_t Faehigkeit = Sensoren_IstVolumenstromEingang(Umgebung, Sensor) ? Volumenstrom : Schalter;
  return Aktoren_VerbindeSensorMitMaske(Umgebung, Aktiv, SensorFeld, Faehigkeit, Nr, Index);
}

void Aktoren_VerbindeAktivierungsSchalter(ZccUmgebung* Umgebung, int32_t Aktiv, AppAktivierung* Aktivierung,
                                          uint16_t* Verbindung) {
  // Only mode 2 follows a switch. In other modes *Verbindung keeps its old content, so the caller
  // must set it beforehand.
  if (Aktivierung == nullptr || Aktivierung->Modus != 2) return;
  const uint16_t Id = Aktoren_VerbindeSensorMitMaske(Umgebung, Aktiv, &Aktivierung->SensorSchalter_Nr, Schalter,
                                                      AktivierungsFunktion, 0);
  if (Verbindung != nullptr) *Verbindung = Id;
}

int32_t Sensoren_VerbindeFreienSensor(ZccUmgebung* Umgebung, uint16_t Faehigkeit, uint8_t Geraet,
                                      int32_t Bevorzugt) {
  if (Umgebung == nullptr) return 0;
  auto Frei = [&](int32_t Sensor) {
    return Sensor >= 1 && Sensor <= APP_ANZAHL_SENSOREN && Zcc_IstSensorVerfuegbar(Umgebung, Sensor, Geraet, Faehigkeit, 1);
  };
  // The preferred sensor is tried first; the loop then runs only while none has been found.
  int32_t Sensor = Frei(Bevorzugt) ? Bevorzugt : 0;
  for (int32_t S = 1; S < APP_ANZAHL_SENSOREN && Sensor == 0; ++S) {
    if (Frei(S)) Sensor = S;
  }
  if (Sensor == 0 || Zcc_VerbindeSensor(Umgebung, Sensor, Faehigkeit, FreierSensorFunktion, 0) == 0) return 0;
  return Sensor;
}

int32_t App_GetAktiviertStatus(const ZccUmgebung*, int32_t Vorhanden, const AppAktivierung* Aktivierung) {
  constexpr int32_t NichtVorhanden = 6, Inaktiv = 9, Aktiv = 10;
  if (Vorhanden == 0 || Aktivierung == nullptr) return NichtVorhanden;
  switch (Aktivierung->Modus) {
    case 1:
      return Aktiv;
    case 2: {
      const int32_t Sensor = Aktivierung->SensorSchalter_Nr;
      if (Sensor < 1 || Sensor > APP_ANZAHL_SENSOREN) return Inaktiv;
      // Only the lowest bit of the switch value counts, so the result is 9 or 10.
      return Inaktiv + (Value_GetMember(Sensor, SensorSchalterWert::Wert) & 1);
    }
    default:
      return Inaktiv;
  }
}

// ---- Selection tests.

int32_t Sensoren_HatFaehigkeit(const ZccUmgebung* Umgebung, int32_t Sensor, uint16_t Maske) {
  if (Umgebung == nullptr) return 0;
  const uint16_t Eigene = Zcc_GetSensorTypMaske(Umgebung, Sensor);
  // One shared bit is enough: own mask 0x0063 meets 0x0021 but not 0x0004. A mask of 0 asks
  // whether the sensor has any capability at all.
  return Maske == 0 ? Eigene != 0 : (Eigene & Maske) != 0;
}

int32_t Sensoren_IstGeraetVorhanden(const ZccUmgebung* Umgebung, uint8_t Geraet) {
  return Sensoren_IstGeraetEingangMitFaehigkeit(Umgebung, Geraet, 0);
}

int32_t Sensoren_IstGeraetEingangMitFaehigkeit(const ZccUmgebung* Umgebung, uint8_t Geraet, uint16_t Maske) {
  if (Umgebung == nullptr) return 0;
  for (int32_t Sensor = 1; Sensor <= APP_ANZAHL_SENSOREN; ++Sensor) {
    const uint8_t G = Zcc_GetSensorGeraetNr(Umgebung, Sensor);
    // Sensors without a device are passed over; Geraet 0 accepts any other device.
    if (G == 0 || (Geraet != 0 && G != Geraet)) continue;
    if (Sensoren_HatFaehigkeit(Umgebung, Sensor, Maske)) return 1;
  }
  return 0;
}

int32_t Sensoren_IstVolumenstromEingang(const ZccUmgebung* Umgebung, int32_t Sensor) {
  return Umgebung != nullptr && (Zcc_GetSensorTypMaske(Umgebung, Sensor) & Volumenstrom) != 0;
}

int32_t Sensoren_IstSchaltEingang(const ZccUmgebung* Umgebung, int32_t Sensor) {
  return Umgebung != nullptr && (Zcc_GetSensorTypMaske(Umgebung, Sensor) & Schalter) != 0;
}

int32_t Aktoren_IstRelaisWaehlbar(const ZccUmgebung* Umgebung, int32_t Relais, uint8_t Geraet, int32_t Aktuell,
                                  int32_t Art) {
  if (Umgebung == nullptr || !RelaisGueltig(Relais)) return 0;
  const uint8_t Eigenes = Zcc_GetRelaisGeraetNr(Umgebung, Relais);
  const bool GeraetPasst = Eigenes != 0 && (Geraet == 0 || Eigenes == Geraet);
  const bool Anforderung = Relais == 41 || Relais == 42;
  // Kind 1 is limited to relays 41 and 42, so real relays are turned down here already.
  if (Art == 1 && !Anforderung) return 0;
  if (Eigenes == VirtuellesGeraet) {
    // The virtual relays come in pairs for the requests, pumps and valves of
    // the heating; the request pair also serves kind 1.
    const int32_t Paar = (Relais - ErsterVirtuellerRelais) / 2;  // 0, 1, 2
    // Relays 41/42 are pair 0, 43/44 pair 1 and 45/46 pair 2; kinds 2, 3 and 4 match them in that
    // order. Relay 45 gives (45 - 41) / 2 = 2 and so fits kind 4. Kind 5 accepts every pair.
    const bool Erlaubt = Art == 5 || (Art == 1 && Paar == 0) || (Art >= 2 && Art <= 4 && Art - 2 == Paar);
    if (!Erlaubt) return 0;
  }
  // Kind 5 asks only about the device and ignores whether the relay is in use.
  if (Art == 5 || !GeraetPasst) return GeraetPasst ? 1 : 0;
  // The current choice stays selectable although it is linked, since otherwise a menu could not
  // show the relay already set.
  return Relais == Aktuell || Zcc_GetRelaisMehrfachBelegbar(Umgebung, Relais) || !HatVerbindung(Umgebung, Relais);
}

int32_t Aktoren_IstRelaisAufGeraetWaehlbar(const ZccUmgebung* Umgebung, uint8_t Geraet, int32_t Aktuell,
                                           int32_t Art) {
  if (Umgebung == nullptr) return 0;
  for (int32_t Relais = 1; Relais <= APP_ANZAHL_RELAIS; ++Relais) {
    // The device must match exactly. Geraet 0 does not mean "any" here: it leaves only relays
    // without a device, which the test below refuses.
    if (Zcc_GetRelaisGeraetNr(Umgebung, Relais) != Geraet) continue;
    if (Aktoren_IstRelaisWaehlbar(Umgebung, Relais, Geraet, Aktuell, Art)) return 1;
  }
  return 0;
}

int32_t Aktoren_IstAusgangWaehlbar(const ZccUmgebung* Umgebung, int32_t Ausgang, uint8_t Geraet, int32_t Aktuell,
                                   int32_t Art) {
  if (Umgebung == nullptr || !AusgangGueltig(Ausgang)) return 0;
  const uint8_t Eigenes = Zcc_GetAusgangGeraetNr(Umgebung, Ausgang);
  if (Eigenes == 0 || (Geraet != 0 && Eigenes != Geraet)) return 0;
  // As with the relays, kind 5 skips the test for use; all other kinds are treated alike.
  if (Art == 5) return 1;
  uint16_t Id = 0;
  return Ausgang == Aktuell || Zcc_GetAusgangMehrfachBelegbar(Umgebung, Ausgang) ||
         Zcc_GetAusgangVerbindung(Umgebung, Ausgang, &Id, 0) == 0;
}

// ---- Fixed tables and lookups.

uint8_t Aktoren_GetRelaisGeraetNr(int32_t Relais) {
  if (Relais >= 1 && Relais <= 15) return 1;
  // Five relays per module from device 2 on: relay 23 gives 2 + 7 / 5 = 3, relay 40 gives 6.
  if (Relais >= 16 && Relais <= 40) return static_cast<uint8_t>(2 + (Relais - 16) / 5);
  if (Relais >= 41 && Relais <= 46) return VirtuellesGeraet;
  return 0;
}

uint8_t Aktoren_GetAusgangGeraetNr(int32_t Ausgang) { return AusgangGueltig(Ausgang) ? 1 : 0; }

uint8_t Sensoren_GetGeraetNr(int32_t Sensor) {
  const SensorBereich* B = SensorEintrag(Sensor);
  if (B == nullptr) return 0;
  // Sensor 40 gives 2 + 13 / 6 = 4; the last module input, 56, gives device 6.
  return B->Geraet == ModulGeraete ? static_cast<uint8_t>(2 + (Sensor - 27) / 6) : B->Geraet;
}

uint16_t Sensoren_GetTypMaske(int32_t Sensor) {
  constexpr int32_t DigitalFluss = 3;
  const SensorBereich* B = SensorEintrag(Sensor);
  if (B == nullptr) return 0;
  uint16_t Maske = B->Maske;
  // The two digital sensors share their humidity channel: each offers it
  // unless the other one measures flow.
  if (Sensor == 23 && Value_GetMember(24, SensorGrundfosDigitalWert::Type) != DigitalFluss) Maske |= 0x0100;
  if (Sensor == 24 && Value_GetMember(23, SensorGrundfosDigitalWert::Type) != DigitalFluss) Maske |= 0x0100;
  return Maske;
}

int32_t Aktoren_IstRelaisDrehzahlfaehig(int32_t Relais) {
  switch (Relais) {
    case 7:   // the controller's switching relay
    case 20:  // and the last relay of each extension module
    case 25:
    case 30:
    case 35:
    case 40:
      return 0;
    case 1:
    case 4:
      // The plain product and the Lumbrixol edition drive these two relays
      // on and off only.
      return Edition_HasFlag(EDITION_FLAG_TK4) || Edition_HasFlag(EDITION_FLAG_LUMBRIXOL) ? 0 : 1;
    default:
      return RelaisGueltig(Relais) ? 1 : 0;
  }
}

// These lookups accept any id inside an object's block, not just its first one. The widths 14, 15
// and 17 must not reach into the next object's ids, because the first match wins.
int32_t Aktoren_GetRelaisNrVonWertId(ValueId Id) { return NrVonBlock(Relais_GetValueId, APP_ANZAHL_RELAIS, 14, Id); }
int32_t Aktoren_GetAusgangNrVonWertId(ValueId Id) {
  return NrVonBlock(Ausgang_GetValueId, APP_ANZAHL_AUSGAENGE, 15, Id);
}
int32_t Sensoren_GetSensorNrVonWertId(ValueId Id) { return NrVonBlock(Sensor_GetValueId, APP_ANZAHL_SENSOREN, 17, Id); }

void Aktoren_ZerlegeAusgangsReferenz(int32_t Referenz, int32_t* Relais, int32_t* Ausgang) {
  int32_t R = 0, A = 0;
  // Bits 8..15 hold the kind, the low byte the number: 0x0103 and 0x0003 both give relay 3, 0x0204
  // gives output 4. An unknown kind gives 0 for both.
  switch ((Referenz >> 8) & 0xFF) {
    case 0:
    case 1:  // the form Aktoren_BildeAusgangsReferenz writes
      R = Referenz & 0xFF;
      break;
    case 2:
      A = Referenz & 0xFF;
      break;
    default:
      break;
  }
  if (Relais != nullptr) *Relais = R;
  if (Ausgang != nullptr) *Ausgang = A;
}

// A reference has room for one slot and the relay goes first: relay 3 with output 2 becomes 0x0103
// and the output is not kept. Numbers must fit the low byte, or they would alter the kind.
void Aktoren_BildeAusgangsReferenz(int32_t Relais, int32_t Ausgang, int32_t* Referenz) {
  if (Referenz == nullptr) return;
  *Referenz = Relais != 0 ? (Relais | 0x100) : (Ausgang != 0 ? (Ausgang | 0x200) : 0);
}

int32_t Sensoren_IstRcBestueckungBit6(int32_t Sensor) {
  if (Sensor < 71 || Sensor > 77) return 0;
  // Sensors 71..77 belong to the Rc records 1..7, so sensor 73 asks record 3. A record that is not
  // activated answers 0 whatever its bit says.
  const int32_t Rc = Sensor - 70;
  if (Value_GetMember(Rc, RcWert::Aktiviert) == 0) return 0;
  return (Value_GetMember(Rc, RcWert::Bestueckung1) >> 6) & 1;
}
