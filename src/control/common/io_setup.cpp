/*
 * Turns the stored settings into the framework's registry of inputs, relays, outputs and actuator
 * functions. App_DefiniereEinUndAusgaenge runs the whole sequence: it resets the environment,
 * registers the hardware, sets minimum values and operating modes, then hands over to
 * Aktoren_DefiniereAlle and Schema_Einrichten. The actuator part keeps its state in the
 * AktorFunktion member of each relay and output: 0 means no function yet, any other id decides how
 * the next record on that slot is connected. The limits callbacks search the same member to get
 * from a function back to its slot, so it has to match what the current run defined.
 */
#include "control/common/io_setup.h"

#include "control/common/objects.h"
#include "control/common/system_scheme.h"
#include "framework/zcc_io.h"
#include "values/named_values.h"
#include "values/value_access.h"

namespace {

constexpr const char* Pfad = "control/einrichtung.cpp";

// Sensor type settings of the controller's and the modules' inputs.
constexpr int32_t SensortypMaximum = 6;
constexpr int32_t AnalogtypMaximum = 3;

// The framework's report under this file's path.
#define APP_MELDE(Umgebung, Funktion, Code, Wert) ZCC_MELDE(Umgebung, Funktion, Pfad, Code, Wert)

// Capability mask of an input by its type setting; false for a type out of
// range (refused).
bool SensorMaske(int32_t Typ, uint16_t* Maske) {
  // Indexed by the type setting. Types 1 to 3 share one mask, so the framework cannot tell them
  // apart; type 4 joins 0x0040 and 0x0002. If SensortypMaximum is raised without a new entry, the
  // array is filled up with 0 and the new type leaves its input undefined without a report.
  static constexpr uint16_t Masken[SensortypMaximum + 1] = {0, 0x0001, 0x0001, 0x0001, 0x0042, 0x0002, 0x0020};
  // Has to come before the array access, since the setting can hold a negative or too large
  // number. On refusal *Maske is not written.
  if (Typ < 0 || Typ > SensortypMaximum) return false;
  *Maske = Masken[Typ];
  return true;
}

// An input defined by its type setting: type 0 leaves it undefined.
void DefiniereEingang(ZccUmgebung* Umgebung, int32_t Sensor, uint8_t Geraet) {
  const int32_t Typ = Value_GetMember(Sensor, SensorWert::Type);
  uint16_t Maske = 0;
  if (!SensorMaske(Typ, &Maske)) {
    // The report carries the id of the type setting rather than its bad value, so it shows which
    // input is set wrongly.
    APP_MELDE(Umgebung, "App_DefiniereEinUndAusgaenge", ZVM_ERROR_RANGE,
              Value_IdOf(Sensor, SensorWert::Type));
    return;
  }
  // Mask 0 comes from type 0 alone, an input not in use, and is therefore skipped without a
  // report.
  if (Maske != 0) Zcc_DefiniereSensor(Umgebung, Sensor, Geraet, Maske);
}

void DefiniereAnalogEingang(ZccUmgebung* Umgebung, int32_t Sensor) {
  // The three kinds in use share bit 0x0001 and differ in the second bit: 0x0004, 0x0008 or
  // 0x0100.
  static constexpr uint16_t Masken[AnalogtypMaximum + 1] = {0, 0x0005, 0x0009, 0x0101};
  const int32_t Typ = Value_GetMember(Sensor, SensorGrundfosAnalogWert::Type);
  if (Typ < 0 || Typ > AnalogtypMaximum) {
    APP_MELDE(Umgebung, "App_DefiniereEinUndAusgaenge", ZVM_ERROR_RANGE,
              Value_IdOf(Sensor, SensorGrundfosAnalogWert::Type));
    return;
  }
  if (Masken[Typ] != 0) Zcc_DefiniereSensor(Umgebung, Sensor, ZCC_GERAET_REGLER, Masken[Typ]);
}

// The capability mask of a room unit from its equipment word.
uint16_t RaumgeraetMaske(uint32_t Bestueckung) {
  // Each equipment bit adds its own mask bits: a word of 0x05 gives 0x0002 | 0x0001 = 0x0003. Bits
  // without an entry, such as 0x10, are ignored, so a word made up of those alone gives 0.
  static constexpr struct {
    uint32_t Bit;
    uint16_t Maske;
  } Tabelle[] = {{0x01, 0x0002}, {0x02, 0x0040}, {0x04, 0x0001}, {0x08, 0x0100}, {0x20, 0x0008}, {0x40, 0x0800}};
  uint16_t Maske = 0;
  for (const auto& Eintrag : Tabelle) {
    if (Bestueckung & Eintrag.Bit) Maske |= Eintrag.Maske;
  }
  return Maske;
}

// The manual mode of a relay or output as the framework takes it; a setting
// out of range is refused (reported with the setting's id) and the slot stays
// automatic.
uint8_t Betriebsart(ZccUmgebung* Umgebung, int32_t Handbetrieb, ValueId Einstellung) {
  // App_Betriebsart would turn a bad setting into automatic by itself, but silently; the check is
  // made here so that the report goes out.
  if (!Handbetrieb_Gueltig(Handbetrieb)) {
    APP_MELDE(Umgebung, "App_DefiniereEinUndAusgaenge", ZVM_ERROR_RANGE, Einstellung);
    return ZCC_BETRIEBSART_AUTOMATIK;
  }
  return App_Betriebsart(Handbetrieb);
}

// The six relays that the heating's shared functions switch, each by its
// activation mode.
constexpr struct {
  ValueId Modus;
  int32_t Relais;
} GemeinsameRelais[] = {
    {Value_IdOf(1, Heizung_RelaisAnforderungWert::Aktiviert_Modus), 41},
    {Value_IdOf(2, Heizung_RelaisAnforderungWert::Aktiviert_Modus), 42},
    {Value_IdOf(1, Heizung_RelaisPumpeWert::Aktiviert_Modus), 43},
    {Value_IdOf(2, Heizung_RelaisPumpeWert::Aktiviert_Modus), 44},
    {Value_IdOf(1, Heizung_RelaisVentilWert::Aktiviert_Modus), 45},
    {Value_IdOf(2, Heizung_RelaisVentilWert::Aktiviert_Modus), 46},
};

// Constants at namespace scope, so the addresses handed to Zcc_DefiniereAktor stay valid for the
// whole run of the program.
constexpr ZccAktorFunktionsCallbacks RelaisCallbacks = {nullptr, Aktoren_RelaisGrenzen, nullptr};
constexpr ZccAktorFunktionsCallbacks AusgangCallbacks = {nullptr, Aktoren_AusgangGrenzen, nullptr};

bool RelaisGueltig(int32_t Relais) { return Relais >= 1 && Relais <= APP_ANZAHL_RELAIS; }
bool AusgangGueltig(int32_t Ausgang) { return Ausgang >= 1 && Ausgang <= APP_ANZAHL_AUSGAENGE; }

// Relays that only switch run at full power whatever their speed settings.
bool NurSchaltend(int32_t Relais) {
  // By the module numbering used in the set-up below, 20, 25, 30, 35 and 40 are the last relays of
  // modules 1 to 5; module 2, for example, has relays 21 to 25.
  return Relais == 14 || Relais == 20 || Relais == 25 || Relais == 30 || Relais == 35 || Relais == 40;
}

// Compares addresses, not contents: a copy of App_Relais would be treated as signal outputs. Pass
// the descriptors by reference throughout.
bool IstRelais(const Stellglieder& Art) { return &Art == &App_Relais; }

// A relay or output function: type 2 or 3 with the limits of its slot.
uint16_t DefiniereFunktion(ZccUmgebung* Umgebung, const Stellglieder& Art, uint8_t FunktionsNr, uint8_t Index) {
  return IstRelais(Art)
             ? Zcc_DefiniereAktor(Umgebung, ZCC_AKTORTYP_RELAIS, FunktionsNr, Index, &RelaisCallbacks)
             : Zcc_DefiniereAktor(Umgebung, ZCC_AKTORTYP_AUSGANG, FunktionsNr, Index, &AusgangCallbacks);
}

// The shared function of relay or output Nr, defined on first need.
uint16_t GemeinsameFunktion(ZccUmgebung* Umgebung, const Stellglieder& Art, int32_t Nr) {
  // Calling this twice for one slot gives the same id, because the first call stores it. That
  // relies on Aktoren_DefiniereAlle having cleared the member in this run. A stored 0 reads as
  // undefined, so after a failed definition the next call tries again.
  const auto Vorhanden = static_cast<uint16_t>(Stellglied_Lies(Art, Nr, Art.AktorFunktion));
  if (Vorhanden != 0) return Vorhanden;
  const uint16_t Id = DefiniereFunktion(Umgebung, Art, IstRelais(Art) ? APP_FUNKTION_RELAIS : APP_FUNKTION_AUSGANG,
                                        static_cast<uint8_t>(Nr));
  Stellglied_Schreibe(Art, Nr, Art.AktorFunktion, Id);
  return Id;
}

// The slot that the function drives, its speed range and inversion; the
// last slot naming the function wins.
void Grenzen(const Stellglieder& Art, uint16_t Funktion, ZccAktorGrenzen* Grenzen) {
  if (Grenzen == nullptr) return;
  // Runs through all slots without stopping at a match. If no slot names the function, the target
  // is left as the caller filled it.
  for (int32_t Nr = 1; Nr <= Art.Anzahl; ++Nr) {
    if (static_cast<uint16_t>(Stellglied_Lies(Art, Nr, Art.AktorFunktion)) != Funktion) continue;
    // Without the speed option the range is 100..100. Relay 1 with the option set, minimum 30 and
    // maximum 120 gets 30..100; relay 14 gets 100..100 even with the same settings.
    const bool Drehzahl = !(IstRelais(Art) && NurSchaltend(Nr)) && Stellglied_Lies(Art, Nr, Art.ODrehzahl) != 0;
    Grenzen->Slot = static_cast<uint8_t>(Nr);
    Grenzen->Minimum = Drehzahl ? Prozent_Begrenzt(Stellglied_Lies(Art, Nr, Art.MinDrehzahl)) : 100;
    Grenzen->Maximum = Drehzahl ? Prozent_Begrenzt(Stellglied_Lies(Art, Nr, Art.MaxDrehzahl)) : 100;
    Grenzen->Invertieren = static_cast<uint8_t>(Stellglied_Lies(Art, Nr, Art.OInvertiert));
  }
}

// The actuator of one record 1..60 and its connections.
void DefiniereAktor(ZccUmgebung* Umgebung, int32_t Nr) {
  const auto Id = static_cast<uint16_t>(Value_GetMember(Nr, AktorWert::Funktion));
  // Function id 0 marks a record that is not in use.
  if (Id == 0) return;
  const int32_t Relais = Value_GetMember(Nr, AktorWert::RelaisNr);
  const int32_t Ausgang = Value_GetMember(Nr, AktorWert::AusgangNr);
  // For both numbers 0 means not connected, so only other values are checked. One bad number
  // refuses the whole record, and this happens before anything is defined, so no half-connected
  // actuator remains.
  if ((Relais != 0 && !RelaisGueltig(Relais)) || (Ausgang != 0 && !AusgangGueltig(Ausgang))) {
    APP_MELDE(Umgebung, "Aktoren_DefiniereAlle", ZVM_ERROR_RANGE, Aktor_GetValueId(Nr));
    return;
  }
  const uint8_t FunktionsNr = Zcc_GetAktorFunktionsNr(Id);
  const uint8_t Index = Zcc_GetAktorFunktionsIndex(Id);
  if (Relais != 0 && Ausgang != 0) {
    // A record with both a relay and an output becomes a two-channel actuator. The shared
    // functions of both slots come first because their ids are needed for the connections.
    const uint16_t RelaisFunktion = Aktoren_DefiniereRelaisFunktion(Umgebung, Relais);
    const uint16_t AusgangFunktion = Aktoren_DefiniereAusgangFunktion(Umgebung, Ausgang);
    if (Zcc_DefiniereAktor(Umgebung, ZCC_AKTORTYP_ZWEIKANAL, FunktionsNr, Index, nullptr) == 0) return;
    // The output is connected on channel 1 in either case. The relay joins it on channel 1 when
    // its adapter option is set and otherwise has channel 2 to itself.
    const uint8_t RelaisKanal = Value_GetMember(Relais, RelaisWert::OAdapter) != 0 ? 1 : 2;
    Zcc_VerbindeAktoren(Umgebung, Id, RelaisKanal, RelaisFunktion, 1);
    Zcc_VerbindeAktoren(Umgebung, Id, 1, AusgangFunktion, 1);
    return;
  }
  // A relay or output of its own: the record's function drives it directly;
  // on a shared one the record becomes a switch into the shared function.
  if (Relais == 0 && Ausgang == 0) return;
  const Stellglieder& Art = Relais != 0 ? App_Relais : App_Ausgaenge;
  const int32_t Slot = Relais != 0 ? Relais : Ausgang;
  // The order of the records decides. If record 1 names function A on the free relay 3, A drives
  // the relay directly and its id is stored there; if record 2 names function B on relay 3, B
  // becomes a switch connected to A.
  const auto Vorhanden = static_cast<uint16_t>(Stellglied_Lies(Art, Slot, Art.AktorFunktion));
  if (Vorhanden == 0) {
    Stellglied_Schreibe(Art, Slot, Art.AktorFunktion, DefiniereFunktion(Umgebung, Art, FunktionsNr, Index));
    return;
  }
  // A second record with the same function on the same slot needs nothing more; going on would
  // connect the function to itself.
  if (Vorhanden == Id) return;
  if (Zcc_DefiniereAktor(Umgebung, ZCC_AKTORTYP_SCHALTER, FunktionsNr, Index, nullptr) == 0) return;
  Zcc_VerbindeAktoren(Umgebung, Id, 1, Vorhanden, 1);
}

}  // namespace

