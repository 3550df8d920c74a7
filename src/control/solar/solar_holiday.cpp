/*
 * Lets the holiday drive the standby logic: Fuelle translates the holiday settings into that
 * logic's parameter record, and Schreibe turns its result into two status values. The remaining
 * days decide in both whether the holiday runs. The state lives in the static Urlaub, reached by
 * the framework through Daten and by other solar code through Solar_UrlaubZustand.
 */
#include "control/solar/solar_holiday.h"

#include "control/common/block_binding.h"
#include "control/common/test_support.h"
#include "control/solar_opt/solar_opt_standby_logic.h"
#include "values/named_values.h"
#include "values/value_access.h"

namespace {

BereitschaftKlasse Urlaub;

// The shown status shares its value with the phase numbers of the standby result, so these codes
// must stay distinct from them.
enum : int32_t {
  StatusInaktiv = 9,
  StatusAktiv = 10,
};

bool UrlaubLaeuft() { return Value_GetNumber(Id_Urlaubsfunktion_Tage) != 0; }

void* Daten(ZccUmgebung* U, const ZccBlockReferenz*) {
  return U != nullptr && Zcc_HatLaufzeitDaten(U) ? &Urlaub : nullptr;
}

// Pairs a parameter with its two value ids, metric first and Fahrenheit second; the fill picks the
// column by the unit in use.
constexpr UnitColumn<BereitschaftParameters, ValueId> Einheiten[] = {
    {&BereitschaftParameters::TKolMax, Id_Solar_Urlaubsfunktion_Kollektorkuehlung_TKolMax_C,
     Id_Solar_Urlaubsfunktion_Kollektorkuehlung_TKolMax_F},
    {&BereitschaftParameters::dTEin, Id_Solar_Urlaubsfunktion_Speicherkuehlung_dTEin_K,
     Id_Solar_Urlaubsfunktion_Speicherkuehlung_dTEin_R},
    {&BereitschaftParameters::dTAus, Id_Solar_Urlaubsfunktion_Speicherkuehlung_dTAus_K,
     Id_Solar_Urlaubsfunktion_Speicherkuehlung_dTAus_R},
};
constexpr ValueId Vorrang[SOLAR_WF_SPEICHER] = {
    Id_Solar_Urlaubsfunktion_Vorrang1, Id_Solar_Urlaubsfunktion_Vorrang2, Id_Solar_Urlaubsfunktion_Vorrang3,
    Id_Solar_Urlaubsfunktion_Vorrang4, Id_Solar_Urlaubsfunktion_Vorrang5};
// The second index is the unit: 0 for Celsius, 1 for Fahrenheit. The row is the store index, as in
// Vorrang.
constexpr ValueId Maximum[SOLAR_WF_SPEICHER][2] = {
    {Id_Solar_Urlaubsfunktion_TSp1Max_C, Id_Solar_Urlaubsfunktion_TSp1Max_F},
    {Id_Solar_Urlaubsfunktion_TSp2Max_C, Id_Solar_Urlaubsfunktion_TSp2Max_F},
    {Id_Solar_Urlaubsfunktion_TSp3Max_C, Id_Solar_Urlaubsfunktion_TSp3Max_F},
    {Id_Solar_Urlaubsfunktion_TSp4Max_C, Id_Solar_Urlaubsfunktion_TSp4Max_F},
    {Id_Solar_Urlaubsfunktion_TSp5Max_C, Id_Solar_Urlaubsfunktion_TSp5Max_F}};

// The standby's record from the holiday settings: it acts while the days
// last; the collector cooling's kind (1 or 2), the store cooling and the
// ranks of the stores are the holiday's own.
int32_t Fuelle(ZccUmgebung* U, const ZccBlockReferenz*, void* Ziel) {
  if (Ziel == nullptr) return 0;
  auto& P = *static_cast<BereitschaftParameters*>(Ziel);
  // Clears the record first, so parameters the holiday has no setting for are zero instead of left
  // over.
  P = BereitschaftParameters{};
  const bool F = BlockBinding_IsFahrenheit(U);
  const int32_t Kuehlung = Value_GetNumber(Id_Solar_Urlaubsfunktion_Kuehlung);
  P.Enabled = UrlaubLaeuft();
  P.Urlaub = P.Enabled;
  // The two kinds exclude each other; a setting other than 1 or 2 switches both off, while store
  // cooling has its own switch.
  P.Art1 = Kuehlung == 1;
  P.Art2 = Kuehlung == 2;
  P.Kuehlung = Value_GetNumber(Id_Solar_Urlaubsfunktion_Speicherkuehlung_Aktiviert) != 0;
  for (int32_t S = 0; S < SOLAR_WF_SPEICHER; ++S) {
    P.Vorrang[S] = static_cast<int8_t>(Value_GetNumber(Vorrang[S]));
    P.TSpMax[S] = Value_GetNumber(Maximum[S][F ? 1 : 0]);
  }
  BlockBinding_FillUnitColumns(P, Einheiten, F, [](ValueId Id) { return Value_GetNumber(Id); });
  // A difference in tenths, 5 K or 9 degrees F, hence the factor 1.8 without an offset.
  P.Hysterese = F ? 90 : 50;
  return 1;
}

// The status tells whether the holiday lasts; the shown status, what it
// does: the cooling that chose stores, else active or inactive.
int32_t Schreibe(ZccUmgebung*, const ZccBlockReferenz*, const void* Quelle, uint32_t) {
  const auto* E = static_cast<const BereitschaftResult*>(Quelle);
  if (E == nullptr) return 0;
  const int32_t Status = UrlaubLaeuft() ? StatusAktiv : StatusInaktiv;
  Value_SetRawById(Id_Solar_Urlaubsfunktion_Status, Status);
  // With days left and phase 0 both values are 10; with phase 3 the status stays 10 and 3 is
  // shown. Without days left both are 9, even if the result still carries a phase.
  Value_SetRawById(Id_Solar_Urlaubsfunktion_Status_Anzeige, Status == StatusAktiv && E->Phase != 0 ? E->Phase : Status);
  return 1;
}

}  // namespace

const BenutzerFunktionen Solar_UrlaubFunktionen = {nullptr, nullptr, nullptr, nullptr, Daten, Fuelle, Schreibe};

// Points into the static record, so it is not null and must not be freed; the content changes as
// the function runs.
SolarBereitschaftZustand* Solar_UrlaubZustand() { return &Urlaub.Z; }

void SolarUrlaub_ResetForTest() { Urlaub = BereitschaftKlasse{}; }
