/*
 * Translates a scheme number into the sensors, actuator records and environment figures of a solar
 * system, and carries out the change from one scheme to another. Tabelle holds the rows offered
 * for choice, while Liste holds what the set-up builds for a code. Schema_BaueSolarsystem looks
 * the code up in Liste, writes the values and leaves its figures in Umgebung->Anwendung, from
 * which Solar_AktualisiereModul derives the names. Schema_ApplySystemId depends on its order:
 * release, set up, resolve conflicts, run, apply pairs and presets, run again.
 */
#include "control/common/system_scheme.h"

#include "control/common/actuator_records.h"
#include "control/common/startup_context.h"
#include "control/solar/solar_system.h"
#include "presets/scheme_presets.h"
#include "values/value_store.h"

#include <cstring>
#include "framework/zcc_bloecke.h"
#include "values/named_values.h"
#include "values/settings.h"
#include "values/value_access.h"

namespace {

constexpr const char* Pfad = "control/schema.cpp";

// The order of the rows matters: Schema_FindBestRow compares each row with the best one so far, so
// moving a row can change the winner when digits are left open.
constexpr SchemaEintrag Tabelle[SCHEMA_ZEILEN] = {
    {0, 0, 1, 0, 0, 0, 0, 0},  {1, 1, 1, 0, 0, 2, 2, 0},   {2, 1, 1, 1, 0, 6, 6, 0},   {2, 1, 2, 2, 0, 2, 14, 0},
    {3, 1, 1, 1, 0, 14, 14, 0}, {3, 1, 2, 2, 0, 2, 30, 0},  {1, 2, 1, 0, 3, 2, 6, 0},   {1, 2, 2, 0, 1, 6, 6, 0},
    {1, 2, 3, 0, 2, 2, 14, 0}, {2, 2, 1, 1, 3, 6, 14, 0},  {2, 2, 2, 1, 2, 6, 30, 0},  {2, 2, 3, 2, 1, 6, 30, 0},
    {2, 2, 4, 2, 3, 2, 30, 0}, {2, 2, 5, 2, 2, 2, 62, 0},  {3, 2, 1, 1, 3, 14, 30, 0}, {3, 2, 2, 1, 2, 14, 62, 0},
    {3, 2, 3, 2, 1, 6, 62, 0}, {3, 2, 4, 2, 3, 2, 62, 0},  {1, 3, 1, 0, 2, 2, 30, 0},  {1, 3, 2, 0, 1, 14, 14, 0},
    {1, 3, 3, 0, 3, 2, 14, 0}, {2, 3, 1, 1, 2, 6, 62, 0},  {2, 3, 2, 2, 1, 14, 62, 0}, {2, 3, 4, 1, 3, 6, 30, 0},
    {2, 3, 5, 2, 3, 2, 62, 0}, {1, 4, 1, 0, 2, 2, 62, 0},  {1, 4, 2, 0, 3, 2, 30, 0},  {1, 4, 3, 0, 1, 30, 30, 0},
};

// The schemes the set-up builds: function ids as index << 8 | number, in
// relay slot order.
constexpr SchemaListenEintrag Liste[SCHEMA_CODES] = {
    {1, 1, 4, {}, {}},
    {111, 1, 4, {0x0004}, {{1, 1}}},
    {121, 0, 4, {0x0004, 0x0208}, {{1, 1}}},
    {122, 1, 6, {0x0106, 0x0206}, {{1, 1}, {2, 2}}},
    {123, 1, 4, {0x0004, 0x0107, 0x0207}, {{1, 1}}},
    {131, 1, 4, {0x0004, 0x0107, 0x0207, 0x0307}, {{1, 1}}},
    {132, 1, 6, {0x0106, 0x0206, 0x0306}, {{1, 1}, {2, 2}, {3, 3}}},
    {133, 0, 4, {0x0004, 0x0108, 0x0208}, {{1, 1}}},
    {141, 1, 4, {0x0004, 0x0107, 0x0207, 0x0307, 0x0407}, {{1, 1}}},
    {142, 0, 4, {0x0004, 0x0108, 0x0208, 0x0308}, {{1, 1}}},
    {143, 1, 6, {0x0106, 0x0206, 0x0306, 0x0406}, {{1, 1}, {2, 2}, {3, 3}, {4, 4}}},
    {151, 1, 4, {0x0004, 0x0107, 0x0207, 0x0307, 0x0407, 0x0507}, {{1, 1}}},
    {152, 0, 4, {0x0004, 0x0108, 0x0208, 0x0308, 0x0408}, {{1, 1}}},
    {153, 1, 6, {0x0106, 0x0206, 0x0306, 0x0406, 0x0506}, {{1, 1}, {2, 2}, {3, 3}, {4, 4}, {5, 0}}},
    {211, 1, 2, {0x0102, 0x0202}, {{1, 1}, {2, 2}}},
    {212, 1, 4, {0x0103, 0x0203, 0x0004}, {{3, 1}}},
    {221, 0, 2, {0x0102, 0x0202, 0x0208}, {{1, 1}, {2, 2}}},
    {222, 1, 2, {0x0102, 0x0202, 0x0107, 0x0207}, {{1, 1}, {2, 2}}},
    {223, 1, 6, {0x0103, 0x0203, 0x0106, 0x0206}, {{3, 1}, {4, 2}}},
    {224, 0, 4, {0x0103, 0x0203, 0x0004, 0x0208}, {{3, 1}}},
    {225, 1, 4, {0x0103, 0x0203, 0x0004, 0x0107, 0x0207}, {{3, 1}}},
    {231, 1, 2, {0x0102, 0x0202, 0x0107, 0x0207, 0x0307}, {{1, 1}, {2, 2}}},
    {232, 1, 6, {0x0106, 0x0206, 0x0306, 0x0103, 0x0203}, {{1, 1}, {2, 2}, {3, 3}}},
    {233, 1, 4, {0x0103, 0x0203, 0x0004, 0x0107, 0x0207, 0x0307}, {{3, 1}}},
    {234, 0, 2, {0x0102, 0x0202, 0x0108, 0x0208}, {{1, 1}, {2, 2}}},
    {235, 0, 4, {0x0103, 0x0203, 0x0004, 0x0108, 0x0208}, {{3, 1}}},
    {241, 1, 2, {0x0102, 0x0202, 0x0107, 0x0207, 0x0307, 0x0407}, {{1, 1}, {2, 2}}},
    {242, 0, 2, {0x0102, 0x0202, 0x0108, 0x0208, 0x0308}, {{1, 1}, {2, 2}}},
    {243, 1, 6, {0x0106, 0x0206, 0x0306, 0x0406, 0x0103, 0x0203}, {{1, 1}, {2, 2}, {3, 3}, {4, 4}}},
    {244, 1, 4, {0x0103, 0x0203, 0x0004, 0x0107, 0x0207, 0x0307, 0x0407}, {{3, 1}}},
    {245, 0, 4, {0x0103, 0x0203, 0x0004, 0x0108, 0x0208, 0x0308}, {{3, 1}}},
    {311, 1, 2, {0x0102, 0x0202, 0x0302}, {{1, 1}, {2, 2}, {3, 3}}},
    {312, 1, 4, {0x0103, 0x0203, 0x0004, 0x0303}, {{3, 1}}},
    {321, 0, 2, {0x0102, 0x0202, 0x0208, 0x0302}, {{1, 1}, {2, 2}, {4, 3}}},
    {322, 1, 2, {0x0102, 0x0202, 0x0107, 0x0207, 0x0302}, {{1, 1}, {2, 2}, {5, 3}}},
    {323, 1, 6, {0x0103, 0x0203, 0x0106, 0x0206, 0x0303}, {{3, 1}, {4, 2}}},
    {324, 0, 4, {0x0103, 0x0203, 0x0004, 0x0208, 0x0303}, {{3, 1}}},
    {325, 1, 4, {0x0103, 0x0203, 0x0004, 0x0107, 0x0207, 0x0303}, {{3, 1}}},
    {331, 1, 2, {0x0102, 0x0202, 0x0107, 0x0207, 0x0307, 0x0302}, {{1, 1}, {2, 2}, {6, 3}}},
    {332, 1, 6, {0x0106, 0x0206, 0x0306, 0x0103, 0x0203, 0x0303}, {{1, 1}, {2, 2}, {3, 3}}},
    {333, 1, 4, {0x0103, 0x0203, 0x0004, 0x0107, 0x0207, 0x0307, 0x0303}, {{3, 1}}},
    {334, 0, 2, {0x0102, 0x0202, 0x0108, 0x0208, 0x0302}, {{1, 1}, {2, 2}, {5, 3}}},
    {335, 0, 4, {0x0103, 0x0203, 0x0004, 0x0108, 0x0208, 0x0303}, {{3, 1}}},
    {341, 1, 2, {0x0102, 0x0202, 0x0107, 0x0207, 0x0307, 0x0407, 0x0302}, {{1, 1}, {2, 2}, {7, 3}}},
    {342, 0, 2, {0x0102, 0x0202, 0x0108, 0x0208, 0x0308, 0x0302}, {{1, 1}, {2, 2}, {6, 3}}},
    {343, 1, 6, {0x0106, 0x0206, 0x0306, 0x0406, 0x0103, 0x0203, 0x0303}, {{1, 1}, {2, 2}, {3, 3}, {4, 4}}},
    {344, 1, 4, {0x0103, 0x0203, 0x0004, 0x0107, 0x0207, 0x0307, 0x0407, 0x0303}, {{3, 1}}},
    {345, 0, 4, {0x0103, 0x0203, 0x0004, 0x0108, 0x0208, 0x0308, 0x0303}, {{3, 1}}},
};

// Serves as code and as full number alike, since 1 splits into 0, 0 and 1, which gives code 1
// again.
constexpr int32_t CodeOhneSolar = 1;
// Must stay the largest code in Liste; the set-up treats any code above it as unknown, even if
// Liste had an entry for it.
constexpr int32_t HoechsterCode = 345;
// The function of the holiday's excess-heat relay, and of the flow and
// return sensors.
constexpr uint8_t UeberwaermeFunktion = 18;
constexpr uint8_t VorlaufFunktion = 5;
constexpr uint8_t RuecklaufFunktion = 6;

// Gives the address of a value's own storage, or null for an id without a descriptor. The cast is
// unchecked, so T must be the type the value is really stored as.
template <typename T>
T* Variable(ValueId Id) {
  const ValueDescriptor* D = Value_FindDescriptor(Id);
  return D != nullptr ? static_cast<T*>(D->Target.Variable()) : nullptr;
}

int32_t Code(int32_t AA, int32_t BB, int32_t CC) { return AA * 100 + BB * 10 + CC; }

// A negative wanted digit stands for any; 0 is a real digit and matches only 0.
bool Passt(int32_t Soll, int32_t Ist) { return Soll < 0 || Soll == Ist; }

// The scheme relay slot's record: function id and actuator record.
void LeereSlot(int32_t Slot) {
  // Function id 0 marks the slot as unused, and record number 0 tells Schema_ApplySystemId that
  // there is nothing to release.
  App_SetzeWert(Value_IdOf(Slot, Solar_RelaisWert::Funktion), 0, 1);
  App_SetzeWert(Value_IdOf(Slot, Solar_RelaisWert::Nr), 0, 1);
}

// Selection goes by name prefix, so a new value whose name starts with "Solar_" joins the reset
// unless it is excluded here. A value without a name is left alone.
bool IstSolarEinstellung(const char* Name) {
  // The solar system's own values; the optional functions, the scheme
  // number and the restart flag of the function control stay.
  return Name != nullptr && std::strncmp(Name, "Solar_", 6) == 0 && std::strncmp(Name, "Solar_Wf", 8) != 0 &&
         std::strcmp(Name, "Solar_SystemId") != 0 && std::strcmp(Name, "Solar_Funktionskontrolle_Neustarts_Erkannt") != 0;
}

// The solar settings back to their defaults, the solar volatile values
// cleared.
void SetzeSolarZurueck() {
  // Id 0 both starts the walk and ends it.
  for (ValueId Id = Value_GetNextId(0); Id != 0; Id = Value_GetNextId(Id)) {
    if (IstSolarEinstellung(Value_GetName(Id))) App_SetzeWertZurueck(Id);
  }
}

}  // namespace

