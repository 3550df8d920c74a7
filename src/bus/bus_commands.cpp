// What the bus task does with the packets it receives. On UART 0: parameter
// commands addressed to the controller (read and write values by id, storage
// keys, a checksum over a range of values, a remote session for bulk
// writes), the extension modules' and the room controllers' answers. On
// UART 1: a remote temperature out of the display unit's block list, and
// the production test's echo.
//
// Everything here is outside input: ids, sub-indexes, frame indexes and
// block counts are checked before they index anything, and writes by id are
// checked against the value's type and nominal range, a plain write also as
// the editors check it.
#include <cstring>

#include "bus/bus_task.h"
#include "control/common/actuator_records.h"
#include "control/common/control_hooks.h"
#include "control/common/sensors.h"
#include "presets/scheme_presets.h"
#include "ranges/range_contract.h"
#include "ui/menu/menu_engine.h"
#include "ui/screens/anzeige.h"
#include "util/crc.h"
#include "values/named_values.h"
#include "values/settings.h"
#include "values/value_info.h"
#include "values/value_store.h"

namespace {

constexpr uint16_t MODUL_ERSTE_ADRESSE = BUS_ADRESSE_MODUL_BASIS + 1;
constexpr uint16_t MODUL_LETZTE_ADRESSE = BUS_ADRESSE_MODUL_BASIS + 5;
constexpr int32_t MODUL_RAHMEN = 6;
constexpr int32_t RAUMREGLER_RAHMEN = 2;
constexpr int32_t RAUMREGLER_ANZAHL = 7;
constexpr int16_t FERNFUEHLER_GRENZE = 7999;
constexpr uint8_t FERNFUEHLER_ART = 21;
constexpr uint8_t FERNFUEHLER_ART_QUELLE = 1;
// What 0x1300 and the production test's 0x1300 answer.
constexpr uint32_t KENNUNG_BEFEHLSSATZ = 174;
constexpr uint32_t KENNUNG_PRODUKTIONSTEST = 32;

uint32_t U32(const uint8_t* B) {
  return uint32_t{B[0]} | uint32_t{B[1]} << 8 | uint32_t{B[2]} << 16 | uint32_t{B[3]} << 24;
}
int16_t S16(const uint8_t* B) { return static_cast<int16_t>(B[0] | B[1] << 8); }

// The byte offset a sub-index names in a byte block.
uint32_t Versatz(uint8_t Unterindex) { return (uint32_t{Unterindex} * 4) & 0x3FC; }

bool IstBlob(const ValueDescriptor* D) { return (D->Type & 0xF000) == VALUE_TYPE_BLOB; }

// Why a write of a number by id is refused: 0 when it may be written,
// BUS_ERGEBNIS_ABGELEHNT for a value that has no number of its own to write
// (computed, alias, group node, byte block), BUS_ERGEBNIS_VERSATZ for a
// number outside the type or the value's nominal range, and with NachAnlage
// for one that the checked write of the editors, the host and the remote
// procedures refuses (the range the plant gives now: a store's rank up to
// the stores there are). A peer writes whole configurations back, so what
// the controller's own set-up stores beyond the static range (function ids,
// instance numbers) is taken as well.
int32_t PruefeZahl(ValueId Id, const ValueDescriptor* D, int32_t Wert, bool NachAnlage) {
  if (!ValueType_IsNumber(D->Type)) return BUS_ERGEBNIS_ABGELEHNT;
  if (!ValueType_FitsNumber(D->Type, Wert)) return BUS_ERGEBNIS_VERSATZ;
  ValueInfo Info;
  ValueInfo_Clear(&Info);
  Info.Flags = VALUE_INFO_STATIC_ONLY;
  Value_GetInfo(Id, D, Wert, &Info, 0);
  // A value that nothing describes has no range beyond its type.
  if (Info.Kind == 0) return 0;
  // A preset number the device lacks would only wipe the settings.
  if (Id == Id_Schema && !Schema_IsPresetOffered(Wert)) return BUS_ERGEBNIS_ABGELEHNT;
  if (Wert < Info.NominalMin || Wert > Info.NominalMax || Info.NominalMin == Info.NominalMax) {
    return Range_IsSetUpForm(Id, Info, Wert) ? 0 : BUS_ERGEBNIS_VERSATZ;
  }
  if (NachAnlage && Bus_PruefeWertWieEditor(Id, Wert) < 0) return BUS_ERGEBNIS_VERSATZ;
  return 0;
}

// Copies up to 4 bytes of the value into the blob from the offset on,
// stopping at the blob's end; the bytes copied.
uint32_t SchreibeBlob(const ValueDescriptor* D, uint32_t Offset, uint32_t Wert) {
  const uint32_t Laenge = ValueType_ByteBlockLength(D->Type);
  if (Offset >= Laenge) return 0;
  const uint32_t Anzahl = Laenge - Offset < 4 ? Laenge - Offset : 4;
  auto* Ziel = static_cast<uint8_t*>(D->Target.Variable()) + Offset;
  for (uint32_t i = 0; i < Anzahl; ++i) Ziel[i] = static_cast<uint8_t>(Wert >> (8 * i));
  return Anzahl;
}

uint32_t LeseBlob(const ValueDescriptor* D, uint32_t Offset) {
  const uint32_t Laenge = ValueType_ByteBlockLength(D->Type);
  uint32_t Wert = 0;
  const auto* Quelle = static_cast<const uint8_t*>(D->Target.Variable());
  for (uint32_t i = 0; i < 4 && Offset + i < Laenge; ++i) Wert |= uint32_t{Quelle[Offset + i]} << (8 * i);
  return Wert;
}

// What a read shows of a value; the operator code never leaves the device.
uint32_t Zeige(ValueId Id, const ValueDescriptor* D) {
  if (Id == Id_Bedienercode) return 0;
  return static_cast<uint32_t>(Value_Get(Id, D, 1));
}

void Antworte(uint16_t Ziel, uint16_t Befehl, uint16_t Id, uint32_t Wert) {
  Bus_SendePaket20(0, Ziel, Befehl, Id, Wert);
}

void Schreibe(uint16_t Quelle, uint8_t Unterindex, ValueId Id, uint32_t Wert) {
  BusTask.Startverzoegerung = BUS_STARTVERZOEGERUNG;
  const ValueDescriptor* D = Value_FindDescriptor(Id);
  if (D == nullptr) return;
  const uint16_t Befehl = static_cast<uint16_t>(0x0100 + Unterindex);
  if (IstBlob(D)) {
    const uint32_t Offset = Versatz(Unterindex);
    if (uint32_t Anzahl = SchreibeBlob(D, Offset, Wert)) {
      // A byte block has no size of its own for the change report.
      Settings_MarkChanged(static_cast<uint8_t*>(D->Target.Variable()) + Offset, Anzahl, 0);
    }
    Value_Set(Id, D, static_cast<int32_t>(Wert));
    Antworte(Quelle, Befehl, Id, Wert);
    return;
  }
  if (Unterindex != 0) {
    Antworte(Quelle, Befehl, Id, 0);
    return;
  }
  // A refused write leaves the value as it was, and the answer shows it.
  if (PruefeZahl(Id, D, static_cast<int32_t>(Wert), true) == 0) Value_Set(Id, D, static_cast<int32_t>(Wert));
  Antworte(Quelle, Befehl, Id, Zeige(Id, D));
}

void Lese(uint16_t Quelle, uint8_t Unterindex, ValueId Id) {
  BusTask.Startverzoegerung = BUS_STARTVERZOEGERUNG;
  const uint16_t Befehl = static_cast<uint16_t>(0x0100 + Unterindex);
  if (Id == 0) {
    Antworte(Quelle, Befehl, 0, Unterindex == 0 ? BUS_BUILD_ZEIT : 0);
    return;
  }
  const ValueDescriptor* D = Value_FindDescriptor(Id);
  if (D == nullptr) return;
  uint32_t Wert = 0;
  if (IstBlob(D)) {
    Wert = LeseBlob(D, Versatz(Unterindex));
  } else if (Unterindex == 0) {
    Wert = Zeige(Id, D);
  }
  Antworte(Quelle, Befehl, Id, Wert);
}

// ---- The remote session.

bool SitzungLaeuft() { return BusTask.SitzungDauer > 0; }

// The busy page while the session writes, from the main menu or on top of
// the page shown.
void ZeigeBeschaeftigt() {
  if (Menu_GetCurrentMenuId() == MENU_ID_BUSY || Menu_IsMenuOnStack(MENU_ID_BUSY)) return;
  if (Menu_IsMenuOnStack(MENU_ID_MAIN)) {
    for (int32_t i = 0; i < MENU_STACK_CAPACITY && Menu_GetCurrentMenuId() != MENU_ID_MAIN; ++i) Menu_Back();
  }
  if (Menu_GetCurrentMenuId() == MENU_ID_MAIN) Menu_EnterMenu(MENU_ID_MAIN);
  Menu_OpenMenu(MENU_ID_BUSY);
}

int32_t OeffneSitzung(uint16_t Quelle, uint32_t Dauer) {
  if (SitzungLaeuft() && BusTask.SitzungInhaber != Quelle) return BUS_ERGEBNIS_FREMDE_SITZUNG;
  const auto Sekunden = static_cast<int32_t>(Dauer);
  if (Sekunden <= 0) return BUS_ERGEBNIS_UNTERINDEX;
  BusTask.SitzungDauer = Sekunden < BUS_SITZUNG_HOECHSTDAUER ? Sekunden : BUS_SITZUNG_HOECHSTDAUER;
  BusTask.SitzungVergangen = 0;
  BusTask.SitzungInhaber = Quelle;
  BusTask.Startverzoegerung = BUS_STARTVERZOEGERUNG;
  ZeigeBeschaeftigt();
  Settings_TakeWriteLock(&BusTask.SitzungSperre);
  return 0;
}

void BeendeSitzung() {
  BusTask.SitzungDauer = 0;
  BusTask.SitzungVergangen = 0;
  BusTask.SitzungInhaber = 0;
}

int32_t SchliesseSitzung(uint16_t Quelle) {
  if (!SitzungLaeuft()) return BUS_ERGEBNIS_KEINE_SITZUNG;
  if (BusTask.SitzungInhaber != Quelle) return BUS_ERGEBNIS_FREMDE_SITZUNG;
  BeendeSitzung();
  BusTask.Startverzoegerung = BUS_STARTVERZOEGERUNG;
  Value_SetById(Id_InbetriebnahmeAbgeschlossen, 1);
  Settings_ReleaseWriteLock(&BusTask.SitzungSperre);
  App_SpeichereEinstellungen();
  return 0;
}

int32_t SchreibeInSitzung(uint16_t Quelle, uint8_t Unterindex, ValueId Id, uint32_t Wert) {
  if (!SitzungLaeuft()) return BUS_ERGEBNIS_KEINE_SITZUNG;
  if (BusTask.SitzungInhaber != Quelle) return BUS_ERGEBNIS_FREMDE_SITZUNG;
  BusTask.SitzungVergangen = 0;
  const ValueDescriptor* D = Value_FindDescriptor(Id);
  if (D == nullptr) return BUS_ERGEBNIS_UNBEKANNT;
  if (IstBlob(D)) {
    if (SchreibeBlob(D, Versatz(Unterindex), Wert) == 0) return BUS_ERGEBNIS_VERSATZ;
  } else if (Unterindex != 0) {
    return BUS_ERGEBNIS_UNTERINDEX;
  } else {
    // A session writes a configuration in any order, the plant set up only
    // after it: the static range holds here.
    int32_t Abgelehnt = PruefeZahl(Id, D, static_cast<int32_t>(Wert), false);
    if (Abgelehnt != 0) return Abgelehnt;
    Value_SetRaw(Id, D, static_cast<int32_t>(Wert));
  }
  App_MarkiereBloeckeGeaendert(1, 1);
  return 0;
}

// ---- The checksum over a range of values.

enum : uint16_t {
  MIT_ID = 1u << 1,
  MIT_SCHLUESSEL = 1u << 2,
  MIT_DATEN = 1u << 3,
  IN_BLOCK1 = 1u << 8,
  IN_BLOCK2 = 1u << 9,
  IN_FLUECHTIG = 1u << 10,
  IN_DIAGNOSE = 1u << 11,
  ALIASE = 1u << 12,
  BERECHNETE = 1u << 13,
  KONSTANTEN = 1u << 14,
};

// Which of the place bits a value answers to.
uint16_t Ort(const ValueDescriptor* D) {
  const uint16_t Typ = D->Type;
  if (Typ == VALUE_TYPE_ALIAS) return ALIASE;
  if (Typ == VALUE_TYPE_COMPUTED) return BERECHNETE;
  if (Typ == VALUE_TYPE_GROUP) return KONSTANTEN;
  if (!ValueType_IsNumber(Typ) && !ValueType_IsByteBlock(Typ)) return 0;
  uint16_t Bits = 0;
  const ValueDescriptor* Diagnose = Value_FindDescriptor(Id_Diagnostics);
  if (Diagnose != nullptr && Diagnose->Target.Variable() == D->Target.Variable()) Bits |= IN_DIAGNOSE;
  switch (ValueStore_GetBlock(D->Target.Variable())) {
    case 1:
      return Bits | IN_BLOCK1;
    case 2:
      return Bits | IN_BLOCK2;
    case 3:
      return Bits | IN_FLUECHTIG;
    default:
      return Bits;
  }
}

uint32_t Falte(uint32_t Crc, const uint8_t* Bytes, uint32_t Anzahl) {
  for (uint32_t i = 0; i < Anzahl; ++i) Crc = Zvm_Crc32_Update(Crc, Bytes[i]);
  return Crc;
}

uint32_t FalteWort(uint32_t Crc, uint32_t Wert, uint32_t Breite) {
  uint8_t Bytes[4];
  for (uint32_t i = 0; i < Breite; ++i) Bytes[i] = static_cast<uint8_t>(Wert >> (8 * i));
  return Falte(Crc, Bytes, Breite);
}

uint32_t FalteDaten(uint32_t Crc, ValueId Id, const ValueDescriptor* D) {
  const uint16_t Typ = D->Type;
  if (Typ < VALUE_TYPE_ALIAS) {
    // Like a read, the checksum shows nothing of the operator code.
    const int32_t Wert = Id == Id_Bedienercode ? 0 : Value_Get(Id, D, 0);
    return FalteWort(Crc, static_cast<uint32_t>(Wert), 4);
  }
  const auto* Bytes = static_cast<const uint8_t*>(D->Target.Variable());
  const uint32_t Laenge = ValueType_ByteBlockLength(Typ);
  if ((Typ & 0xF000) == VALUE_TYPE_RAW) {
    // The text and its terminating 0; a text that fills its block has none.
    const void* Ende = std::memchr(Bytes, 0, Laenge);
    const uint32_t Anzahl = Ende != nullptr ? static_cast<uint32_t>(static_cast<const uint8_t*>(Ende) - Bytes) + 1 : Laenge;
    return Falte(Crc, Bytes, Anzahl);
  }
  if ((Typ & 0xF000) == VALUE_TYPE_BLOB) return Falte(Crc, Bytes, Laenge);
  return Crc;
}

}  // namespace

