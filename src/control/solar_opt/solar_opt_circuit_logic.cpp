/*
 * Advances two independent state machines, irradiation bypass and drainback, by one pass, with a
 * phase and a timer for each collector field. The VorKlasse function has to run before the Step
 * function of a pass, because it clears the marks that Step sets again. Step then moves the phases
 * on, writes the per-field masks into the class record and sums the pass up in its result. Phases
 * and timers live in the class record, so the caller must hand in the same record on the next
 * pass.
 */
#include "control/solar_opt/solar_opt_circuit_logic.h"

#include <algorithm>

namespace {

constexpr uint8_t Gelaufen = 0xFF;
constexpr int32_t PhaseFuellen = 25;

}  // namespace

// ---- Irradiation bypass.

void CsBypass_VorKlasse(CsBypassKlasse& K) {
  // The old mask lets Step recognise a field that sat out the last pass, for instance while the
  // function was disabled. Such a field restarts in CSBYPASS_RUHE instead of resuming an old
  // phase.
  K.BehandeltVorher = K.Z.Behandelt;
  K.Z.Behandelt = 0;
}

void CsBypass_Step(const CsBypassParameters& P, int32_t E, CsBypassKlasse& K, CsBypassResult& R) {
  R = CsBypassResult{SOLAR_WF_NICHT_AKTIV, 0, false};
  if (!P.Enabled) return;
  const bool Genug = E >= P.Einstrahlung;
  bool Aktiv = false;
  for (int32_t C = 0; C < SOLAR_WF_FELDER; ++C) {
    const uint8_t B = SolarWf_Bit(C + 1);
    if ((P.KollektorMaske & B) == 0) continue;
    K.Z.Behandelt |= B;
    uint8_t& Ph = K.Phase[C];
    uint16_t& T = K.Timer[C];
    bool An = false;
    auto Neu = [&](uint8_t Phase, bool Ist) {
      Ph = Phase;
      // The pass of the change counts as 1, so with Verzoegerung 3 a field spends three passes in
      // CSBYPASS_WARTEN before it turns active.
      T = 1;
      An = Ist;
    };
    if ((K.BehandeltVorher & B) == 0) {
      Neu(CSBYPASS_RUHE, false);
    } else {
      switch (Ph) {
        case CSBYPASS_RUHE:
          if (Genug) {
            Neu(CSBYPASS_WARTEN, false);
          } else {
            ++T;
          }
          break;
        case CSBYPASS_WARTEN:
          if (!Genug) {
            Neu(CSBYPASS_RUHE, false);
          } else if (T < P.Verzoegerung) {
            ++T;
          } else {
            Neu(CSBYPASS_AKTIV, true);
          }
          break;
        case CSBYPASS_AKTIV:
          if (!Genug) {
            // The field stays reported as bypassed through the run-out, and irradiation that
            // returns meanwhile leads straight back to CSBYPASS_AKTIV without a new wait.
            Neu(CSBYPASS_ENDE, true);
          } else {
            ++T;
            An = true;
          }
          break;
        case CSBYPASS_ENDE:
          if (Genug) {
            Neu(CSBYPASS_AKTIV, true);
          } else if (T < P.Verzoegerung) {
            ++T;
            An = true;
          } else {
            Neu(CSBYPASS_RUHE, false);
          }
          break;
        default:
          Neu(CSBYPASS_RUHE, false);
          break;
      }
    }
    // The cap keeps the 16-bit timer from wrapping to 0 in a phase that lasts long.
    T = std::min<uint16_t>(T, 30000);
    SolarWf_Setze(K.Z.Aktiv, B, An);
    SolarWf_Setze(K.Z.OSpMaxAus, B, P.OSpMaxAus);
    Aktiv = Aktiv || An;
    if (Ph != CSBYPASS_RUHE) R.Laeuft = true;
    if (Ph == CSBYPASS_WARTEN || Ph == CSBYPASS_ENDE) R.Verzoegerung = std::max(R.Verzoegerung, P.Verzoegerung - T);
  }
  R.Status = Aktiv ? SOLAR_WF_AKTIV : SOLAR_WF_INAKTIV;
}

// ---- Drainback.

void Drainback_VorKlasse(DrainbackKlasse& K) { K.Z.GelaufenDiesenDurchlauf = 0; }