const SchemaEintrag* Schema_GetTabelle() { return Tabelle; }
const SchemaListenEintrag* Schema_GetListe() { return Liste; }

const SchemaListenEintrag* Schema_FindeCode(int32_t Code) {
  for (const SchemaListenEintrag& E : Liste) {
    if (E.Code == Code) return &E;
  }
  return nullptr;
}

// Takes two decimal digits per part: 20304 gives AA 2, BB 3 and CC 4. A caller may pass null for a
// part it does not need.
void Schema_SplitNumber(uint32_t Nummer, int32_t* AA, int32_t* BB, int32_t* CC) {
  if (AA != nullptr) *AA = static_cast<int32_t>(Nummer / 10000 % 100);
  if (BB != nullptr) *BB = static_cast<int32_t>(Nummer / 100 % 100);
  if (CC != nullptr) *CC = static_cast<int32_t>(Nummer % 100);
}

// The loop does not stop at a match, which is what lets a later row override an earlier one with
// the same digits.
const SchemaEintrag* Schema_FindRow(int32_t AA, int32_t BB, int32_t CC) {
  const SchemaEintrag* Treffer = nullptr;
  for (const SchemaEintrag& Z : Tabelle) {
    if (Z.AA == AA && Z.BB == BB && Z.CC == CC) Treffer = &Z;
  }
  return Treffer;
}

