/*
 * Computes the four collector functions on plain parameters, inputs and class records, without
 * access to the value store. In each pass the VorKlasse function clears the shared marks, the Step
 * function runs per instance and adds its fields, and for bypass and tube collector a NachKlasse
 * function derives further masks from the collected ones. Phases, timers and threshold states stay
 * in the class records between passes, so several instances can work on one record as long as
 * their fields differ.
 */
#include "control/solar_opt/solar_opt_collector_logic.h"

#include <algorithm>

namespace {

constexpr uint16_t TimerMaximum = 30000;

// Stops at 29999 instead of wrapping, so a phase that lasts long does not appear to start anew.
uint16_t Zaehle(uint16_t Timer) { return Timer < TimerMaximum - 1 ? static_cast<uint16_t>(Timer + 1) : Timer; }

}  // namespace

// ---- Bypass.

void Bypass_VorKlasse(BypassKlasse& K) { K.Z.Umgangen = 0; }

void Bypass_NachKlasse(BypassKlasse& K) {
  // A field loads without a bypass if no enabled instance covers it or its sensor has failed. With
  // Umgangen 0x03 and SensorFehler 0x02 the result is 0xFE.
  K.Z.LaedtOhneBypass = static_cast<uint8_t>(~K.Z.Umgangen | K.Z.SensorFehler);
}

int32_t Bypass_Step(const BypassParameters& P, const BypassInputs& E, BypassKlasse& K) {
  // A disabled instance leaves Umgangen untouched, so unless another instance covers them, its
  // fields end up as loading without a bypass.
  if (!P.Enabled) return SOLAR_WF_NICHT_AKTIV;
  bool Fehler = false;
  for (int32_t C = 0; C < SOLAR_WF_FELDER; ++C) {
    const uint8_t B = SolarWf_Bit(C + 1);
    if ((P.KollektorMaske & B) == 0) continue;
    // Exactly one of the two entries receives the relay's id and the other is zeroed, so a change
    // of Variante leaves no old id behind.
    K.Z.RelaisVariante0[C] = P.Variante ? 0 : P.RelaisFunktion;
    K.Z.RelaisVariante1[C] = P.Variante ? P.RelaisFunktion : 0;
    K.Z.Wort3[C] = K.Z.Wort4[C] = 0;
    K.Z.Umgangen |= B;
    SolarWf_Setze(K.Z.SensorFehler, B, !E.Bypass.Valid);
    SolarWf_Setze(K.Z.VentilInvertiert, B, P.VentilInvertiert);
    Fehler = Fehler || !E.Bypass.Valid;
    for (int32_t S = 0; S < SOLAR_WF_SPEICHER; ++S) {
      const int32_t D = E.Bypass.Value - E.Speicher[S].Value;
      // Only the stored difference is limited to 16 bits; the threshold below works on the full
      // value.
      K.Differenz[C][S] = static_cast<int16_t>(std::clamp<int32_t>(D, INT16_MIN, INT16_MAX));
      SolarWf_Wende(K.Z.SpeicherMaske[C], SolarWf_Bit(S + 1), Schwelle_Int(D, P.dTein, P.dTaus));
    }
  }
  return Fehler ? SOLAR_WF_FEHLER : SOLAR_WF_OK;
}

// ---- Tube-collector flushing.

void Roehrenkollektor_VorKlasse(RoehrenkollektorKlasse& K) {
  K.Z.Behandelt = 0;
  K.InstanzenBehandelt = 0;
}

void Roehrenkollektor_NachKlasse(RoehrenkollektorKlasse& K) {
  // The masks are rebuilt from the instances handled in this pass, so one that was skipped drops
  // out although its phase is still stored.
  K.Z.Phase1 = K.Z.Phase2 = K.Z.Phase3 = 0;
  for (int32_t I = 0; I < SOLAR_WF_INSTANZEN_FELD; ++I) {
    if ((K.InstanzenBehandelt & SolarWf_Bit(I + 1)) == 0) continue;
    const RoehrenkollektorInstanz& In = K.Instanz[I];
    if (In.Phase == 1) K.Z.Phase1 |= In.Erlaubt;
    if (In.Phase == 2) K.Z.Phase2 |= In.Erlaubt;
    if (In.Phase == 3) K.Z.Phase3 |= In.Erlaubt;
  }
}