uint32_t Bus_PruefsummeDerWerte(uint16_t Merkmale, uint16_t ErsteId, uint16_t LetzteId) {
  uint32_t Crc = Zvm_Crc32_Init();
  for (ValueId Id = Value_GetFirstIdFrom(ErsteId); Id != 0 && Id <= LetzteId; Id = Value_GetNextId(Id)) {
    const ValueDescriptor* D = Value_FindDescriptor(Id);
    if (D == nullptr || (Ort(D) & Merkmale) == 0) continue;
    if (Merkmale & MIT_ID) Crc = FalteWort(Crc, Id, 2);
    if (Merkmale & MIT_SCHLUESSEL) Crc = FalteWort(Crc, Value_GetStorageKey(Id), 4);
    if (Merkmale & MIT_DATEN) Crc = FalteDaten(Crc, Id, D);
  }
  return Zvm_Crc32_Final(Crc);
}

int32_t Bus_EmpfangeParameterBefehl(int16_t Ziel, int16_t Quelle, int16_t Befehl, uint16_t Id, uint32_t Wert) {
  if (static_cast<uint16_t>(Ziel) != BusTask.EigeneAdresse) return 0;
  const auto Von = static_cast<uint16_t>(Quelle);
  const auto B = static_cast<uint16_t>(Befehl);
  const auto Unterindex = static_cast<uint8_t>(B & 0xFF);
  switch (B & 0xFF00) {
    case 0x0200:
    case 0x0400:
      Schreibe(Von, Unterindex, Id, Wert);
      return 0;
    case 0x0300:
      Lese(Von, Unterindex, Id);
      return 0;
    case 0x1500:
      Antworte(Von, static_cast<uint16_t>(0x1600 + Unterindex), Id,
               static_cast<uint32_t>(SchreibeInSitzung(Von, Unterindex, Id, Wert)));
      return 0;
    default:
      break;
  }
  switch (B) {
    case 0x0600:
      BusTask.Startverzoegerung = 0;
      break;
    case 0x0700:
      Bus_SetzeEingabesperre(0);
      break;
    case 0x0800:
      Bus_SetzeEingabesperre(1);
      break;
    case 0x1000:
      BusTask.Startverzoegerung = BUS_STARTVERZOEGERUNG;
      Antworte(Von, 0x1001, Id, Value_GetStorageKey(Id));
      break;
    case 0x1100:
      BusTask.Startverzoegerung = BUS_STARTVERZOEGERUNG;
      Antworte(Von, 0x1101, Value_FindIdByStorageKey(Wert), Wert);
      break;
    case 0x1300:
      Antworte(Von, 0x1301, 0, KENNUNG_BEFEHLSSATZ);
      break;
    case 0x1700:
      Antworte(Von, 0x1701, Id, Wert);
      break;
    case 0x1400:
      Antworte(Von, 0x1401, 0, static_cast<uint32_t>(OeffneSitzung(Von, Wert)));
      break;
    case 0x1402:
      Antworte(Von, 0x1403, 0, static_cast<uint32_t>(SchliesseSitzung(Von)));
      break;
    case 0x1704:
      Antworte(Von, 0x1705, Id,
               Bus_PruefsummeDerWerte(Id, static_cast<uint16_t>(Wert), static_cast<uint16_t>(Wert >> 16)));
      break;
    default:
      break;
  }
  return 0;
}

