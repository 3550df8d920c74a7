/*
 * Creates, confirms, finds and deletes the objects of five block groups with one set of routines,
 * each group being described by a Gruppe record. Creating or deleting an object is followed by a
 * new configuration run and by saving the settings. A function counts as new while its flag is
 * set: confirming clears the flag, while leaving the page unconfirmed deletes the function, at
 * once or after a question whose details wait in Offen. The macro towards the end produces the
 * public functions of each family from these routines.
 */
#include "control/common/optional_functions.h"

#include <initializer_list>

#include "control/common/actuator_records.h"
#include "control/common/control_hooks.h"
#include "control/common/startup_context.h"
#include "control/heat_metering/heat_meters.h"
#include "control/heating_circuits/heating_circuits.h"
#include "control/heating_opt/heating_opt_functions.h"
#include "control/solar_opt/solar_opt_group.h"
#include "control/system_opt/system_opt_group.h"
#include "framework/zcc_bloecke.h"
#include "values/named_values.h"

namespace {

constexpr uint16_t TasteZurueck = 0x1105;

// A group of the family: its block group, slots, and the values of each
// slot's new-function flag, settings page and name (the function id while
// the slot is in use).
struct Gruppe {
  // The block group's number in the framework, by which GruppeNr finds the record.
  int32_t Nr;
  int32_t Anzahl;
  // The value ids depend on the slot, so the record holds lookups instead of ids. Lambdas without
  // captures convert to plain function pointers, which lets the records be constexpr.
  ValueId (*Flag)(int32_t Slot);
  ValueId (*Menu)(int32_t Slot);
  ValueId (*Name)(int32_t Slot);
  ValueId (*Typ)(int32_t Slot);
};

constexpr Gruppe Solar = {2, Solar_Wf_LastNumber, [](int32_t N) { return Value_IdOf(N, Solar_WfWert::NeueFunktion); },
                          [](int32_t N) { return Value_IdOf(N, Solar_WfWert::MenuId); },
    [](int32_t N) { return Value_IdOf(N, Solar_WfWert::Name); },
    [](int32_t N) { return Value_IdOf(N, Solar_WfWert::Type); }};
constexpr Gruppe Anlage = {3, Anlage_Wf_LastNumber,
                           [](int32_t N) { return Value_IdOf(N, Anlage_WfWert::NeueFunktion); },
                           [](int32_t N) { return Value_IdOf(N, Anlage_WfWert::MenuId); },
    [](int32_t N) { return Value_IdOf(N, Anlage_WfWert::Name); },
    [](int32_t N) { return Value_IdOf(N, Anlage_WfWert::Type); }};
constexpr Gruppe Heizung = {5, Heizung_Wf_LastNumber,
                            [](int32_t N) { return Value_IdOf(N, Heizung_WfWert::NeueFunktion); },
                            [](int32_t N) { return Value_IdOf(N, Heizung_WfWert::MenuId); },
    [](int32_t N) { return Value_IdOf(N, Heizung_WfWert::Name); },
    [](int32_t N) { return Value_IdOf(N, Heizung_WfWert::Type); }};
constexpr Gruppe Heizkreise = {6, Heizung_Heizkreis_LastNumber,
                               [](int32_t N) { return Value_IdOf(N, Heizung_HeizkreisWert::NeueFunktion); },
                               [](int32_t N) { return Value_IdOf(N, Heizung_HeizkreisWert::MenuId); },
    [](int32_t N) { return Value_IdOf(N, Heizung_HeizkreisWert::Name); },
    [](int32_t N) { return Value_IdOf(N, Heizung_HeizkreisWert::Type); }};
constexpr Gruppe Messungen = {7, Wmz_LastNumber, [](int32_t N) { return Value_IdOf(N, WmzWert::NeueFunktion); },
                              [](int32_t N) { return Value_IdOf(N, WmzWert::MenuId); },
    [](int32_t N) { return Value_IdOf(N, WmzWert::Name); },
    [](int32_t N) { return Value_IdOf(N, WmzWert::Type); }};

// The run on the working copy that keeps the controller's run-time data,
// then the configuration applied again.
void NeuKonfigurieren(ZccUmgebung* U) {
  App_KonfiguriereKopie(U);
  App_AktualisiereKonfiguration(U);
}

bool IstNeu(const Gruppe& G, int32_t Objekt) {
  // The range check also covers object 0, the result of a search that found nothing, so callers
  // can pass search results on unchecked.
  return Objekt >= 1 && Objekt <= G.Anzahl && Value_GetNumber(G.Flag(Objekt)) != 0;
}

int32_t IstNeueFunktion(const Gruppe& G, ZccUmgebung* U, uint16_t Id) {
  return IstNeu(G, App_FindeBlockObjekt(U, G.Nr, Id)) ? 1 : 0;
}

int32_t Neu(const Gruppe& G, ZccUmgebung* U, uint16_t Id, uint16_t* MenuId) {
  App_KonfiguriereKopie(U);
  const int32_t Objekt = App_NeuesBlockObjekt(U, G.Nr, Id);
  // The settings page can be read only now, because the slot is known once the object exists. If
  // none could be created, both the result and *MenuId are 0; callers that do not need the page
  // pass null.
  if (MenuId != nullptr) {
    *MenuId = Objekt >= 1 && Objekt <= G.Anzahl ? static_cast<uint16_t>(Value_GetNumber(G.Menu(Objekt))) : 0;
  }
  return Objekt;
}

int32_t Bestaetige(const Gruppe& G, ZccUmgebung* U, uint16_t Id) {
  const int32_t Objekt = App_FindeBlockObjekt(U, G.Nr, Id);
  // Settings are saved only if the flag really changes. The object's number is returned even if it
  // had been confirmed before, and 0 if there is no such object.
  if (IstNeu(G, Objekt)) {
    App_SetzeWert(G.Flag(Objekt), 0, 0);
    App_SpeichereEinstellungen();
  }
  return Objekt;
}

// The function the confirmation page asks about.
struct Frage {
  // Null while no question is open. The environment is kept as a pointer until the answer arrives,
  // so it must live at least that long.
  const Gruppe* G;
  ZccUmgebung* Umgebung;
  uint16_t Id;
};
// There is room for one question, shared by all families; a later one replaces it.
Frage Offen;

void Verlasse(const Gruppe& G, ZccUmgebung* U, uint16_t Id, void (*Antwort)(int32_t)) {
  // Leaving the page of a function that is already confirmed, or no longer exists, changes
  // nothing.
  if (!IstNeu(G, App_FindeBlockObjekt(U, G.Nr, Id))) return;
  const ControlAppHooks& H = Control_AppHooks();
  // Leaving with the back key asks; any other way out (or no page to ask
  // on) takes the function away.
  if (H.CurrentMenuEvent != nullptr && H.OpenConfirmation != nullptr && H.CurrentMenuEvent() == TasteZurueck) {
    // Stored before the page is opened, so that the answer finds its question even if it comes
    // during the call.
    Offen = {&G, U, Id};
    H.OpenConfirmation(Antwort, 1);
    return;
  }
  App_LoescheBlockObjekt(U, G.Nr, Id);
}

void Antwort(const Gruppe& G, int32_t Ja) {
  // Drops an answer that belongs to another family, and also a repeated one, since Offen is
  // emptied after the first.
  if (Offen.G != &G) return;
  if (Ja != 0) {
    Bestaetige(G, Offen.Umgebung, Offen.Id);
  } else {
    App_LoescheBlockObjekt(Offen.Umgebung, G.Nr, Offen.Id);
  }
  Offen = {};
  const ControlAppHooks& H = Control_AppHooks();
  if (H.PopMenu != nullptr) {
    H.PopMenu(0, 1);
    H.PopMenu(0, 1);
  }
}

const Gruppe* GruppeNr(int32_t Nr) {
  for (const Gruppe* G : {&Solar, &Anlage, &Heizung, &Heizkreise, &Messungen}) {
    if (G->Nr == Nr) return G;
  }
  return nullptr;
}

}  // namespace