namespace {

// Which of the instance's fields may flush now, with each field's reason.
uint8_t Roehre_Erlaubt(const RoehrenkollektorParameters& P, const RoehrenkollektorInputs& E,
                       RoehrenkollektorKlasse& K) {
  // The first obstacle found is recorded as the reason, so a locked field outside the window
  // reports ROEHRE_GESPERRT. A field waiting for full stores still reports ROEHRE_ERLAUBT although
  // its bit is missing from the result.
  uint8_t Erlaubt = 0;
  for (int32_t C = 0; C < SOLAR_WF_FELDER; ++C) {
    const uint8_t B = SolarWf_Bit(C + 1);
    if ((P.KollektorMaske & B) == 0) {
      K.Grund[C] = ROEHRE_NICHT_ERLAUBT;
      continue;
    }
    K.Z.Behandelt |= B;
    if (!P.Enabled) {
      K.Grund[C] = ROEHRE_NICHT_AKTIV;
    } else if ((E.Gesperrt & B) != 0) {
      K.Grund[C] = ROEHRE_GESPERRT;
    } else if ((E.Blockiert & B) != 0) {
      K.Grund[C] = ROEHRE_BLOCKIERT;
    } else if ((K.ImFenster & B) == 0) {
      K.Grund[C] = ROEHRE_AUSSERHALB;
    } else {
      K.Grund[C] = ROEHRE_ERLAUBT;
      // Stores all full: with OSpMaxAus the field waits.
      if (!P.OSpMaxAus || (E.SpeicherVoll & B) == 0) Erlaubt |= B;
    }
  }
  return Erlaubt;
}

// Phase 1 is the pause, 2 the pump delay and 3 the flushing, after which the pause begins again.
// The instance's fields share one phase and timer. Once none of them is allowed, both are reset,
// so a full pause precedes the next flush.
void Roehre_Phasen(const RoehrenkollektorParameters& P, RoehrenkollektorInstanz& In) {
  if (In.Erlaubt == 0) {
    In.Phase = 0;
    In.Timer = 0;
    return;
  }
  switch (In.Phase) {
    case 0:
      In.Phase = 1;
      In.Timer = 0;
      break;
    case 1:
      if (In.Timer >= P.Pause) {
        In.Phase = P.Pumpenverzoegerung != 0 ? 2 : 3;
        In.Timer = 0;
      }
      // Runs on the pass of the change too, so the next phase starts at 1, just as the other
      // branches set it directly.
      In.Timer = Zaehle(In.Timer);
      break;
    case 2:
      if (In.Timer >= P.Pumpenverzoegerung) {
        In.Phase = 3;
        In.Timer = 1;
      } else {
        In.Timer = Zaehle(In.Timer);
      }
      break;
    case 3:
      if (In.Timer >= P.Laufzeit) {
        In.Phase = 1;
        In.Timer = 1;
      } else {
        In.Timer = Zaehle(In.Timer);
      }
      break;
    default:
      In.Phase = 0;
      In.Timer = 0;
      break;
  }
}

}  // namespace