Zvm_Error Bus_TickSekunde() {
  if (!SitzungLaeuft()) return ZVM_OK;
  if (BusTask.SitzungVergangen < BusTask.SitzungDauer) {
    ++BusTask.SitzungVergangen;
    Settings_TakeWriteLock(&BusTask.SitzungSperre);
  } else {
    // Run out: the write lock lapses by its own countdown.
    BeendeSitzung();
  }
  return ZVM_OK;
}

int32_t Bus_EmpfangeModulAntwort(int16_t Ziel, int16_t Quelle, int16_t Befehl, int8_t Anzahl, int32_t Index,
                                 const uint8_t* Daten) {
  const auto Von = static_cast<uint16_t>(Quelle);
  if (static_cast<uint16_t>(Ziel) != BusTask.EigeneAdresse || static_cast<uint16_t>(Befehl) != 0x0100) return 0;
  if (Von < MODUL_ERSTE_ADRESSE || Von > MODUL_LETZTE_ADRESSE) return 0;
  // A module has six inputs: further frames would write past its part.
  if (Index >= MODUL_RAHMEN) return 0;
  const int32_t Modul = Von - BUS_ADRESSE_MODUL_BASIS;
  if (Index >= 0 && Daten != nullptr) Bus_ModulEingangswerte[MODUL_RAHMEN * (Modul - 1) + Index] = U32(Daten);
  if (Index == Anzahl - 1) Bus_ModulAlter[Modul - 1] = 0;
  return 0;
}