uint8_t App_Betriebsart(int32_t Handbetrieb) {
  // The table follows the order of the HANDBETRIEB values 0..4. Handbetrieb_Wirksam keeps the
  // index in that range: a setting of 7 becomes 2 and yields automatic.
  static constexpr uint8_t Betriebsarten[] = {ZCC_BETRIEBSART_AUS, ZCC_BETRIEBSART_MINIMUM, ZCC_BETRIEBSART_AUTOMATIK,
                                              ZCC_BETRIEBSART_MAXIMUM, ZCC_BETRIEBSART_EIN};
  return Betriebsarten[Handbetrieb_Wirksam(Handbetrieb)];
}

uint16_t App_BelegteRelais(const ZccUmgebung* Umgebung) {
  uint16_t Maske = 0;
  for (int32_t Relais = 1; Relais <= 14; ++Relais) {
    // If relays 1 and 3 are no longer available, the mask is 0x0005.
    if (!Zcc_IstRelaisVerfuegbar(Umgebung, Relais, 0, 1)) Maske |= static_cast<uint16_t>(1u << (Relais - 1));
  }
  return Maske;
}

uint16_t App_BelegteAusgaenge(const ZccUmgebung* Umgebung) {
  uint16_t Maske = 0;
  for (int32_t Ausgang = 1; Ausgang <= APP_ANZAHL_AUSGAENGE; ++Ausgang) {
    if (!Zcc_IstAusgangVerfuegbar(Umgebung, Ausgang, 0, 1)) Maske |= static_cast<uint16_t>(1u << (Ausgang - 1));
  }
  return Maske;
}