// A later row replaces the best one only if it is not lower in the digits left open. For (1, 2,
// -1) the variants 1, 2 and 3 follow each other and 3 wins. For (2, -1, -1) the row 2/3/1 does not
// displace 2/2/5, because its variant is lower, but 2/3/5 does.
const SchemaEintrag* Schema_FindBestRow(int32_t AA, int32_t BB, int32_t CC) {
  const SchemaEintrag* Beste = nullptr;
  for (const SchemaEintrag& Z : Tabelle) {
    if (!Passt(AA, Z.AA) || !Passt(BB, Z.BB) || !Passt(CC, Z.CC)) continue;
    if (Beste == nullptr) {
      Beste = &Z;
      continue;
    }
    if (AA < 0 && Z.AA < Beste->AA) continue;
    // With AA open and BB given, all the rows that get here share the same BB, so only AA and the
    // variant decide.
    const bool BBGut = (AA < 0 && BB >= 0) || Z.BB >= Beste->BB;
    const bool CCGut = CC < 0 ? Z.CC >= Beste->CC : Z.CC == CC;
    if (BBGut && CCGut) Beste = &Z;
  }
  return Beste;
}

void Schema_GetRowFields(uint32_t Nummer, int32_t* Byte3, int32_t* Byte4) {
  int32_t AA = 0, BB = 0, CC = 0;
  Schema_SplitNumber(Nummer, &AA, &BB, &CC);
  const SchemaEintrag* Z = Schema_FindRow(AA, BB, CC);
  if (Byte3 != nullptr) *Byte3 = Z != nullptr ? Z->Byte3 : 0;
  if (Byte4 != nullptr) *Byte4 = Z != nullptr ? Z->Byte4 : 0;
}