int32_t Bus_EmpfangeRaumreglerAntwort(int16_t, int16_t Quelle, uint8_t Befehl, uint8_t Anzahl, int32_t Index,
                                      const uint8_t* Daten) {
  const auto Von = static_cast<uint16_t>(Quelle);
  if (((Von ^ BUS_ADRESSE_RAUMREGLER_BASIS) & 0xFFF0) != 0 || Befehl != 5) return 0;
  const int32_t Rc = Von - BUS_ADRESSE_RAUMREGLER_BASIS;
  if (Rc < 1 || Rc > RAUMREGLER_ANZAHL) return 0;
  // Two frames make a report; further ones would write past the record.
  if (Index >= RAUMREGLER_RAHMEN) return 0;
  BusRaumgeraet& R = Bus_Raumgeraet[Rc - 1];
  if (Index == 0 && Daten != nullptr) {
    R.Temperatur = S16(Daten);
    R.Luftfeuchtigkeit = S16(Daten + 2);
    R.Solltemperatur = S16(Daten + 4);
    R.Betriebsart = Daten[6];
  } else if (Index == 1 && Daten != nullptr) {
    R.Druck = S16(Daten);
    R.Zustand = static_cast<uint16_t>(S16(Daten + 2));
    R.Gueltig = Daten[6];
  }
  if (Index == Anzahl - 1) R.Alter = 0;
  return 0;
}

