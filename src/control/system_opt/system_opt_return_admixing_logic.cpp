#include "control/system_opt/system_opt_return_admixing_logic.h"

#include <algorithm>
#include <cstdlib>

#include "control/common/switch_thresholds.h"

namespace {

void Schalte(uint8_t& Flag, Schaltergebnis E) {
  if (E == SCHALTERGEBNIS_EIN) Flag = 1;
  if (E == SCHALTERGEBNIS_AUS) Flag = 0;
}

int16_t Kurz(int32_t Wert) { return static_cast<int16_t>(std::clamp<int32_t>(Wert, INT16_MIN, INT16_MAX)); }

// Difference on, maximum exceeded, admixing wanted and the close request.
void Bedingungen(const ReturnAdmixingParameters& P, bool Fehler, ReturnAdmixingState& Z) {
  const int32_t H = P.Fahrenheit ? 90 : 50, Plus = P.Fahrenheit ? 18 : 10;
  if (Fehler || Z.T3 < P.TMax) {
    Z.UeberMaximum = 0;
  } else if (Z.T3 - P.TMax > H) {
    Z.UeberMaximum = 1;
  }
  const int32_t D = Z.T1 - Z.T2;
  const bool ZuWenig = Fehler || D < P.dTEin;
  if (ZuWenig) {
    Z.DifferenzEin = 0;
  } else if (D >= P.dTEin + Plus) {
    Z.DifferenzEin = 1;
  }
  Z.Beimischen = Z.DifferenzEin != 0 && Z.UeberMaximum == 0 ? 1 : 0;
  Z.Schliessen = ZuWenig ? 1 : 0;
  if (ZuWenig || (P.Intern && P.AktiveKreise == 0)) Z.Beimischen = 0;
}

// The daily adjustment of external circuits: the first time, and at the
// adjustment time once per occurrence, the positions restart from a mixer
// driven fully closed.
void Justierung(const ReturnAdmixingParameters& P, const ReturnAdmixingInputs& E, bool Fehler,
                ReturnAdmixingState& Z) {
  if (P.Intern) {
    Z.Justierung = 0;
    return;
  }
  const bool Zeit = E.Tageszeit == P.Justierzeit;
  if (!Fehler && Z.Justierung == 0 && (Z.Justiert == 0 || (Zeit && Z.JustierzeitGesehen == 0))) {
    Z.Auf = Z.Zu = 0;
    Z.Justierung = 1;
  }
  Z.JustierzeitGesehen = Zeit ? 1 : 0;
  if (Z.Justierung != 0 && Z.Zu >= P.Laufzeit * 3 / 2) {
    Z.Justierung = 0;
    Z.Justiert = 1;
  }
}

struct Pulse2 {
  Pulse Auf{0, 0}, Zu{0, 0};
};

// Regulation: pulses whose pauses shorten as the deviation from the target
// grows, none inside the dead band.
void Regelung(const ReturnAdmixingParameters& P, int32_t Grenze, ReturnAdmixingState& Z, Pulse2& A) {
  const int32_t Basis = P.Intern ? P.HoechsterSoll : Z.T2;
  const int32_t Ziel = std::min(Basis + P.dTSoll, P.TMax);
  Z.Ziel = Kurz(Ziel);
  const int32_t Abweichung = Z.T3 - Ziel;
  const int32_t Betrag = std::abs(Abweichung);
  Schalte(Z.Totband, Schwelle_Int(Betrag, P.Fahrenheit ? 18 : 10, P.Fahrenheit ? 27 : 15));
  if (Z.Totband != 0) return;
  const int32_t Pause = Betrag == 0 ? 600 : 600 / Betrag;
  if (Abweichung > 0) {
    if (P.Intern || Z.Zu < Grenze) A.Zu = {P.Stellzeit, Pause};
  } else if (P.Intern || Z.Auf < Grenze) {
    A.Auf = {P.Stellzeit, Pause};
  }
}

// The position estimate of external circuits: every second of a relay's on
// time moves the mixer one second of its run time.
void Position(const ReturnAdmixingParameters& P, int32_t Grenze, const Pulse2& A, ReturnAdmixingState& Z) {
  if (P.Intern) {
    Z.Auf = Z.Zu = Z.Zyklus = 0;
    return;
  }
  const int32_t Laenge = A.Auf.Ein > 0 ? A.Auf.Ein + A.Auf.Aus : A.Zu.Ein > 0 ? A.Zu.Ein + A.Zu.Aus : 0;
  if (Z.Zyklus >= Laenge) Z.Zyklus = 0;
  auto Weg = [&P](int16_t& Position) {
    Position = Position > P.Laufzeit ? Kurz(P.Laufzeit) : Kurz(std::max(Position - 1, 0));
  };
  if (Z.Zyklus < A.Auf.Ein) {
    Z.Auf = Kurz(std::min<int32_t>(Z.Auf + 1, Grenze));
    Weg(Z.Zu);
  }
  if (Z.Zyklus < A.Zu.Ein) {
    Z.Zu = Kurz(std::min<int32_t>(Z.Zu + 1, Grenze));
    Weg(Z.Auf);
  }
  Z.Zyklus = Kurz(Laenge > 0 ? (Z.Zyklus + 1) % Laenge : 0);
}

}  // namespace

