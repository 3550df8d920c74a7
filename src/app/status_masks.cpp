// The end of every control run: the sensors' minimum and maximum readings,
// the relays' and the controller's operating seconds, the error and warning
// masks, and the status LED that shows them.
#include <algorithm>
#include <iterator>

#include "app/control_steps.h"
#include "app/production_test.h"
#include "control/common/actuators.h"
#include "control/common/actuator_records.h"
#include "control/common/objects.h"
#include "control/common/sensors.h"
#include "framework/zcc_io.h"
#include "platform/components.h"
#include "values/named_values.h"
#include "values/value_access.h"

namespace {

// Both limits count seconds: the relay limit is 99999 h 59 min 59 s, the controller's is 10000
// days. A relay counter still shows its limit and restarts at 0 with the next second, while the
// controller's restarts on reaching it.
constexpr int32_t RelaisZaehlerGrenze = 359999999;
constexpr uint32_t BetriebssekundenGrenze = 864000000;
// Stored temperatures beyond this limit in either direction, and pressures above the next one,
// count as no reading.
constexpr int32_t TemperaturGrenze = 7999;
constexpr int32_t DruckGrenze = 9998;
constexpr int32_t ThDesinfektionTyp = 1;

// LED patterns.
constexpr int32_t LedFehler = 0x0202;
constexpr int32_t LedEstrichFehler = 0x0F00;
constexpr int32_t LedSchornsteinfeger = 0x0808;
constexpr int32_t LedHandbetrieb = 0x4004;
constexpr int32_t LedNormal = 0xF000;

// The messages of the solar function control: bit 0 of each message byte
// (present) feeds the current mask, bit 1 (flag kept) the unacknowledged one.
#define MELDUNG(Name, Fehler)                                                                             \
  {Id_Solar_Funktionskontrolle_##Name##_Basis_MeldungVorhanden,                                           \
   Id_Solar_Funktionskontrolle_##Name##_Basis_MerkerVorhanden, Fehler}
// An entry's position is its bit number in the masks, so the order is fixed: the eleven entries
// take bits 0..10 and the enum below goes on at 11. A twelfth entry would collide with BitSdKarte.
constexpr struct {
  ValueId Vorhanden;
  ValueId Merker;
  bool Fehler;
} Meldungen[] = {
    MELDUNG(Unterbrechung, true),    MELDUNG(Kurzschluss, true),     MELDUNG(dTZuHoch, false),
    MELDUNG(Nachtzirkulation, false), MELDUNG(VlRlVertauscht, false), MELDUNG(Volumenstromueberwachung, true),
    MELDUNG(Ueberdruck, true),       MELDUNG(Minderdruck, true),     MELDUNG(SpeicherMaximal, false),
    MELDUNG(Datenspeicher, true),    MELDUNG(Echtzeituhr, true),
};
#undef MELDUNG

enum : uint32_t {
  BitSdKarte = 1u << 11,
  BitZwillingspumpe = 1u << 12,
  BitKuehlungGesperrt = 1u << 13,
  BitDesinfektionAbgebrochen = 1u << 14,
  BitSensorUeberwachung = 1u << 15,
  BitTaupunktNotAus = 1u << 16,
  BitModulFehler = 1u << 17,
};

// Collected locally and stored at the end of the update, so that suppression can still empty all
// four masks before anyone reads them.
struct Masken {
  uint32_t AktuelleFehler;
  uint32_t AktuelleWarnungen;
  uint32_t UnquittierteFehler;
  uint32_t UnquittierteWarnungen;
};

// The minimum (maximum) when Wert lies below (above) it, or when the stored
// one is no reading.
void Tiefer(int32_t Sensor, SensorWert Glied, int32_t Wert) {
  // The range test frees a minimum that no reading could replace: with -8888 stored, a reading of
  // 250 is not lower, yet it must take over.
  const int32_t Gespeichert = Value_GetMember(Sensor, Glied);
  if (Wert < Gespeichert || Gespeichert < -TemperaturGrenze || Gespeichert > TemperaturGrenze) {
    Value_SetMemberRaw(Sensor, Glied, Wert);
  }
}

void Hoeher(int32_t Sensor, SensorWert Glied, int32_t Wert) {
  // The mirror case: a stored 8888 would block every real maximum if only the comparison decided.
  const int32_t Gespeichert = Value_GetMember(Sensor, Glied);
  if (Wert > Gespeichert || Gespeichert < -TemperaturGrenze || Gespeichert > TemperaturGrenze) {
    Value_SetMemberRaw(Sensor, Glied, Wert);
  }
}

// A stored minimum above DruckGrenze needs no test of its own, since any accepted reading lies
// below it. The maximum does need one, because no accepted reading could exceed such a value.
void DruckExtreme(int32_t Sensor, SensorDruckWert Wert, SensorDruckWert Minimum, SensorDruckWert Maximum) {
  const int32_t W = Value_GetMember(Sensor, Wert);
  if (W > DruckGrenze) return;
  if (W < Value_GetMember(Sensor, Minimum)) Value_SetMemberRaw(Sensor, Minimum, W);
  const int32_t Max = Value_GetMember(Sensor, Maximum);
  if (W > Max || Max > DruckGrenze) Value_SetMemberRaw(Sensor, Maximum, W);
}

// The type mask may have several bits set, so the branches are independent and one sensor can pass
// through more than one. Each unit keeps its own extremes, taken from the reading in that unit
// rather than converted.
void SensorStatistik(ZccUmgebung* U, int32_t Sensor) {
  const uint16_t Maske = Zcc_GetSensorTypMaske(U, Sensor);
  if (Maske & (ZCC_SENSOR_TEMPERATUR | ZCC_SENSOR_TEMPERATUR2)) {
    const SensorErgebnis E = Sensoren_GetErgebnis(Sensor);
    // A record that nothing has filled yet (status 0) holds no reading
    // either: its zeros would become the stored minimum and maximum.
    if (E.Status != SENSORSTATUS_FEHLER && E.Status != 0) {
      Tiefer(Sensor, SensorWert::MinimumWert_C, E.Wert_C);
      Hoeher(Sensor, SensorWert::MaximumWert_C, E.Wert_C);
      Tiefer(Sensor, SensorWert::MinimumWert_F, E.Wert_F);
      Hoeher(Sensor, SensorWert::MaximumWert_F, E.Wert_F);
    }
  }
  if ((Maske & ZCC_SENSOR_VOLUMENSTROM) && SensorVolumenstrom_GetValueId(Sensor) != 0) {
    const struct {
      SensorVolumenstromWert Wert, Maximum;
    } Einheiten[] = {{SensorVolumenstromWert::Wert_LpH, SensorVolumenstromWert::MaximumWert_LpH},
                     {SensorVolumenstromWert::Wert_GpH, SensorVolumenstromWert::MaximumWert_GpH}};
    // Flow has a maximum only, and an equal reading causes no write.
    for (const auto& E : Einheiten) {
      const int32_t W = Value_GetMember(Sensor, E.Wert);
      if (W > Value_GetMember(Sensor, E.Maximum)) Value_SetMemberRaw(Sensor, E.Maximum, W);
    }
  }
  if ((Maske & ZCC_SENSOR_DRUCK) && SensorDruck_GetValueId(Sensor) != 0) {
    DruckExtreme(Sensor, SensorDruckWert::Wert_Bar, SensorDruckWert::MinimumWert_Bar, SensorDruckWert::MaximumWert_Bar);
    DruckExtreme(Sensor, SensorDruckWert::Wert_Psi, SensorDruckWert::MinimumWert_Psi, SensorDruckWert::MaximumWert_Psi);
  }
  if ((Maske & ZCC_SENSOR_LUFTFEUCHTIGKEIT) && SensorLuftfeuchtigkeit_GetValueId(Sensor) != 0) {
    uint8_t Status = 0;
    // Only the status is wanted from this call; the reading itself is taken from the value table
    // below. Humidity must be explicitly valid, whereas the temperature branch accepts any status
    // except error and 0.
    Zcc_LeseSensor(U, Sensor, ZCC_SENSOR_LUFTFEUCHTIGKEIT, &Status);
    if (Status == SENSORSTATUS_GUELTIG) {
      const int32_t W = Value_GetMember(Sensor, SensorLuftfeuchtigkeitWert::Wert);
      const int32_t Min = Value_GetMember(Sensor, SensorLuftfeuchtigkeitWert::MinimumWert);
      // A negative stored minimum means that none has been recorded yet. For the maximum a
      // negative reading is compared as 0, so it does not displace a stored maximum of 0 or more.
      if (W < Min || Min < 0) Value_SetMemberRaw(Sensor, SensorLuftfeuchtigkeitWert::MinimumWert, W);
      if (std::max(W, 0) > Value_GetMember(Sensor, SensorLuftfeuchtigkeitWert::MaximumWert)) {
        Value_SetMemberRaw(Sensor, SensorLuftfeuchtigkeitWert::MaximumWert, W);
      }
    }
  }
}

// Thermal disinfection over the heating optional functions: how many there
// are, which ended their last run successfully or aborted, and the latest of
// each.
uint32_t ThDesinfektionZusammenfassen() {
  uint32_t Anzahl = 0;
  uint32_t ErfolgreichMaske = 0;
  uint32_t AbgebrochenMaske = 0;
  struct Letzte {
    bool Gefunden;
    int32_t Nr;
    uint32_t Zeit;
  } Erfolgreich{}, Abgebrochen{};
  for (int32_t Wf = Heizung_Wf_FirstNumber; Wf <= Heizung_Wf_LastNumber; ++Wf) {
    // Functions of another type or still marked NeueFunktion are left out of the count altogether.
    // One without a recorded event is counted, but adds nothing to the masks or the latest runs.
    if (Value_GetMember(Wf, Heizung_WfWert::Type) != ThDesinfektionTyp) continue;
    if (Value_GetMember(Wf, Heizung_WfWert::NeueFunktion) != 0) continue;
    ++Anzahl;
    if (Value_GetMember(Wf, Heizung_WfWert::ThDesinfektion_Status_Ereignis_Zaehler) == 0) continue;
    const int32_t Nr = Value_GetMember(Wf, Heizung_WfWert::Nr);
    const auto Zeit =
        static_cast<uint32_t>(Value_GetMember(Wf, Heizung_WfWert::ThDesinfektion_Status_Ereignis_Datum));
    // Number 3 sets bit 2, which is 4. A number outside 1..16 sets no bit, which also keeps the
    // shift within the word, but the function can still be the latest of its kind.
    const uint32_t Bit = Nr >= 1 && Nr <= 16 ? 1u << (Nr - 1) : 0;
    Letzte* Neueste = nullptr;
    // Success is asked first, so a function with both flags set counts as successful.
    if (Value_GetMember(Wf, Heizung_WfWert::ThDesinfektion_Status_ZuletztErfolgreich) != 0) {
      ErfolgreichMaske |= Bit;
      Neueste = &Erfolgreich;
    } else if (Value_GetMember(Wf, Heizung_WfWert::ThDesinfektion_Status_ZuletztAbgebrochen) != 0) {
      AbgebrochenMaske |= Bit;
      Neueste = &Abgebrochen;
    }
    // The first hit is taken whatever its time, even 0. Later ones must be strictly newer, so with
    // equal times the lower function index stays.
    if (Neueste != nullptr && (!Neueste->Gefunden || Zeit > Neueste->Zeit)) *Neueste = Letzte{true, Nr, Zeit};
  }
  // All seven results are written on every call. Without a matching run the number and time are 0,
  // which clears what an earlier call stored.
  Value_SetRawById(Id_Heizung_WfX_ThDesinfektion_Anzahl, static_cast<int32_t>(Anzahl));
  Value_SetRawById(Id_Heizung_WfX_ThDesinfektion_ErfolgreichMaske, static_cast<int32_t>(ErfolgreichMaske));
  Value_SetRawById(Id_Heizung_WfX_ThDesinfektion_AbgebrochenMaske, static_cast<int32_t>(AbgebrochenMaske));
  Value_SetRawById(Id_Heizung_WfX_ThDesinfektion_ErfolgreichNr, Erfolgreich.Nr);
  Value_SetRawById(Id_Heizung_WfX_ThDesinfektion_AbgebrochenNr, Abgebrochen.Nr);
  Value_SetRawById(Id_Heizung_WfX_ThDesinfektion_ErfolgreichZeitstempel, static_cast<int32_t>(Erfolgreich.Zeit));
  Value_SetRawById(Id_Heizung_WfX_ThDesinfektion_AbgebrochenZeitstempel, static_cast<int32_t>(Abgebrochen.Zeit));
  return AbgebrochenMaske;
}

// A sensor that a monitoring block object reads, and that does not read
// valid.
bool UeberwachterSensorFehlt(ZccUmgebung* U) {
  for (int32_t Sensor = 1; Sensor <= APP_ANZAHL_SENSOREN; ++Sensor) {
    ZccBlockReferenz Referenz;
    uint16_t Faehigkeit = 0;
    for (int32_t I = 0; Zcc_GetSensorVerbindungUndBlockObjekt(U, Sensor, 0, nullptr, &Referenz, I); ++I) {
      if ((Referenz.Flags & 0x01) == 0) continue;
      Zcc_GetSensorVerbindung(U, Sensor, nullptr, &Faehigkeit, I);
      uint8_t Status = 0;
      Zcc_LeseSensor(U, Sensor, Faehigkeit, &Status);
      if (Status != SENSORSTATUS_GUELTIG) return true;
    }
  }
  return false;
}

bool IrgendeinHeizkreis(Heizung_HeizkreisWert Glied) {
  for (int32_t Kreis = 1; Kreis <= APP_ANZAHL_HEIZKREISE; ++Kreis) {
    if (Value_GetMember(Kreis, Glied) != 0) return true;
  }
  return false;
}

// The card's status byte, seen through the variable of its first bit.
int32_t SdKarteStatus() {
  // The caller needs the whole byte, not the single bit this id names, so it is read through the
  // descriptor's variable. Without a descriptor or variable the result is 0, which raises no
  // warning. The caller tests for more than 7, so bits 0..2 alone do not count, while 8 does.
  const ValueDescriptor* D = Value_FindDescriptor(Id_SDKarte_Status_KeineKarte);
  return D != nullptr && D->Target.Variable() != nullptr ? *static_cast<const uint8_t*>(D->Target.Variable()) : 0;
}

// For conditions that are to be shown now and also stay to be acknowledged. Conditions that differ
// in this set their masks directly.
void BeideMasken(Masken* M, uint32_t Bit, bool Fehler) {
  (Fehler ? M->AktuelleFehler : M->AktuelleWarnungen) |= Bit;
  (Fehler ? M->UnquittierteFehler : M->UnquittierteWarnungen) |= Bit;
}

// The order is the priority: a current error hides everything else, then comes Estrichtrocknung
// with its own fault first. While that runs without a fault, the LED shows LedHandbetrieb even if
// no manual mode is set, unless the Schornsteinfeger timer runs with Hand at 0. Otherwise manual
// mode goes before that timer, and LedNormal is left when neither applies.
int32_t LedMuster(uint32_t AktuelleFehler) {
  const int32_t Hand = Aktoren_GetHandbetriebZustand();
  const int32_t Schornsteinfeger = Value_GetNumber(Id_Heizung_HeizkreisX_SchornsteinfegerTimer);
  if (AktuelleFehler != 0) return LedFehler;
  if (Value_GetNumber(Id_Heizung_Estrichtrocknung_Aktiviert) != 0) {
    if (Value_GetNumber(Id_Heizung_Estrichtrocknung_FehlerMaske) != 0) return LedEstrichFehler;
    return Hand == 0 && Schornsteinfeger > 0 ? LedSchornsteinfeger : LedHandbetrieb;
  }
  if (Hand == 0) return Schornsteinfeger < 1 ? LedNormal : LedSchornsteinfeger;
  return LedHandbetrieb;
}

}  // namespace

// Must be called once a second: each call adds exactly one second to the controller's counter and
// to that of every active relay.
void Controller_UpdateStatistics(ZccUmgebung* Umgebung) {
  for (int32_t Sensor = 1; Sensor <= APP_ANZAHL_SENSOREN; ++Sensor) SensorStatistik(Umgebung, Sensor);
  for (int32_t Relais = 1; Relais <= APP_ANZAHL_RELAIS; ++Relais) {
    if (!Zcc_IstRelaisAktiv(Umgebung, Relais)) continue;
    // Read as unsigned, a negative stored count becomes very large, fails the limit test and
    // restarts at 0.
    const auto Sekunden = static_cast<uint32_t>(Value_GetMember(Relais, RelaisWert::Betriebssekunden));
    Value_SetMemberRaw(Relais, RelaisWert::Betriebssekunden,
                    Sekunden >= RelaisZaehlerGrenze ? 0 : static_cast<int32_t>(Sekunden + 1));
  }
  const auto Betrieb = static_cast<uint32_t>(Value_GetNumber(Id_Betriebssekunden)) + 1;
  Value_SetRawById(Id_Betriebssekunden, Betrieb >= BetriebssekundenGrenze ? 0 : static_cast<int32_t>(Betrieb));
  App_MarkiereBloeckeGeaendert(0, 1);
}

// Gathers the masks from the stored messages and the live conditions, empties them if reporting is
// off, stores them and sets the LED from the result. The disinfection summary and the module error
// values are written on the way, so they are updated even when the masks end up empty.
void Controller_UpdateStatusMasks(ZccUmgebung* Umgebung) {
  Masken M{};
  const bool Unterdrueckt = Value_GetNumber(Id_MesseModus_Fehlerunterdrueckung) != 0;
  for (size_t Bit = 0; Bit < std::size(Meldungen); ++Bit) {
    const ValueId Vorhanden = Meldungen[Bit].Vorhanden;
    const ValueId Merker = Meldungen[Bit].Merker;
    // Suppression clears the stored messages themselves, so they do not reappear when it ends.
    // Before commissioning is completed only the masks are emptied, and messages still present
    // then show up afterwards.
    if (Unterdrueckt) {
      Value_SetRawById(Vorhanden, 0);
      Value_SetRawById(Merker, 0);
      continue;
    }
    const bool Fehler = Meldungen[Bit].Fehler;
    // Current and unacknowledged are judged separately: a Kurzschluss that is over but still
    // flagged sets 2 (index 1) in the unacknowledged errors alone.
    if (Value_GetNumber(Vorhanden) != 0) (Fehler ? M.AktuelleFehler : M.AktuelleWarnungen) |= 1u << Bit;
    if (Value_GetNumber(Merker) != 0) (Fehler ? M.UnquittierteFehler : M.UnquittierteWarnungen) |= 1u << Bit;
  }
  // An error bit of the card's status.
  if (SdKarteStatus() > 7) BeideMasken(&M, BitSdKarte, false);
  if (Value_GetNumber(Id_Error_ZwillingspumpeFehler) != 0) {
    M.AktuelleFehler |= BitZwillingspumpe;
    M.UnquittierteWarnungen |= BitZwillingspumpe;
  }
  if (IrgendeinHeizkreis(Heizung_HeizkreisWert::Kuehlung_UnterVorlaufMin_Gesperrt)) {
    BeideMasken(&M, BitKuehlungGesperrt, true);
  }
  if (ThDesinfektionZusammenfassen() != 0) BeideMasken(&M, BitDesinfektionAbgebrochen, false);
  // Set in the current mask only, so this error vanishes without acknowledgement once the
  // monitored sensors read valid.
  if (UeberwachterSensorFehlt(Umgebung)) M.AktuelleFehler |= BitSensorUeberwachung;
  if (IrgendeinHeizkreis(Heizung_HeizkreisWert::Kuehlung_Taupunkt_NotAus_Gesperrt)) {
    BeideMasken(&M, BitTaupunktNotAus, true);
  }
  // The lowest failing module is the one reported. Its number and the error value are set here,
  // and nothing in this function resets them.
  for (int32_t Modul = 1; Modul <= APP_ANZAHL_MODULE; ++Modul) {
    if (Value_GetMember(Modul, ModulWert::Status) != SENSORSTATUS_FEHLER) continue;
    BeideMasken(&M, BitModulFehler, true);
    Value_SetRawById(Id_Error_ModulFehler, 1);
    Value_SetRawById(Id_Error_ModulFehlerNr, Modul);
    break;
  }
  // Nothing is reported at a fair or before commissioning is completed.
  if (Unterdrueckt || Value_GetNumber(Id_InbetriebnahmeAbgeschlossen) == 0) M = Masken{};
  Value_SetRawById(Id_Error_AktuelleFehlerMaske, static_cast<int32_t>(M.AktuelleFehler));
  Value_SetRawById(Id_Error_AktuelleWarnungsMaske, static_cast<int32_t>(M.AktuelleWarnungen));
  Value_SetRawById(Id_Error_UnquittierteFehlerMaske, static_cast<int32_t>(M.UnquittierteFehler));
  Value_SetRawById(Id_Error_UnquittierteWarnungsMaske, static_cast<int32_t>(M.UnquittierteWarnungen));
  // An armed production test drives the same LED from its own selection, so the status pattern has
  // to stay away. The mask used is the one after suppression, so hidden errors do not show on the
  // LED either.
  if (!Controller_IsProductionTestActive()) Led_SetLedState(0, LedMuster(M.AktuelleFehler));
}
