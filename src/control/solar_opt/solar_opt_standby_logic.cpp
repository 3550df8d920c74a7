#include "control/solar_opt/solar_opt_standby_logic.h"

void Bereitschaft_VorKlasse(BereitschaftKlasse& K) {
  K.Rangiert = 0;
  for (uint8_t& G : K.Z.Gewaehlt) G = 0;
  K.AlleGewaehlt = 0;
  K.Felder = 0;
}

namespace {

// Candidates of field C: kind 1 (every store full or blocked: the full ones
// not blocked), kind 2 (kind 1 while the collector is over its maximum),
// store cooling (the stores to cool, Kuehlen, warmer than the collector).
void Kandidaten(const BereitschaftInputs& E, BereitschaftKlasse& K, int32_t C, uint8_t Kuehlen) {
  uint8_t* Kand = K.Z.Kandidaten[C];
  const uint8_t R0 = E.Gesperrt[C];
  const uint8_t Art1 =
      static_cast<uint8_t>(E.Voll | R0) == 0xFF ? static_cast<uint8_t>(~R0 & E.Voll & E.Konfiguriert) : 0;
  Kand[BEREITSCHAFT_ART1] = Art1;
  Kand[BEREITSCHAFT_ART2] = (K.UeberMaximum & SolarWf_Bit(C + 1)) != 0 ? Art1 : 0;
  Kand[BEREITSCHAFT_KUEHLUNG] = static_cast<uint8_t>(Kuehlen & ~E.GesperrtGrenze2[C] & K.Waermer[C]);
}

// The stores of the best rank among the candidates of all fields.
uint8_t Wahl(const BereitschaftParameters& P, const BereitschaftKlasse& K, int32_t Art) {
  uint8_t Alle = 0;
  for (int32_t C = 0; C < SOLAR_WF_FELDER; ++C) Alle |= K.Z.Kandidaten[C][Art];
  for (int32_t Rang = 1; Rang <= SOLAR_WF_SPEICHER; ++Rang) {
    uint8_t M = 0;
    for (int32_t S = 0; S < SOLAR_WF_SPEICHER; ++S) {
      if (P.Vorrang[S] == Rang) M |= SolarWf_Bit(S + 1);
    }
    if ((M & Alle) != 0) return static_cast<uint8_t>(M & Alle);
  }
  return 0;
}

}  // namespace

void Bereitschaft_Step(const BereitschaftParameters& P, const BereitschaftInputs& E, BereitschaftKlasse& K,
                       BereitschaftResult& R) {
  R = BereitschaftResult{SOLAR_WF_NICHT_AKTIV, 0};
  if (!P.Enabled) return;
  for (int32_t S = 0; S < SOLAR_WF_SPEICHER; ++S) {
    if (P.Vorrang[S] != 0) K.Rangiert |= SolarWf_Bit(S + 1);
  }
  // A store counts over its holiday maximum once it reaches it, and again
  // below it by the hysteresis; a store without a reading does not count.
  if (P.Urlaub) {
    for (int32_t S = 0; S < SOLAR_WF_SPEICHER; ++S) {
      const uint8_t B = SolarWf_Bit(S + 1);
      if (!E.Speicher[S].Valid) {
        K.UeberUrlaubsmaximum &= static_cast<uint8_t>(~B);
      } else {
        SolarWf_Wende(K.UeberUrlaubsmaximum, B, Schwelle_Int(E.Speicher[S].Value - P.TSpMax[S], 0, -P.Hysterese));
      }
    }
  }
  const uint8_t Kuehlen = P.Urlaub ? K.UeberUrlaubsmaximum : E.Voll;
  for (int32_t C = 0; C < SOLAR_WF_FELDER; ++C) {
    const int32_t Tk = E.Kollektor[C].Value;
    SolarWf_Wende(K.UeberMaximum, SolarWf_Bit(C + 1), Schwelle_Int(Tk - P.TKolMax, 0, -P.Hysterese));
    for (int32_t S = 0; S < SOLAR_WF_SPEICHER; ++S) {
      SolarWf_Wende(K.Waermer[C], SolarWf_Bit(S + 1), Schwelle_Int(E.Speicher[S].Value - Tk, P.dTEin, P.dTAus));
    }
    Kandidaten(E, K, C, Kuehlen);
  }
  const bool An[3] = {P.Art1, P.Art2, P.Kuehlung};
  for (int32_t Art = 0; Art < 3; ++Art) K.Z.Gewaehlt[Art] = An[Art] ? Wahl(P, K, Art) : 0;
  K.AlleGewaehlt = static_cast<uint8_t>(
      (K.Z.Gewaehlt[BEREITSCHAFT_ART1] | K.Z.Gewaehlt[BEREITSCHAFT_ART2] | K.Z.Gewaehlt[BEREITSCHAFT_KUEHLUNG]) &
      K.Rangiert);
  for (int32_t C = 0; C < SOLAR_WF_FELDER; ++C) {
    const uint8_t* Kand = K.Z.Kandidaten[C];
    if (((Kand[0] | Kand[1] | Kand[2]) & K.AlleGewaehlt) != 0) K.Felder |= SolarWf_Bit(C + 1);
  }
  R.Status = K.AlleGewaehlt != 0 ? SOLAR_WF_AKTIV : SOLAR_WF_INAKTIV;
  if (K.Z.Gewaehlt[BEREITSCHAFT_ART1] != 0) {
    R.Phase = BEREITSCHAFT_PHASE_ART1;
  } else if (K.Z.Gewaehlt[BEREITSCHAFT_ART2] != 0) {
    R.Phase = BEREITSCHAFT_PHASE_ART2;
  } else if (K.Z.Gewaehlt[BEREITSCHAFT_KUEHLUNG] != 0) {
    R.Phase = BEREITSCHAFT_PHASE_KUEHLUNG;
  }
}