void App_DefiniereEinUndAusgaenge(ZccUmgebung* Umgebung, uint32_t Argument, uint32_t Systemcode) {
  // Has to be the first step: it resets the environment, so fields or definitions set earlier
  // would be lost.
  Zcc_InitialisiereUmgebung(Umgebung, Argument);
  Umgebung->Einheit = Value_GetNumber(Id_TemperatureHysteresisSelector) != 0 ? ZCC_EINHEIT_FAHRENHEIT : 0;
  Umgebung->DatumZeit = static_cast<uint32_t>(Value_GetNumber(Id_Systemdatum));
  Umgebung->Tageszeit = static_cast<uint16_t>(Value_GetNumber(Id_Systemzeit));
  // A field of its own: the date level never overwrites the last error code.
  Umgebung->DatumLevel = static_cast<int8_t>(Value_GetNumber(Id_SystemdatumLevel));
  // The solar system's shared run-time record belongs to the solar classes,
  // which set it up with their group.
  for (uint8_t& Flag : Umgebung->Anwendung.GesammelteFlags) Flag = 0;

  // The four actuator types are registered before Aktoren_DefiniereAlle runs, since its
  // definitions refer to them by number.
  Zcc_DefiniereAktorTyp(Umgebung, ZCC_AKTORTYP_SCHALTER, Zcc_GetAktorRegelungsFunktionenSchalter());
  Zcc_DefiniereAktorTyp(Umgebung, ZCC_AKTORTYP_RELAIS, Zcc_GetAktorRegelungsFunktionenRelais());
  Zcc_DefiniereAktorTyp(Umgebung, ZCC_AKTORTYP_AUSGANG, Zcc_GetAktorRegelungsFunktionenAusgang());
  Zcc_DefiniereAktorTyp(Umgebung, ZCC_AKTORTYP_ZWEIKANAL, Zcc_GetAktorRegelungsFunktionenZweikanal());

  for (int32_t Sensor = 1; Sensor <= 10; ++Sensor) DefiniereEingang(Umgebung, Sensor, ZCC_GERAET_REGLER);
  // Input 16 does not depend on a type setting: it is defined as a flow sensor in every run.
  Zcc_DefiniereSensor(Umgebung, 16, ZCC_GERAET_REGLER, ZCC_SENSOR_VOLUMENSTROM);
  DefiniereAnalogEingang(Umgebung, 21);
  DefiniereAnalogEingang(Umgebung, 22);
  for (int32_t Relais = 1; Relais <= 7; ++Relais) Zcc_DefiniereRelais(Umgebung, Relais, ZCC_GERAET_REGLER);
  for (int32_t Ausgang = 1; Ausgang <= APP_ANZAHL_AUSGAENGE; ++Ausgang) {
    Zcc_DefiniereAusgang(Umgebung, Ausgang, ZCC_GERAET_REGLER,
                         static_cast<uint8_t>(Value_GetMember(Ausgang, AusgangWert::Signal)));
  }

  // Numbers follow from the module's position, so a module that is switched off leaves a gap and
  // does not shift the others. Module 1 has inputs 27..32 and relays 16..20, module 2 inputs
  // 33..38 and relays 21..25.
  for (int32_t Modul = 1; Modul <= APP_ANZAHL_MODULE; ++Modul) {
    if (Value_GetMember(Modul, ModulWert::Aktiviert) == 0) continue;
    const auto Geraet = static_cast<uint8_t>(ZCC_GERAET_MODUL1 + Modul - 1);
    for (int32_t Eingang = 0; Eingang < 6; ++Eingang) DefiniereEingang(Umgebung, 27 + 6 * (Modul - 1) + Eingang, Geraet);
    for (int32_t Relais = 0; Relais < 5; ++Relais) Zcc_DefiniereRelais(Umgebung, 16 + 5 * (Modul - 1) + Relais, Geraet);
  }

  // Circuit 1 uses virtual sensors 57 and 64, circuit 7 uses 63 and 70. The offsets 56 and 63 lie
  // seven apart, so an eighth circuit would run into the second range.
  for (int32_t Kreis = 1; Kreis <= APP_ANZAHL_HEIZKREISE; ++Kreis) {
    if (Value_GetMember(Kreis, Heizung_HeizkreisWert::Type) == 0) continue;
    Zcc_DefiniereSensor(Umgebung, 56 + Kreis, ZCC_GERAET_VIRTUELL, ZCC_SENSOR_TEMPERATUR);
    // The second sensor needs both settings: remote access switched on and its mode equal to 2.
    if (Value_GetMember(Kreis, Heizung_HeizkreisWert::OFernzugriff) != 0 &&
        Value_GetMember(Kreis, Heizung_HeizkreisWert::Fernzugriff_Modus) == 2) {
      Zcc_DefiniereSensor(Umgebung, 63 + Kreis, ZCC_GERAET_VIRTUELL, 0x0042);
    }
  }

  // Room units start at sensor 71, directly after the circuits' ranges. Seven fit before sensor
  // 78, which is defined after this loop.
  for (int32_t Rc = 1; Rc <= APP_ANZAHL_RAUMGERAETE; ++Rc) {
    if (Value_GetMember(Rc, RcWert::Aktiviert) == 0) continue;
    const auto Bestueckung = static_cast<uint32_t>(Value_GetMember(Rc, RcWert::Bestueckung1));
    Zcc_DefiniereSensor(Umgebung, 70 + Rc, ZCC_GERAET_RAUMGERAET, RaumgeraetMaske(Bestueckung));
  }
  Zcc_DefiniereSensor(Umgebung, 78, ZCC_GERAET_ZUSATZSENSOR, ZCC_SENSOR_TEMPERATUR);

  // The multiple-use mark has to be set before Aktoren_DefiniereAlle, which reads it to define
  // these relays' shared functions ahead of the records. Records naming such a relay then become
  // switches into that function.
  for (const auto& Gemeinsam : GemeinsameRelais) {
    if (Value_GetNumber(Gemeinsam.Modus) == 0) continue;
    Zcc_DefiniereRelais(Umgebung, Gemeinsam.Relais, ZCC_GERAET_VIRTUELL);
    Zcc_SetRelaisMehrfachBelegbar(Umgebung, Gemeinsam.Relais, 1);
  }

  for (int32_t Relais = 1; Relais <= APP_ANZAHL_RELAIS; ++Relais) {
    // The value is limited before the cast: a setting of -5 would otherwise become 251 in a
    // uint8_t. The loop covers relays that were not defined above as well.
    Zcc_SetRelaisMinimalWert(Umgebung, Relais,
                             static_cast<uint8_t>(Prozent_Begrenzt(Value_GetMember(Relais, RelaisWert::MinDrehzahl))));
    Zcc_SetRelaisBetriebsart(
        Umgebung, Relais,
        Betriebsart(Umgebung, Value_GetMember(Relais, RelaisWert::Handbetrieb),
                    Value_IdOf(Relais, RelaisWert::Handbetrieb)));
  }
  for (int32_t Ausgang = 1; Ausgang <= APP_ANZAHL_AUSGAENGE; ++Ausgang) {
    const int32_t Minimum = Prozent_Begrenzt(Value_GetMember(Ausgang, AusgangWert::MinDrehzahl));
    Zcc_SetAusgangMinimalWert(Umgebung, Ausgang, static_cast<uint16_t>(Minimum));
    Zcc_SetAusgangBetriebsart(
        Umgebung, Ausgang,
        Betriebsart(Umgebung, Value_GetMember(Ausgang, AusgangWert::Handbetrieb),
                    Value_IdOf(Ausgang, AusgangWert::Handbetrieb)));
  }

  Aktoren_DefiniereAlle(Umgebung);
  Zcc_DefiniereBlockGruppe(Umgebung, 8, 2, 2);
  Schema_Einrichten(Umgebung, Systemcode);
  // Taken after the actuator records and the scheme have been set up, so the two masks include
  // what those steps occupied.
  Umgebung->Anwendung.RelaisBelegtNachEinrichtung = App_BelegteRelais(Umgebung);
  Umgebung->Anwendung.AusgaengeBelegtNachEinrichtung = App_BelegteAusgaenge(Umgebung);
}

