// New, confirm and delete of optional functions while their groups have no
// classes: nothing can be created, so nothing is new, saved or deleted.
#include <gtest/gtest.h>

#include <vector>

#include "control/actuators.h"
#include "control/control_fixture.h"
#include "control/optional_functions.h"
#include "ui/user_interface.h"
#include "values/value_store.h"

namespace {

using namespace steuerung;

class WahlfunktionTest : public SteuerungTest {};

TEST_F(WahlfunktionTest, OhneFreienPlatzEntstehtNichts) {
  // The environment of the actuators is handed to the display first, so that the pointer fetched
  // next, which goes into each call of the loop, is taken after the handover.
  Anzeige_UebernimmUmgebung(Aktoren_GetUmgebung());
  ZccUmgebung* U = Anzeige_GetUmgebung();
  // The entry points of one family as function pointers; the families share these signatures, so
  // one loop can put them all through the same sequence.
  struct Glied {
    int32_t (*Neu)(ZccUmgebung*, uint16_t, uint16_t*);
    int32_t (*Ist)(ZccUmgebung*, uint16_t);
    int32_t (*Bestaetige)(ZccUmgebung*, uint16_t);
    int32_t (*Loesche)(ZccUmgebung*, uint16_t);
    void (*Verlasse)(ZccUmgebung*, uint16_t);
  };
  const Glied Familie[] = {
      {SolarWf_NeueWahlfunktion, SolarWf_IstNeueFunktion, SolarWf_BestaetigeNeueFunktion, SolarWf_LoescheWahlfunktion,
       SolarWf_VerlasseNeueFunktion},
      {AnlageWf_NeueWahlfunktion, AnlageWf_IstNeueFunktion, AnlageWf_BestaetigeNeueFunktion,
       AnlageWf_LoescheWahlfunktion, AnlageWf_VerlasseNeueFunktion},
      {HeizungWf_NeueWahlfunktion, HeizungWf_IstNeueFunktion, HeizungWf_BestaetigeNeueFunktion,
       HeizungWf_LoescheWahlfunktion, HeizungWf_VerlasseNeueFunktion},
      {Heizkreis_NeuerHeizkreis, Heizkreis_IstNeueFunktion, Heizkreis_BestaetigeNeueFunktion, Heizkreis_LoescheHeizkreis,
       Heizkreis_VerlasseNeueFunktion},
      {Wmz_NeueWahlfunktion, Wmz_IstNeueFunktion, Wmz_BestaetigeNeueFunktion, Wmz_LoescheWmz, Wmz_VerlasseNeueFunktion},
  };
  // A copy of settings block 1 taken before the first call, so the comparison at the end covers
  // the whole sequence.
  const std::vector<uint8_t> Vorher(ValueStoreBlock1, ValueStoreBlock1 + VALUE_STORE_BLOCK1_SIZE);
  for (const Glied& G : Familie) {
    // Starts at a value other than the expected 0, so the check fails if the refused creation
    // leaves the menu id unwritten.
    uint16_t Menu = 0xFFFF;
    EXPECT_EQ(G.Neu(U, 0x0101, &Menu), 0);
    EXPECT_EQ(Menu, 0);
    EXPECT_EQ(G.Ist(U, 0x0101), 0);
    EXPECT_EQ(G.Bestaetige(U, 0x0101), 0);
    EXPECT_EQ(G.Loesche(U, 0x0101), 0);
    // Leaving returns no result; a change it made to block 1 would show only in the final
    // comparison.
    G.Verlasse(U, 0x0101);
  }
  SolarWf_AntwortNeueFunktion(1);  // nothing asked: nothing happens
  // Compared inside EXPECT_TRUE, so a failure prints the message below and not both blocks byte by
  // byte.
  EXPECT_TRUE(Vorher == std::vector<uint8_t>(ValueStoreBlock1, ValueStoreBlock1 + VALUE_STORE_BLOCK1_SIZE))
      << "nothing saved or changed";
}

}  // namespace