void Roehrenkollektor_Step(const RoehrenkollektorParameters& P, const RoehrenkollektorInputs& E, int32_t Instanz,
                           RoehrenkollektorKlasse& K, RoehrenkollektorResult& R) {
  R = RoehrenkollektorResult{SOLAR_WF_NICHT_AKTIV, 1, 0, 0};
  if (Instanz < 1 || Instanz > SOLAR_WF_INSTANZEN_FELD) return;
  // The window does not wrap at midnight.
  SolarWf_Setze(K.ImFenster, P.KollektorMaske, P.tBeginn <= E.Tageszeit && E.Tageszeit < P.tEnde);
  // Marked before the test of Enabled, so a disabled instance takes part in the evaluation
  // afterwards, with an empty field mask.
  K.InstanzenBehandelt |= SolarWf_Bit(Instanz);
  RoehrenkollektorInstanz& In = K.Instanz[Instanz - 1];
  In.Erlaubt = Roehre_Erlaubt(P, E, K);
  Roehre_Phasen(P, In);
  if (!P.Enabled) return;
  if (In.Phase == 0) {
    R = {SOLAR_WF_INAKTIV, 2, 0, -static_cast<int32_t>(In.Timer)};
    return;
  }
  const int32_t Gesamt = In.Phase == 1 ? P.Pause : (In.Phase == 2 ? P.Pumpenverzoegerung : P.Laufzeit);
  R.Status = SOLAR_WF_AKTIV;
  // Gives 3 to 5 for the running phases; 1 stands for not active and 2 for inactive.
  R.ProgressPhase = In.Phase + 2;
  // With a pause of 1800 and a timer of 450, progress is 25 and the countdown 1350. The test
  // avoids a division by zero when a duration is set to 0.
  R.Progress = Gesamt > 0 ? std::clamp<int32_t>(In.Timer * 100 / Gesamt, 0, 100) : 0;
  R.Countdown = Gesamt - In.Timer;
}

// ---- Frost protection.

void Frostschutz_VorKlasse(FrostschutzKlasse& K) {
  K.Z.Behandelt = 0;
  K.Z.Laeuft = 0;
}

namespace {

// The stores of the best rank among those available: ranks 1..5 in turn.
uint8_t Frost_Wahl(const FrostschutzParameters& P, uint8_t Verfuegbar) {
  // Stores of equal rank are returned together. With ranks 3, 2, 1, 0, 0 and store 3 unavailable,
  // rank 1 yields nothing and rank 2 selects store 2.
  for (int32_t Rang = 1; Rang <= SOLAR_WF_SPEICHER; ++Rang) {
    uint8_t M = 0;
    for (int32_t S = 0; S < SOLAR_WF_SPEICHER; ++S) {
      if (P.Vorrang[S] == Rang) M |= SolarWf_Bit(S + 1);
    }
    M &= Verfuegbar;
    if (M != 0) return M;
  }
  return 0;
}

}  // namespace

void Frostschutz_Step(const FrostschutzParameters& P, const FrostschutzInputs& E, FrostschutzKlasse& K,
                      FrostschutzResult& R) {
  R = FrostschutzResult{SOLAR_WF_NICHT_AKTIV, 0};
  if (!P.Enabled) return;
  bool Laeuft = false;
  for (int32_t C = 0; C < SOLAR_WF_FELDER; ++C) {
    const uint8_t B = SolarWf_Bit(C + 1);
    if ((P.KollektorMaske & B) == 0) continue;
    K.Z.Behandelt |= B;
    // The reading is taken relative to TKolEin, so the thresholds are 0 and dTKol; with 50 and 20
    // they correspond to readings of 50 and 70.
    SolarWf_Wende(K.Frost, B, Schwelle_Int(E.Kollektor[C].Value - P.TKolEin, 0, P.dTKol));
    for (int32_t S = 0; S < SOLAR_WF_SPEICHER; ++S) {
      SolarWf_Wende(K.ZuKalt[C], SolarWf_Bit(S + 1), Schwelle_Int(E.Speicher[S].Value - P.TSpMin, 0, P.Hysterese));
    }
    K.Verfuegbar[C] = static_cast<uint8_t>(~(E.SpeicherGesperrt[C] | K.ZuKalt[C]));
    K.Gewaehlt[C] = Frost_Wahl(P, K.Verfuegbar[C]);
    // The choice is stored even without frost but takes effect only with it. Frost with no
    // available store does not count as running.
    K.Z.SpeicherInGebrauch[C] = (K.Frost & B) != 0 ? K.Gewaehlt[C] : 0;
    if (K.Z.SpeicherInGebrauch[C] != 0) {
      K.Z.Laeuft |= B;
      Laeuft = true;
    }
    R.SpeicherMaske |= K.Z.SpeicherInGebrauch[C];
  }
  R.Status = Laeuft ? SOLAR_WF_AKTIV : SOLAR_WF_INAKTIV;
}