// The variant digits of the input are ignored: 20201 and 20200 both give 20205. When no row has
// this AA and BB, the result is 0, also through Variante.
uint32_t Schema_GetLastVariant(uint32_t Nummer, uint32_t* Variante) {
  int32_t AA = 0, BB = 0;
  Schema_SplitNumber(Nummer, &AA, &BB, nullptr);
  const SchemaEintrag* Z = Schema_FindBestRow(AA, BB, -1);
  const uint32_t Ergebnis = Z != nullptr ? static_cast<uint32_t>(AA * 10000 + BB * 100 + Z->CC) : 0;
  if (Variante != nullptr) *Variante = Ergebnis;
  return Ergebnis;
}

// Returns a snapshot by value, so a slot changed afterwards does not show in it.
// Schema_ApplySystemId relies on this to fetch the record number before it empties the slot.
SchemaRelaisSlot Schema_GetRelaisSlot(int32_t N) {
  if (N < 1 || N > Solar_Relais_LastNumber) N = 1;
  return {static_cast<uint16_t>(Value_GetMember(N, Solar_RelaisWert::Funktion)),
          static_cast<int8_t>(Value_GetMember(N, Solar_RelaisWert::Nr))};
}

int32_t Schema_KollektorSensor(int32_t Feld) {
  // Index 0 is only a filler so that fields count from 1: field 2 reads sensor 6 and field 3
  // sensor 8.
  static constexpr int32_t Sensoren[] = {0, 1, 6, 8};
  return Feld >= 1 && Feld <= 3 ? Sensoren[Feld] : 0;
}

