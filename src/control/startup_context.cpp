#include "control/startup_context.h"

#include <cstring>

#include "control/io_setup.h"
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
    case 8:
      U->Anwendung.RelaisBelegtNachGruppe7 = App_BelegteRelais(U);
      U->Anwendung.AusgaengeBelegtNachGruppe7 = App_BelegteAusgaenge(U);
      break;
    case 9:
      Zcc_ErzeugeIterator_AktualisiereBloecke(U, 0, 0, 0, &K->Iterator);
      break;
    case 11:
    case 12:
      // The ageing of weekly timers and actuator records frees what no block
      // claimed in this run. Their owners are the block classes; while those
      // are missing every claim would lapse within seconds and the stored
      // timers and relay settings would be wiped, so nothing ages here.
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
