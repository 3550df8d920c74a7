#include "control/common/startup_context.h"

#include <cstring>

#include "control/common/actuator_records.h"
#include "control/common/block_groups.h"
#include "control/common/io_setup.h"
#include "control/common/weekly_timers.h"
#include "framework/zcc_aktoren.h"

namespace {

// Steps 0 to 8 are the rows of the group table; the steps after them run
// the block update and the clean-up of what nobody claimed.
void FuehreAus(AppStartKontext* K) {
  ZccUmgebung* U = K->Umgebung;
  if (K->SchrittNr < APP_BLOCK_GROUP_ROWS) {
    const BlockGroupRow& Zeile = App_BlockGroupTable[K->SchrittNr];
    if (Zeile.Define != nullptr) Zeile.Define(U, K->Argument);
    if (Zeile.After != nullptr) Zeile.After(U);
    return;
  }
  switch (K->SchrittNr) {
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
  Zvm_Error Ergebnis = ZVM_OK;
  for (const BlockGroupRow& Zeile : App_BlockGroupTable) {
    if (Zeile.Update != nullptr) Ergebnis = Zeile.Update(Umgebung);
  }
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