int32_t Schema_SpeicherSensor(int32_t Speicher, int32_t Kollektorfelder) {
  static constexpr int32_t Sensoren[] = {0, 2, 4, 5, 6, 7};
  if (Speicher < 1 || Speicher > 5) return 0;
  // With a second collector field on S6 the fourth store moves to S7.
  if (Speicher == 4 && Kollektorfelder >= 2) return 7;
  // Store 5 is on sensor 7 as well. That does not clash with a moved store 4, because the
  // five-store schemes in Liste all have a single collector field.
  return Sensoren[Speicher];
}

void Schema_BaueSolarsystem(ZccUmgebung* Umgebung, uint32_t Nummer) {
  // The group's classes and objects are the solar system's own.
  Solar_DefiniereKlassen(Umgebung);
  int32_t AA = 0, BB = 0, CC = 0;
  Schema_SplitNumber(Nummer, &AA, &BB, &CC);
  // 20304 becomes code 234 and is found; 19999 becomes 100 + 990 + 99 = 1189 and is turned down by
  // the upper limit before the search.
  const SchemaListenEintrag* E = Code(AA, BB, CC) <= HoechsterCode ? Schema_FindeCode(Code(AA, BB, CC)) : nullptr;
  if (E == nullptr) {
    // A number from outside (the host's raw writes, an old settings file)
    // must not stop the controller: it runs without a solar circuit.
    ZCC_MELDE(Umgebung, "Schema_BaueSolarsystem", Pfad, ZVM_ERROR_RANGE, Id_Solar_SystemId);
    // The entry is used below without a null check, so Liste must always contain code 1. Nummer
    // and its digits are replaced too, so that the figures stored at the end describe the scheme
    // actually built.
    E = Schema_FindeCode(CodeOhneSolar);
    Nummer = CodeOhneSolar;
    Schema_SplitNumber(Nummer, &AA, &BB, &CC);
  }

  // Runs over every field, not just the scheme's own, so that sensors left from a larger scheme
  // are set to 0. The store loop does the same.
  for (int32_t Feld = 1; Feld <= Solar_Kol_LastNumber; ++Feld) {
    App_SetzeWert(Value_IdOf(Feld, Solar_KolWert::Sensor1_Nr), Feld <= AA ? Schema_KollektorSensor(Feld) : 0, 1);
  }
  for (int32_t Speicher = 1; Speicher <= Solar_Sp_LastNumber; ++Speicher) {
    App_SetzeWert(Value_IdOf(Speicher, Solar_SpWert::Sensor1_Nr),
                  Speicher <= BB ? Schema_SpeicherSensor(Speicher, AA) : 0, 1);
  }

  // Relay slot k of the scheme always drives controller relay k.
  int32_t Slot = 1;
  // The limit has to be tested before the entry is read: code 344 fills all eight places and has
  // no terminating 0.
  for (; Slot <= SCHEMA_MAX_RELAIS && E->Relais[Slot - 1] != 0; ++Slot) {
    const uint16_t Id = E->Relais[Slot - 1];
    App_SetzeWert(Value_IdOf(Slot, Solar_RelaisWert::Funktion), Id, 1);
    App_SetzeWert(Value_IdOf(Slot, Solar_RelaisWert::Nr), Aktoren_BelegeAktor(Umgebung, Id, Slot), 1);
    // Gets the address of the stored record number, not a copy, so the number must have been
    // written by the line before. The int8_t must match the type of that value.
    Aktoren_VerbindeAktor(Umgebung, 1, Variable<int8_t>(Value_IdOf(Slot, Solar_RelaisWert::Nr)));
    Solar_NotiereAktorFunktion(Umgebung, Id);
  }
  // Carries on from the first slot the scheme did not fill, up to the last one, so that no
  // function of a previous scheme remains.
  for (; Slot <= Solar_Relais_LastNumber; ++Slot) LeereSlot(Slot);

  App_SetzeWert(Id_Solar_VorlaufSensor_Funktion,
                Aktoren_VerbindeSensorWennAktiv(Umgebung, Value_GetNumber(Id_Solar_OVorlaufSensor),
                                                Variable<int8_t>(Id_Solar_VorlaufSensor_Nr), VorlaufFunktion, 0),
                1);
  App_SetzeWert(Id_Solar_RuecklaufSensor_Funktion,
                Aktoren_VerbindeSensorWennAktiv(Umgebung, Value_GetNumber(Id_Solar_ORuecklaufSensor),
                                                Variable<int8_t>(Id_Solar_RuecklaufSensor_Nr), RuecklaufFunktion, 0),
                1);
  App_SetzeWert(Id_Solar_Urlaubsfunktion_Ueberwaermeabfuhr_Relais1_Funktion,
                App_BildeFunktionsId(UeberwaermeFunktion, 0), 0);
  Solar_DefiniereObjekte(Umgebung, AA, BB);

  ZccAnwendungsFelder& A = Umgebung->Anwendung;
  // Written after the fallback, so an unknown number appears here as 1. The highest number in the
  // list, 30405, still fits the 16 bits.
  A.Systemcode = static_cast<uint16_t>(Nummer);
  A.Kollektorfelder = static_cast<uint8_t>(AA);
  A.Speicher = static_cast<uint8_t>(BB);
  A.ParallelLadung = E->Parallel;
  A.PumpenFunktion = E->PumpenFunktion;
  Zcc_AktualisiereBloecke(Umgebung, 1, 0, 1);
}