// Each group has its own test for a free slot; an unknown group number counts as full.
int32_t App_IstFreierPlatzVorhanden(int32_t Nr) {
  if (Nr == HEIZKREIS_GRUPPE) return Heizkreis_IstFreierPlatzVorhanden();
  if (Nr == HEIZUNG_WF_GRUPPE) return HeizungWf_IstFreierPlatzVorhanden();
  if (Nr == WMZ_GRUPPE) return Wmz_HatFreienPlatz();
  // A solar or system slot is taken while its Nr is set, whether or not
  // its name has been written yet.
  if (Nr == Solar.Nr) return SolarWf_IstFreierPlatzVorhanden();
  if (Nr == Anlage.Nr) return AnlageWf_IstFreierPlatzVorhanden();
  return 0;
}

int32_t App_FunktionsZustand(int32_t Nr, uint16_t Id) {
  const Gruppe* G = GruppeNr(Nr);
  // Id 0 is turned away first because a free slot's name is 0 too and would match. Otherwise the
  // result is 2 for a function still marked new, 1 for a confirmed one and 0 if no slot carries
  // the name.
  if (G == nullptr || Id == 0) return 0;
  for (int32_t Platz = 1; Platz <= G->Anzahl; ++Platz) {
    if (static_cast<uint16_t>(Value_GetNumber(G->Name(Platz))) == Id) return IstNeu(*G, Platz) ? 2 : 1;
  }
  return 0;
}

int32_t App_IstFunktionsTyp(ValueId Id) {
  for (const Gruppe* G : {&Solar, &Anlage, &Heizung, &Heizkreise, &Messungen}) {
    for (int32_t Platz = 1; Platz <= G->Anzahl; ++Platz) {
      // Compares value ids, not the stored types: it tells whether Id is the type setting of some
      // slot.
      if (G->Typ(Platz) == Id) return 1;
    }
  }
  return 0;
}