// ---- Rise function.

void Anstiegsfunktion_VorKlasse(AnstiegsfunktionKlasse& K) {
  K.Z.Behandelt = 0;
  K.Z.PumpeLaeuft = 0;
}

int32_t Anstiegsfunktion_Step(const AnstiegsfunktionParameters& P, const AnstiegsfunktionInputs& E,
                              AnstiegsfunktionKlasse& K) {
  if (P.KollektorNr < 1 || P.KollektorNr > SOLAR_WF_FELDER) return 0;
  const uint8_t B = SolarWf_Bit(P.KollektorNr);
  AnstiegsfunktionFeld& F = K.Feld[P.KollektorNr - 1];
  K.Z.Behandelt |= B;
  const int32_t T = E.Kollektor.Value;
  // Starts a phase with a new timer and the present temperature as reference, and clears the pump
  // bit. A caller that wants the pump on has to set the bit afterwards.
  auto Halte = [&](uint8_t Phase) {
    F.Phase = Phase;
    F.Timer = 1;
    F.Referenz = static_cast<int16_t>(std::clamp<int32_t>(T, INT16_MIN, INT16_MAX));
    K.Z.PumpeLaeuft = static_cast<uint8_t>(K.Z.PumpeLaeuft & ~B);
  };
  uint8_t Halt = 0;
  if (!P.Enabled) {
    Halt = ANSTIEG_NICHT_AKTIV;
  } else if (!E.Kollektor.Valid || E.Laeuft) {
    // An invalid reading shares its phase with a field that is already running.
    Halt = ANSTIEG_LAEUFT_SCHON;
  } else if (E.Blockiert) {
    Halt = ANSTIEG_BLOCKIERT;
  } else if (P.OSpMaxAus && E.SpeicherVoll) {
    Halt = ANSTIEG_SPEICHER_VOLL;
  } else if (Zeitfenster(E.Tageszeit, P.tEin, P.tAus) == SCHALTERGEBNIS_AUS) {
    Halt = ANSTIEG_AUSSERHALB;
  }
  if (Halt != 0) {
    Halte(Halt);
    return F.Phase;
  }
  if (F.Phase == ANSTIEG_BEOBACHTEN) {
    // With a reference of 300 and dTEin 20 the pump starts at 320. A reading below the reference
    // moves it down, so the rise is measured from the lowest value seen while watching.
    if (T >= F.Referenz + P.dTEin) {
      Halte(ANSTIEG_PUMPE);
      K.Z.PumpeLaeuft |= B;
    } else if (T < F.Referenz) {
      Halte(ANSTIEG_BEOBACHTEN);
    } else {
      F.Timer = Zaehle(F.Timer);
    }
  } else if (F.Phase == ANSTIEG_PUMPE) {
    // The pass that started the pump counts as the first, so a Laufzeit of 30 keeps the pump bit
    // set for 30 passes.
    if (F.Timer < P.Laufzeit) {
      F.Timer = Zaehle(F.Timer);
      K.Z.PumpeLaeuft |= B;
    } else {
      Halte(ANSTIEG_BEOBACHTEN);
    }
  } else {
    // Reached after a hold has ended or from a fresh record; watching then begins at the present
    // temperature.
    Halte(ANSTIEG_BEOBACHTEN);
  }
  return F.Phase;
}