void Schema_Einrichten(ZccUmgebung* Umgebung, uint32_t Systemcode) { Schema_BaueSolarsystem(Umgebung, Systemcode); }

// Reads only the figures the last set-up left in the environment, so it has to run after
// Schema_BaueSolarsystem.
Zvm_Error Solar_AktualisiereModul(ZccUmgebung* Umgebung) {
  const ZccAnwendungsFelder& A = Umgebung->Anwendung;
  // One field or store alone is unnumbered (1); several are numbered from 2.
  auto Name = [](int32_t I, int32_t Anzahl) { return I > Anzahl ? 0 : (Anzahl == 1 ? 1 : I + 1); };
  // Three fields get the names 2, 3 and 4, a single field gets 1, and slots beyond the count get
  // 0.
  for (int32_t Feld = 1; Feld <= Solar_Kol_LastNumber; ++Feld) {
    Value_SetMemberRaw(Feld, Solar_KolWert::Name, Name(Feld, A.Kollektorfelder));
  }
  for (int32_t Speicher = 1; Speicher <= Solar_Sp_LastNumber; ++Speicher) {
    Value_SetMemberRaw(Speicher, Solar_SpWert::Name, Name(Speicher, A.Speicher));
  }
  Value_SetRawById(Id_Solar_ParallelbeladungMoeglich, A.ParallelLadung);
  return ZVM_OK;
}

void Schema_VerbindeAktorMitAusgang(int32_t Relais, int32_t Ausgang, int32_t Aktor) {
  // A scheme slot without a record has number 0; nothing is written then, neither for the relay
  // nor for the output.
  if (Aktor < 1 || Aktor > Aktor_LastNumber) return;
  App_SetzeWert(Value_IdOf(Aktor, AktorWert::AusgangNr), Ausgang, 0);
  if (Relais >= 1 && Relais <= Relais_LastNumber) {
    // Equal limits of 100 with the speed option off make the relay a plain switch, leaving speed
    // control to the output.
    App_SetzeWert(Value_IdOf(Relais, RelaisWert::MinDrehzahl), 100, 0);
    App_SetzeWert(Value_IdOf(Relais, RelaisWert::MaxDrehzahl), 100, 0);
    App_SetzeWert(Value_IdOf(Relais, RelaisWert::ODrehzahl), 0, 0);
    App_SetzeWert(Value_IdOf(Relais, RelaisWert::OAdapter), 0, 0);
  }
  // Output 0, as in the pair {5, 0} of code 153, skips this part, and the record has been given
  // output 0 above.
  if (Ausgang >= 1 && Ausgang <= Ausgang_LastNumber) {
    App_SetzeWert(Value_IdOf(Ausgang, AusgangWert::MinDrehzahl), 20, 0);
    App_SetzeWert(Value_IdOf(Ausgang, AusgangWert::Signal), 0, 0);
    App_SetzeWert(Value_IdOf(Ausgang, AusgangWert::Profil), 0, 0);
    App_SetzeWert(Value_IdOf(Ausgang, AusgangWert::ODrehzahl), 1, 0);
  }
}

