#include "control/startup_context.h"

#include <cstring>

#include "control/actuator_records.h"
#include "control/heating_circuits.h"
#include "control/heating_demands.h"
#include "control/io_setup.h"
#include "control/system_scheme.h"
#include "control/weekly_timers.h"
#include "values/named_values.h"
#include "framework/zcc_aktoren.h"

namespace {


// The steps of a run. The block groups 1 to 8 (solar system, optional
// functions, heating demands and circuits, heat-quantity measurement, the
// single-object programs) are defined by their block classes; until those
// exist their steps define nothing, and the masks of taken relays and outputs
// after groups 2 and 7 are those after the set-up.
void FuehreAus(AppStartKontext* K) {
  ZccUmgebung* U = K->Umgebung;
  switch (K->SchrittNr) {
    case 0:
      App_DefiniereEinUndAusgaenge(U, K->Argument, static_cast<uint32_t>(Value_GetNumber(Id_Solar_SystemId)));
      break;
    case 1:
      U->Anwendung.RelaisBelegtNachGruppe2 = App_BelegteRelais(U);
      U->Anwendung.AusgaengeBelegtNachGruppe2 = App_BelegteAusgaenge(U);
      break;
    case 4:
      Heizung_DefiniereGruppe(U);
      break;
    case 5:
      Heizkreis_DefiniereGruppe(U);
      break;
    case 8:
      U->Anwendung.RelaisBelegtNachGruppe7 = App_BelegteRelais(U);
      U->Anwendung.AusgaengeBelegtNachGruppe7 = App_BelegteAusgaenge(U);
      break;
    case 9:
      Zcc_ErzeugeIterator_AktualisiereBloecke(U, 0, 0, 0, &K->Iterator);
      break;
    case 11:
      // What no block held in this run ages, and goes after a few runs.
      Wsu_AltereSchaltuhren();
      break;
    case 12:
      Aktoren_AltereAktoren(U);
      break;
    case 13:
      Zcc_InvalidiereAktoren(U);
      break;
    default:
      break;
  }
}

}  // namespace

uint32_t App_InitStartKontext(ZccUmgebung* Umgebung, uint32_t Argument, AppStartKontext* Kontext) {
  std::memset(static_cast<void*>(Kontext), 0, sizeof *Kontext);
  Kontext->Schritt = App_StartSchritt;
  Kontext->Umgebung = Umgebung;
  Kontext->Argument = Argument;
  return Argument;
}

int32_t App_StartSchritt(AppStartKontext* Kontext) {
  if (Kontext->SchrittNr > APP_START_LETZTER_SCHRITT) return 0;
  // Step 10 repeats until the block update is complete.
  if (Kontext->SchrittNr == 10) {
    if (Kontext->Iterator.Schritt != nullptr && Kontext->Iterator.Schritt(&Kontext->Iterator) == 1) return 1;
  } else {
    FuehreAus(Kontext);
  }
  ++Kontext->SchrittNr;
  return 1;
}

int32_t App_KonfiguriereVollstaendig(ZccUmgebung* Umgebung, uint32_t Argument) {
  AppStartKontext Kontext;
  App_InitStartKontext(Umgebung, Argument, &Kontext);
  int32_t Ergebnis;
  do {
    Ergebnis = Kontext.Schritt(&Kontext);
  } while (Ergebnis == 1);
  return Ergebnis;
}

Zvm_Error App_KonfiguriereMitSchema(ZccUmgebung* Umgebung, uint32_t Argument, uint32_t Systemcode) {
  App_DefiniereEinUndAusgaenge(Umgebung, Argument, Systemcode);
  // Nothing of groups 2 to 7 is defined by this run.
  Umgebung->Anwendung.RelaisBelegtNachGruppe2 = 0;
  Umgebung->Anwendung.RelaisBelegtNachGruppe7 = 0;
  Umgebung->Anwendung.AusgaengeBelegtNachGruppe2 = 0;
  Umgebung->Anwendung.AusgaengeBelegtNachGruppe7 = 0;
  return ZVM_OK;
}

Zvm_Error App_AktualisiereKonfiguration(ZccUmgebung* Umgebung) {
  // The updaters of the groups in their fixed order: solar system, solar,
  // system and heating optional functions with the heat-exchanger pump,
  // the heating demands and circuits, screed drying and the heat-quantity
  // measurements. Only the groups whose classes exist have one.
  static Zvm_Error (*const Aktualisierer[])(ZccUmgebung*) = {
      Solar_AktualisiereModul,
      Heizung_AktualisiereModul,
      Heizkreis_Aktualisiere,
  };
  Zvm_Error Ergebnis = ZVM_OK;
  for (auto* Aktualisiere : Aktualisierer) Ergebnis = Aktualisiere(Umgebung);
  return Ergebnis;
}

Zvm_Error App_KonfiguriereKopie(ZccUmgebung* Umgebung) {
  // A copy shares the controller's run-time data: the actuator connections
  // must come out of the run as they went in.
  static ZccLaufzeitDaten Gesichert;
  ZccLaufzeitDaten* Daten = Zcc_GetLaufzeitDaten(Umgebung);
  if (Daten != nullptr) std::memcpy(static_cast<void*>(&Gesichert), Daten, sizeof Gesichert);
  App_KonfiguriereVollstaendig(Umgebung, 1);
  if (Daten != nullptr) std::memcpy(static_cast<void*>(Daten), &Gesichert, sizeof Gesichert);
  return ZVM_OK;
}