namespace {

// The next phase of one field; a change zeroes its timer, then the pass's
// step is added.
uint8_t Drainback_Phase(const DrainbackParameters& P, bool Gewuenscht, uint8_t Phase, uint16_t Timer) {
  switch (Phase) {
    case DRAINBACK_LEER:
      return Gewuenscht ? DRAINBACK_FUELLEN : Phase;
    case DRAINBACK_FUELLEN:
      if (!Gewuenscht) return DRAINBACK_STEHT;
      return Timer >= P.Fuellzeit ? DRAINBACK_LAEUFT : Phase;
    case DRAINBACK_LAEUFT:
      return Gewuenscht ? Phase : DRAINBACK_STEHT;
    case DRAINBACK_STEHT:
      // Without the impulse option this phase lasts one pass even if the pump is wanted again: the
      // field goes to DRAINBACK_LEER and starts filling a pass later.
      if (!P.ODrainImpuls) return DRAINBACK_LEER;
      if (Gewuenscht) return DRAINBACK_FUELLEN;
      return Timer >= P.ImpulsVerzoegerung ? DRAINBACK_IMPULS : Phase;
    case DRAINBACK_IMPULS:
      // A started impulse runs its full time whatever the pump request says.
      return Timer >= P.ImpulsDauer ? DRAINBACK_LEER : Phase;
    default:
      return DRAINBACK_LEER;
  }
}

int16_t Sekunden16(int32_t S) { return static_cast<int16_t>(std::clamp<int32_t>(S, 0, INT16_MAX)); }

}  // namespace

void Drainback_Step(const DrainbackParameters& P, const DrainbackInputs& E, DrainbackKlasse& K, DrainbackResult& R) {
  R = DrainbackResult{SOLAR_WF_NICHT_AKTIV, 0, 0};
  if (!P.Enabled) return;
  SolarDrainbackZustand& Z = K.Z;
  Z.BoosterFunktion = P.BoosterFunktion;
  Z.BoosterVerbindung = 0;
  Z.GelaufenDiesenDurchlauf = Gelaufen;
  Z.PumpeVoll = Z.Ablassimpuls = Z.BoosterAktiv = 0;
  K.Fuellt = false;
  K.KuerzesterFuellTimer = 0;
  for (int32_t C = 0; C < SOLAR_WF_FELDER; ++C) {
    const uint8_t B = SolarWf_Bit(C + 1);
    const uint8_t Neu = Drainback_Phase(P, E.Umwaelzung[C], K.Phase[C], K.Timer[C]);
    if (Neu != K.Phase[C]) K.Timer[C] = 0;
    K.Phase[C] = Neu;
    K.Timer[C] = static_cast<uint16_t>(std::min<int32_t>(K.Timer[C] + E.Schritt, 30000));
    if (Neu == DRAINBACK_LAEUFT) {
      const bool Erholung = K.Timer[C] < P.Erholungszeit;
      Z.Zeit1[C] = Erholung ? Sekunden16(P.Initialisierungszeit) : 0;
      Z.Zeit2[C] = Erholung ? Sekunden16(P.Erholungszeit + P.Fuellzeit) : 0;
      continue;
    }
    Z.Zeit1[C] = Sekunden16(P.Initialisierungszeit);
    Z.Zeit2[C] = Sekunden16(P.Fuellzeit + P.Erholungszeit);
    SolarWf_Setze(Z.PumpeVoll, B, Neu == DRAINBACK_FUELLEN);
    SolarWf_Setze(Z.Ablassimpuls, B, Neu == DRAINBACK_IMPULS);
    if (Neu != DRAINBACK_FUELLEN) continue;
    if (P.OBooster) Z.BoosterAktiv = 1;
    // The shortest timer belongs to the field with the most filling left: with Fuellzeit 120 and
    // timers 30 and 80, PhaseTimer becomes 90. The test of Fuellt lets the first filling field
    // replace the initial 0.
    if (!K.Fuellt || K.Timer[C] < K.KuerzesterFuellTimer) K.KuerzesterFuellTimer = K.Timer[C];
    K.Fuellt = true;
  }
  R.Status = K.Fuellt ? SOLAR_WF_AKTIV : SOLAR_WF_INAKTIV;
  if (K.Fuellt) {
    R.Phase = PhaseFuellen;
    R.PhaseTimer = std::max<int32_t>(P.Fuellzeit - K.KuerzesterFuellTimer, 0);
  }
}