uint16_t Aktoren_DefiniereRelaisFunktion(ZccUmgebung* Umgebung, int32_t Relais) {
  return GemeinsameFunktion(Umgebung, App_Relais, Relais);
}

uint16_t Aktoren_DefiniereAusgangFunktion(ZccUmgebung* Umgebung, int32_t Ausgang) {
  return GemeinsameFunktion(Umgebung, App_Ausgaenge, Ausgang);
}

void Aktoren_DefiniereAlle(ZccUmgebung* Umgebung) {
  for (int32_t Relais = 1; Relais <= APP_ANZAHL_RELAIS; ++Relais) {
    // The member still holds the id from the previous run, although the environment has been reset
    // since. Uncleared, it would make GemeinsameFunktion return a function that this run never
    // defined.
    Value_SetMemberRaw(Relais, RelaisWert::AktorFunktion, 0);
    if (Zcc_GetRelaisMehrfachBelegbar(Umgebung, Relais)) Aktoren_DefiniereRelaisFunktion(Umgebung, Relais);
  }
  for (int32_t Ausgang = 1; Ausgang <= APP_ANZAHL_AUSGAENGE; ++Ausgang) {
    Value_SetMemberRaw(Ausgang, AusgangWert::AktorFunktion, 0);
    if (Zcc_GetAusgangMehrfachBelegbar(Umgebung, Ausgang)) Aktoren_DefiniereAusgangFunktion(Umgebung, Ausgang);
  }
  // Runs after both loops above, so a record finds either 0 or the shared function on its slot,
  // never an old id.
  for (int32_t Nr = 1; Nr <= APP_ANZAHL_DEFINIERBARE_AKTOREN; ++Nr) DefiniereAktor(Umgebung, Nr);
  // The framework holds no function for the records beyond: a claimed one
  // would drive nothing, so it is reported rather than kept silent.
  for (int32_t Nr = APP_ANZAHL_DEFINIERBARE_AKTOREN + 1; Nr <= APP_ANZAHL_AKTOREN; ++Nr) {
    if (Value_GetMember(Nr, AktorWert::Funktion) != 0) {
      APP_MELDE(Umgebung, "Aktoren_DefiniereAlle", ZVM_ERROR_RANGE, Aktor_GetValueId(Nr));
    }
  }
}

// Of the key only the function id is used; relays and outputs differ just in the descriptor that
// is searched.
void Aktoren_RelaisGrenzen(ZccUmgebung*, ZccAktorFunktionsSchluessel Funktion, ZccAktorGrenzen* Ziel) {
  Grenzen(App_Relais, Funktion.FunktionsId, Ziel);
}

void Aktoren_AusgangGrenzen(ZccUmgebung*, ZccAktorFunktionsSchluessel Funktion, ZccAktorGrenzen* Ziel) {
  Grenzen(App_Ausgaenge, Funktion.FunktionsId, Ziel);
}