int32_t Bus_EmpfangeFernfuehler(int16_t Ziel, int16_t Quelle, int16_t Befehl, int8_t, int32_t Index,
                                const uint8_t* Daten) {
  if (static_cast<uint16_t>(Ziel) != BUS_ADRESSE_ANZEIGE || static_cast<uint16_t>(Befehl) != 0x0100) return 0;
  if (Index < 0 || Daten == nullptr) {
    BusTask.FernBlockIndex = 0;
    BusTask.FernGefunden = false;
    return 0;
  }
  if (Index == BusTask.FernBlockIndex) {
    const uint8_t Anzahl = Daten[0];
    const uint8_t Art = Daten[1];
    BusTask.FernBlockIndex = Index + Anzahl + 1;
    BusTask.FernGefunden =
        Anzahl != 0 && (Art == FERNFUEHLER_ART ||
                        (Art == FERNFUEHLER_ART_QUELLE && static_cast<uint16_t>(Quelle) == BUS_ADRESSE_FERNFUEHLER_QUELLE));
    return 0;
  }
  if (!BusTask.FernGefunden) return 0;
  BusTask.FernGefunden = false;
  const int16_t T = S16(Daten);
  if (T >= -FERNFUEHLER_GRENZE && T <= FERNFUEHLER_GRENZE) {
    Value_SetRawById(Id_Bus_Fern_Wert_C, T);
    Value_SetRawById(Id_Bus_Fern_Wert_F, T * 9 / 5 + 320);
    Value_SetRawById(Id_Bus_Fern_Status, SENSORSTATUS_GUELTIG);
  } else {
    Value_SetRawById(Id_Bus_Fern_Wert_C, T);
    Value_SetRawById(Id_Bus_Fern_Wert_F, T);
    Value_SetRawById(Id_Bus_Fern_Status, SENSORSTATUS_FEHLER);
  }
  BusTask.FernfuehlerAlter = 0;
  return 0;
}

int32_t Bus_EmpfangeProduktionstest(int16_t Ziel, int16_t Quelle, int16_t Befehl, uint16_t Id, uint32_t Wert) {
  const ControlAppHooks& Hooks = Control_AppHooks();
  if (Hooks.IsProductionTestActive == nullptr || Hooks.IsProductionTestActive() == 0) return 0;
  const auto Von = static_cast<uint16_t>(Quelle);
  const auto B = static_cast<uint16_t>(Befehl);
  if (static_cast<uint16_t>(Ziel) == BusTask.EigeneAdresse) {
    if (B == 0x1300) {
      Bus_SendePaket20(1, Von, 0x1301, 0, KENNUNG_PRODUKTIONSTEST);
    } else if (B == 0x1700) {
      Bus_SendePaket20(1, Von, 0x1701, Id, Wert);
    } else {
      return 0;
    }
    Value_SetRawById(Id_Produktionstest_ZA_RX, Value_GetNumber(Id_Produktionstest_ZA_RX) + 1);
  } else if (Von == BusTask.EigeneAdresse) {
    Value_SetRawById(Id_Produktionstest_ZA_TX, Value_GetNumber(Id_Produktionstest_ZA_TX) + 1);
  }
  return 0;
}