void ReturnAdmixing_Step(const ReturnAdmixingParameters& P, const ReturnAdmixingInputs& E, ReturnAdmixingState& Z,
                         ReturnAdmixingResult& R) {
  R = ReturnAdmixingResult{};
  if (!P.Enabled) {
    Z = ReturnAdmixingState{};
    R.Status = ANLAGE_WF_AUS;
    R.Anzeige = ANLAGE_WF_NICHT_AKTIV;
    return;
  }
  Z.Aktiviert = 1;
  Z.T1 = Kurz(E.T1.Value);
  Z.T2 = Kurz(E.T2.Value);
  Z.T3 = Kurz(E.T3.Value);
  const bool Fehler = !E.T1.Valid || !E.T2.Valid || !E.T3.Valid;
  Bedingungen(P, Fehler, Z);
  Justierung(P, E, Fehler, Z);
  // A mixer being closed on purpose, or for its adjustment, may run to 1.5
  // times its run time (the adjustment ends only there), otherwise to 1.2.
  const int32_t Grenze = Z.Schliessen != 0 || Z.Justierung != 0 ? P.Laufzeit * 3 / 2 : P.Laufzeit * 6 / 5;

  Pulse2 A;
  auto Schliesse = [&] {
    if (P.Intern || Z.Zu < Grenze) A.Zu = {1, 0};
  };
  const int32_t Vorher = Z.Phase;
  const int32_t Plus = P.Fahrenheit ? 18 : 10;
  if (Fehler) {
    Z.Phase = RL_PHASE_FEHLER;
    Schliesse();
  } else if (Z.Justierung != 0) {
    Z.Phase = RL_PHASE_JUSTIERUNG;
    Schliesse();
  } else if (Z.Beimischen == 0) {
    Z.Phase = RL_PHASE_ZU;
    Schliesse();
  } else {
    if (P.Intern) {
      Z.Detektion = 0;
    } else if (Z.T3 - Z.T2 < P.dTAus - Plus) {
      Z.Detektion = 1;
    } else if (Z.T3 - Z.T2 > P.dTEin / 2) {
      Z.Detektion = 0;
    }
    if (Z.Detektion != 0) {
      // Detection moves the mixer to the detection angle.
      Z.Phase = RL_PHASE_DETEKTION;
      const int32_t Ziel = P.Laufzeit * P.Detektionswinkel / 100;
      if (Z.Auf + P.Stellzeit < Ziel) {
        if (Z.Auf < Grenze) A.Auf = {1, 0};
      } else if (Z.Auf - P.Stellzeit > Ziel) {
        Schliesse();
      }
    } else {
      Z.Phase = RL_PHASE_REGELUNG;
      Regelung(P, Grenze, Z, A);
    }
  }
  Position(P, Grenze, A, Z);
  Z.Relais1Ein = Kurz(A.Auf.Ein);
  Z.Relais1Aus = Kurz(A.Auf.Aus);
  Z.Relais2Ein = Kurz(A.Zu.Ein);
  Z.Relais2Aus = Kurz(A.Zu.Aus);

  R.Relais1 = A.Auf;
  R.Relais2 = A.Zu;
  R.Status = Vorher == RL_PHASE_REGELUNG ? ANLAGE_WF_EIN : ANLAGE_WF_AUS;
  R.Richtung = A.Auf.Ein > 0 ? 1 : A.Zu.Ein > 0 ? 2 : 0;
  R.Phase = Z.Phase == RL_PHASE_JUSTIERUNG ? 31 : Z.Phase == RL_PHASE_ZU ? 27 : Z.Phase == RL_PHASE_DETEKTION ? 26 : 0;
}