int32_t AnlageWf_IstFeststoffkesselVorhanden() {
  for (int32_t Platz = 1; Platz <= Anlage.Anzahl; ++Platz) {
    // The type alone is not enough: a slot counts only while it has a name, that is, while it is
    // in use.
    if (Value_GetNumber(Anlage.Name(Platz)) != 0 &&
        Value_GetNumber(Value_IdOf(Platz, Anlage_WfWert::Type)) == ANLAGE_WF_FESTSTOFFKESSEL) {
      return 1;
    }
  }
  return 0;
}

int32_t App_NeuesBlockObjekt(ZccUmgebung* U, int32_t Gruppe, uint16_t Id) {
  // Only the class is taken from Id; the number is whichever is free, so the new object's index
  // can differ from the one in Id. On 0 nothing is configured or saved.
  const int32_t Objekt = Zcc_ErzeugeBlockObjektMitFreierNr(U, Gruppe, App_GetFunktionsNr(Id), 0);
  if (Objekt == 0) return 0;
  NeuKonfigurieren(U);
  App_SpeichereEinstellungen();
  return Objekt;
}

int32_t App_FindeBlockObjekt(const ZccUmgebung* U, int32_t Gruppe, uint16_t Id) {
  ZccBlockReferenz R{};
  R.Gruppe = static_cast<int8_t>(Gruppe);
  R.Klasse = static_cast<int8_t>(App_GetFunktionsNr(Id));
  // Index 3 searches with instance 3 and key -1, index 0 with instance 0 and key 0.
  R.Instanz = static_cast<int8_t>(App_GetFunktionsIndex(Id));
  // A function's name carries its key: index 0 names the only object of
  // its class (key 0), any other index the instance.
  R.Schluessel = static_cast<int8_t>(R.Instanz == 0 ? 0 : -1);
  return Zcc_FindeBlockObjekt(U, &R);
}

int32_t App_LoescheBlockObjekt(ZccUmgebung* U, int32_t Gruppe, uint16_t Id) {
  // Id is resolved to its object number while the object still exists; that number is also the
  // result, and 0 means nothing was deleted.
  const int32_t Objekt = App_FindeBlockObjekt(U, Gruppe, Id);
  if (Objekt == 0) return 0;
  Zcc_LoescheBlockObjekt(U, Gruppe, Objekt);
  NeuKonfigurieren(U);
  App_SpeichereEinstellungen();
  return Objekt;
}

// The answer callback receives nothing but yes or no, so each family needs a function of its own
// that supplies its group. The name parameters allow for differing endings: Wmz with LoescheWmz
// becomes Wmz_LoescheWmz.
#define APP_WAHLFUNKTIONEN(Praefix, NeuName, LoescheName, G)                                                     \
  int32_t Praefix##_IstNeueFunktion(ZccUmgebung* U, uint16_t Id) { return IstNeueFunktion(G, U, Id); }           \
  int32_t Praefix##_##NeuName(ZccUmgebung* U, uint16_t Id, uint16_t* MenuId) { return Neu(G, U, Id, MenuId); }   \
  int32_t Praefix##_BestaetigeNeueFunktion(ZccUmgebung* U, uint16_t Id) { return Bestaetige(G, U, Id); }         \
  int32_t Praefix##_##LoescheName(ZccUmgebung* U, uint16_t Id) { return App_LoescheBlockObjekt(U, G.Nr, Id); }   \
  void Praefix##_AntwortNeueFunktion(int32_t Ja) { Antwort(G, Ja); }                                             \
  void Praefix##_VerlasseNeueFunktion(ZccUmgebung* U, uint16_t Id) {                                             \
    Verlasse(G, U, Id, Praefix##_AntwortNeueFunktion);                                                           \
  }
APP_WAHLFUNKTIONEN(SolarWf, NeueWahlfunktion, LoescheWahlfunktion, Solar)
APP_WAHLFUNKTIONEN(AnlageWf, NeueWahlfunktion, LoescheWahlfunktion, Anlage)
APP_WAHLFUNKTIONEN(HeizungWf, NeueWahlfunktion, LoescheWahlfunktion, Heizung)
APP_WAHLFUNKTIONEN(Heizkreis, NeuerHeizkreis, LoescheHeizkreis, Heizkreise)
APP_WAHLFUNKTIONEN(Wmz, NeueWahlfunktion, LoescheWmz, Messungen)
#undef APP_WAHLFUNKTIONEN

void App_LoescheUnbestaetigteFunktionen(ZccUmgebung* U) {
  // Unlike App_LoescheBlockObjekt, this neither configures again nor saves the settings; both are
  // left to the caller.
  for (const Gruppe* G : {&Solar, &Anlage, &Heizung, &Heizkreise, &Messungen}) {
    for (int32_t Objekt = 1; Objekt <= G->Anzahl; ++Objekt) {
      if (!IstNeu(*G, Objekt)) continue;
      ZccBlockReferenz R{};
      if (Zcc_GetBlockObjektReferenz(U, G->Nr, Objekt, &R) != 0) {
        Zcc_LoescheBlockObjekt(U, G->Nr, Objekt);
      } else {
        // Marked new without a block object (its type cleared, its class not
        // set up): nothing to delete, and no framework fault to report; the
        // mark goes, as the function would have.
        App_SetzeWert(G->Flag(Objekt), 0, 0);
      }
    }
  }
}