void Schema_ApplySystemId(ZccUmgebung* U, uint32_t Nummer) {
  // The old scheme gives its records back.
  for (int32_t Slot = 1; Slot <= Solar_Relais_LastNumber; ++Slot) {
    const int32_t Aktor = Schema_GetRelaisSlot(Slot).Nr;
    if (Aktor > 0) Aktoren_GebeAktorFrei(U, Aktor);
    LeereSlot(Slot);
  }
  // What groups 3 to 7 took, before the new scheme claims its relays.
  const uint16_t Relais = U->Anwendung.RelaisBelegtNachGruppe7 ^ U->Anwendung.RelaisBelegtNachGruppe2;
  // Both masks must be taken before App_KonfiguriereMitSchema, which clears the four fields they
  // come from. The exclusive or keeps the bits that differ: 0011 after group 2 and 1011 after
  // group 7 leave 1000, which is relay 4.
  const uint16_t Ausgaenge = U->Anwendung.AusgaengeBelegtNachGruppe7 ^ U->Anwendung.AusgaengeBelegtNachGruppe2;
  App_KonfiguriereMitSchema(U, 1, Nummer);
  int32_t AA = 0, BB = 0, CC = 0;
  Schema_SplitNumber(Nummer, &AA, &BB, &CC);
  // Null for codes that are in Liste but not in Tabelle, such as 151; the output mask below then
  // counts as 0.
  const SchemaEintrag* Zeile = Schema_FindRow(AA, BB, CC);
  const uint16_t KonfliktRelais = Relais & U->Anwendung.RelaisBelegtNachEinrichtung;
  const uint16_t KonfliktAusgaenge =
      Ausgaenge & ((Zeile != nullptr ? Zeile->AusgangsMaske : 0) | U->Anwendung.AusgaengeBelegtNachEinrichtung);
  // Has to come before the presets are applied further down, or it would wipe the solar settings
  // among them.
  SetzeSolarZurueck();
  if (KonfliktRelais != 0 || KonfliktAusgaenge != 0) {
    // The functions keep their ids; their relay or output is chosen anew.
    for (int32_t Aktor = 1; Aktor <= Aktor_LastNumber; ++Aktor) {
      const int32_t R = Value_GetMember(Aktor, AktorWert::RelaisNr);
      const int32_t A = Value_GetMember(Aktor, AktorWert::AusgangNr);
      // Bit n - 1 stands for relay or output n, so a conflict mask of 0110 hits records on 2 and
      // 3. Number 0 means not connected and never matches.
      const bool Trifft = (R >= 1 && R <= 10 && (KonfliktRelais >> (R - 1) & 1)) ||
                          (A >= 1 && A <= 10 && (KonfliktAusgaenge >> (A - 1) & 1));
      if (!Trifft) continue;
      // The id is read before the release and written back after it, so the record keeps its
      // function while giving up its place.
      const int32_t Id = Value_GetMember(Aktor, AktorWert::Funktion);
      Aktoren_GebeAktorFrei(U, Aktor);
      App_SetzeWert(Value_IdOf(Aktor, AktorWert::Funktion), Id, 0);
    }
  }
  App_SetzeWert(Id_Solar_SystemId, static_cast<int32_t>(Nummer), 0);
  // One bit per store, so three stores give 7 and no store gives 0. The count comes from the
  // set-up above, so this line cannot move ahead of it.
  App_SetzeWert(Id_Solar_Funktionskontrolle_SpeicherMaximal_SpeicherMaske, (1 << U->Anwendung.Speicher) - 1, 0);
  // The first full run claims the scheme's records again, which the pairs below need: they read
  // each record number from its relay slot.
  App_KonfiguriereKopie(U);
  App_AktualisiereKonfiguration(U);
  if (const SchemaListenEintrag* E = Schema_FindeCode(AA * 100 + BB * 10 + CC)) {
    for (const auto& Paar : E->Paare) {
      // Relay 0 ends a shorter list; code 153 uses all five pairs and ends with the array.
      if (Paar[0] == 0) break;
      // The first number of a pair serves as relay and as scheme slot, which works because slot k
      // drives relay k.
      Schema_VerbindeAktorMitAusgang(Paar[0], Paar[1], Value_GetMember(Paar[0], Solar_RelaisWert::Nr));
    }
  }
  Schema_ApplySchemePresetsByEdition(Nummer, 0, 0);
  // The pairs and presets changed settings after the first run, so the whole configuration is run
  // once more for them to take effect.
  App_KonfiguriereKopie(U);
  App_AktualisiereKonfiguration(U);
}
