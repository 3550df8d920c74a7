#include "control/common/block_groups.h"

#include "control/common/io_setup.h"
#include "control/common/system_scheme.h"
#include "control/heat_demands/heating_demands.h"
#include "control/heat_metering/heat_exchanger_pump.h"
#include "control/heat_metering/heat_meters.h"
#include "control/heating_circuits/heating_circuits.h"
#include "control/heating_opt/heating_opt_functions.h"
#include "control/screed/screed_drying.h"
#include "control/solar_opt/solar_opt_group.h"
#include "control/system_opt/system_opt_group.h"
#include "values/named_values.h"

namespace {

// Group 1 is the one group the scheme set-up defines, at the end of the
// relay and output set-up: a scheme change (App_KonfiguriereMitSchema)
// defines it for a code not stored yet, so its definition cannot stand
// apart from that set-up.
void SetUpWithSolarSystem(ZccUmgebung* U, uint32_t Argument) {
  App_DefiniereEinUndAusgaenge(U, Argument, static_cast<uint32_t>(Value_GetNumber(Id_Solar_SystemId)));
}

// The masks that tell a scheme change which relays and outputs groups 3 to 7
// took (the difference of the two).
void AfterGroup2(ZccUmgebung* U) {
  U->Anwendung.RelaisBelegtNachGruppe2 = App_BelegteRelais(U);
  U->Anwendung.AusgaengeBelegtNachGruppe2 = App_BelegteAusgaenge(U);
}
void AfterGroup7(ZccUmgebung* U) {
  U->Anwendung.RelaisBelegtNachGruppe7 = App_BelegteRelais(U);
  U->Anwendung.AusgaengeBelegtNachGruppe7 = App_BelegteAusgaenge(U);
}

}  // namespace

const BlockGroupRow App_BlockGroupTable[APP_BLOCK_GROUP_ROWS] = {
    // group, class, define, update, after
    {1, 0, SetUpWithSolarSystem, Solar_AktualisiereModul, nullptr},                        // solar system
    {2, 0, [](ZccUmgebung* U, uint32_t) { SolarWf_DefiniereGruppe(U); }, SolarWf_AktualisiereGruppe, AfterGroup2},
    {3, 0, [](ZccUmgebung* U, uint32_t) { AnlageWf_DefiniereGruppe(U); }, AnlageWf_Aktualisiere, nullptr},
    {8, 2, [](ZccUmgebung* U, uint32_t) { WTPumpe_DefiniereKlasse(U); }, nullptr, nullptr},  // heat-exchanger pump
    {4, 0, [](ZccUmgebung* U, uint32_t) { Heizung_DefiniereGruppe(U); }, Heizung_AktualisiereModul, nullptr},
    {6, 0, [](ZccUmgebung* U, uint32_t) { Heizkreis_DefiniereGruppe(U); }, Heizkreis_Aktualisiere, nullptr},
    {8, 1, [](ZccUmgebung* U, uint32_t) { Estrichtrocknung_DefiniereKlasse(U); }, nullptr, nullptr},  // screed drying
    {5, 0, [](ZccUmgebung* U, uint32_t) { HeizungWf_DefiniereGruppe(U); }, HeizungWf_AktualisiereGruppe, nullptr},
    {7, 0, [](ZccUmgebung* U, uint32_t) { Wmz_DefiniereGruppe(U); }, Wmz_Aktualisiere, AfterGroup7},
};
