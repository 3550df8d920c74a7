/*
 * Decides from sensor readings, reference relays and a timer whether a relay runs and at what
 * speed. FunctionBlock_Step passes one Kombination through the conditions, each of which can hold
 * the block back, report an error or set the speed, so their order matters. A valid postfix
 * program then replaces the combined decision, though an error still outranks it. The switching
 * flags and speed steps in FunctionBlockState carry the hysteresis from call to call and must be
 * kept by the caller. FunctionBlock_MinimumOffStep is separate and follows the resulting status.
 */
#include "control/system_opt/system_opt_function_block_logic.h"

#include <algorithm>

#include "control/common/switch_thresholds.h"
// The speed steps use the framework's division with hysteresis, a pure
// function of its arguments.
#include "framework/zcc_io.h"

// A single push leaves exactly one value on the stack, which makes this a valid program with the
// result false.
const uint8_t FUNKTIONSBLOCK_PROGRAMM_AUS[1] = {FB_OP_FALSCH};

namespace {

// A result that is neither on nor off leaves the flag as it was; this gives the hysteresis between
// the two thresholds.
void Schalte(uint8_t& Flag, Schaltergebnis E) {
  if (E == SCHALTERGEBNIS_EIN) Flag = 1;
  if (E == SCHALTERGEBNIS_AUS) Flag = 0;
}

// What the conditions decided so far.
struct Kombination {
  // Starts true, and conditions can only clear it, so they combine as a logical AND. With no
  // condition selected the speed stays 0, which keeps the relay off in spite of Wahr.
  bool Wahr = true;
  int32_t Drehzahl = 0;
  bool Fehler = false;
};

// A condition switched by a threshold on one reading (thermostats, flow):
// its status, and the combination it holds back or lets run at 100 %.
int32_t Schwellenbedingung(bool Option, const SensorReading& S, int32_t Ein, int32_t Aus, uint8_t& Flag,
                           Kombination& K) {
  // Clearing the flag makes the hysteresis start from off when the option is selected again.
  if (!Option) {
    Flag = 0;
    return FUNKTIONSBLOCK_NICHT_AKTIV;
  }
  if (!S.Valid) {
    Flag = 0;
    K.Fehler = true;
    return FUNKTIONSBLOCK_FEHLER;
  }
  Schalte(Flag, Schwelle_Int(S.Value, Ein, Aus));
  if (Flag != 0) {
    K.Drehzahl = 100;
    return FUNKTIONSBLOCK_EIN;
  }
  K.Wahr = false;
  return FUNKTIONSBLOCK_AUS;
}

// With nothing configured, "all" and "none" hold (0 >= 0, 0 == 0), while "one" and "not all" do
// not.
bool BezugGilt(int32_t Modus, int32_t Konfiguriert, int32_t Aktiv) {
  switch (Modus) {
    case FUNKTIONSBLOCK_BEZUG_EINER:
      return Aktiv > 0;
    case FUNKTIONSBLOCK_BEZUG_KEINER:
      return Aktiv == 0;
    case FUNKTIONSBLOCK_BEZUG_NICHT_ALLE:
      return Aktiv < Konfiguriert;
    default:
      return Aktiv >= Konfiguriert;
  }
}

int32_t Bezug(const FunctionBlockParameters& P, const FunctionBlockInputs& E, Kombination& K) {
  if (!P.OBezug) return FUNKTIONSBLOCK_NICHT_AKTIV;
  if (BezugGilt(P.Bezugsmodus, E.BezugKonfiguriert, E.BezugAktiv)) {
    K.Drehzahl = 100;
    return FUNKTIONSBLOCK_EIN;
  }
  K.Wahr = false;
  return FUNKTIONSBLOCK_AUS;
}

// The difference of source and sink: on by its thresholds, the speed the
// minimum plus one step per rise above the nominal difference.
int32_t Differenz(const FunctionBlockParameters& P, const FunctionBlockInputs& E, FunctionBlockState& Z,
                  Kombination& K) {
  int32_t Stufen = Z.Drehzahlstufen;
  // Runs ahead of the option check, so the step count is carried on in every call. With a nominal
  // difference of 100, a rise of 20 and a measured 160, the quotient is 60 / 20 = 3 steps.
  Zcc_DividiereMitHysterese(E.Quelle.Value - P.dTSoll - E.Senke.Value, P.Anstieg, &Stufen);
  Z.Drehzahlstufen = Stufen;
  if (!P.ODifferenz) {
    Z.Differenz = 0;
    return FUNKTIONSBLOCK_NICHT_AKTIV;
  }
  if (!E.Quelle.Valid || !E.Senke.Valid) {
    Z.Differenz = 0;
    K.Fehler = true;
    return FUNKTIONSBLOCK_FEHLER;
  }
  Schalte(Z.Differenz, Schwelle_Int(E.Quelle.Value - E.Senke.Value, P.dTEin, P.dTAus));
  if (Z.Differenz == 0) {
    K.Wahr = false;
    return FUNKTIONSBLOCK_AUS;
  }
  // Replaces the 100 % set by earlier conditions. A minimum of 30 with 3 steps gives 33; a
  // negative step count gives the minimum.
  K.Drehzahl = std::max(std::min(P.MinDrehzahl + Stufen, 100), P.MinDrehzahl);
  return FUNKTIONSBLOCK_EIN;
}

int32_t Timer(const FunctionBlockParameters& P, FunctionBlockState& Z, Kombination& K) {
  if (P.Timer == FUNKTIONSBLOCK_EIN) {
    // Keeps a speed that the difference has already set, so the timer must come after it.
    if (K.Drehzahl == 0) K.Drehzahl = 100;
    return FUNKTIONSBLOCK_EIN;
  }
  if (P.Timer == FUNKTIONSBLOCK_AUS) {
    // The thermostats and the difference must reach their switch-on thresholds again after the
    // timer's off time. The program also sees them as false in this call.
    Z.Thermostat1 = Z.Thermostat2 = Z.Differenz = 0;
    K.Wahr = false;
    return FUNKTIONSBLOCK_AUS;
  }
  return FUNKTIONSBLOCK_NICHT_AKTIV;
}

}  // namespace

// Evaluates a postfix program: operands are pushed, operators work on the top of the stack.
// THERMOSTAT1, TIMER_EIN, UND with true and false leaves one false. It returns 1 only if exactly
// one value remains; on 0 the result is left untouched and the caller keeps its own decision.
int32_t FunctionBlock_RunProgram(const uint8_t* Programm, int32_t Laenge, const FunctionBlockProgramInputs& E,
                                 bool* Ergebnis) {
  if (Programm == nullptr || Laenge <= 0) return 0;
  bool Stapel[FUNKTIONSBLOCK_STAPEL] = {};
  int32_t Hoehe = 0;
  for (int32_t I = 0; I < Laenge; ++I) {
    bool Wert = false;
    bool Legen = true;
    switch (Programm[I]) {
      case FB_OP_OPTION_THERMOSTAT1: Wert = E.OThermostat1; break;
      case FB_OP_OPTION_THERMOSTAT2: Wert = E.OThermostat2; break;
      case FB_OP_OPTION_DIFFERENZ: Wert = E.ODifferenz; break;
      case FB_OP_TIMER_VORHANDEN: Wert = E.TimerVorhanden; break;
      case FB_OP_OPTION_BEZUG: Wert = E.OBezug; break;
      case FB_OP_THERMOSTAT1: Wert = E.Thermostat1; break;
      case FB_OP_THERMOSTAT2: Wert = E.Thermostat2; break;
      case FB_OP_DIFFERENZ: Wert = E.Differenz; break;
      case FB_OP_TIMER_EIN: Wert = E.TimerEin; break;
      case FB_OP_BEZUG_EIN: Wert = E.BezugEin; break;
      case FB_OP_FALSCH: Wert = false; break;
      case FB_OP_WAHR: Wert = true; break;
      case FB_OP_DUPLIZIERE:
        if (Hoehe == 0) {
          Legen = false;  // an empty stack stays empty
        } else {
          Wert = Stapel[Hoehe - 1];
        }
        break;
      case FB_OP_NICHT:
        Legen = false;
        if (Hoehe > 0) Stapel[Hoehe - 1] = !Stapel[Hoehe - 1];
        break;
      case FB_OP_UND:
      case FB_OP_ODER:
      case FB_OP_NAND:
      case FB_OP_NOR:
      case FB_OP_XOR: {
        Legen = false;
        // An operator short of operands is skipped and leaves the stack as it is.
        if (Hoehe < 2) break;
        const bool A = Stapel[Hoehe - 2], B = Stapel[Hoehe - 1];
        const uint8_t Op = Programm[I];
        bool V = Op == FB_OP_UND || Op == FB_OP_NAND ? (A && B) : Op == FB_OP_XOR ? (A != B) : (A || B);
        if (Op == FB_OP_NAND || Op == FB_OP_NOR) V = !V;
        Stapel[Hoehe - 2] = V;
        --Hoehe;
        break;
      }
      default:
        Legen = false;
        break;
    }
    if (!Legen) continue;
    // The index stays within the array because filling the last place ends the evaluation below.
    Stapel[Hoehe++] = Wert;
    // A full stack ends the evaluation: the program is ignored.
    if (Hoehe >= FUNKTIONSBLOCK_STAPEL) return 0;
  }
  if (Hoehe != 1) return 0;
  *Ergebnis = Stapel[0];
  return 1;
}

void FunctionBlock_Step(const FunctionBlockParameters& P, const FunctionBlockInputs& E, FunctionBlockState& Z,
                        FunctionBlockResult& R) {
  R = FunctionBlockResult{};
  // The state is left alone, so flags and speed steps carry over to the time when the block is
  // enabled again.
  if (!P.Enabled) {
    R.Status = R.Thermostat1 = R.Thermostat2 = R.Differenz = R.Timer = R.Bezug = R.Volumenstrom =
        FUNKTIONSBLOCK_NICHT_AKTIV;
    R.Anzeige = FUNKTIONSBLOCK_NICHT_AKTIV;
    return;
  }
  Kombination K;
  R.Thermostat1 = Schwellenbedingung(P.OThermostat1, E.Thermostat1, P.TTh1Ein, P.TTh1Aus, Z.Thermostat1, K);
  R.Thermostat2 = Schwellenbedingung(P.OThermostat2, E.Thermostat2, P.TTh2Ein, P.TTh2Aus, Z.Thermostat2, K);
  R.Volumenstrom =
      Schwellenbedingung(P.OVolumenstrom, E.Volumenstrom, P.VolumenstromEin, P.VolumenstromAus, Z.Volumenstrom, K);
  R.Bezug = Bezug(P, E, K);
  R.Differenz = Differenz(P, E, Z, K);
  R.Timer = Timer(P, Z, K);

  const FunctionBlockProgramInputs Programm = {
      P.OThermostat1,        P.OThermostat2,        P.ODifferenz,
      P.Timer != FUNKTIONSBLOCK_NICHT_AKTIV, P.OBezug, Z.Thermostat1 != 0,
      Z.Thermostat2 != 0,    Z.Differenz != 0,      R.Timer == FUNKTIONSBLOCK_EIN,
      R.Bezug == FUNKTIONSBLOCK_EIN};
  bool Ergebnis = false;
  // A true result overrides conditions that are not met, but keeps their speed and falls back to
  // 100 % if none was set.
  if (FunctionBlock_RunProgram(P.Programm, P.ProgrammLaenge, Programm, &Ergebnis) != 0) {
    K.Wahr = Ergebnis;
    if (Ergebnis && K.Drehzahl == 0) K.Drehzahl = 100;
  }

  if (K.Fehler) {
    R.Status = FUNKTIONSBLOCK_FEHLER;
  } else if (K.Wahr && K.Drehzahl > 0) {
    R.Status = FUNKTIONSBLOCK_EIN;
    R.Relay = K.Drehzahl;
  } else {
    R.Status = FUNKTIONSBLOCK_AUS;
  }
  R.Anzeige = P.Timer == FUNKTIONSBLOCK_AUS ? 11 : 0;
}

// Phase 1 means the relay is on, 2 that the time is counting down, 3 that it has passed. The
// return value is 2 only while counting. Any status other than EIN, an error included, counts as
// off.
int32_t FunctionBlock_MinimumOffStep(bool Option, int32_t Status, int32_t Minuten, FunctionBlockMinimumOff& Z) {
  if (!Option) {
    Z.Phase = 0;
    return 1;
  }
  if (Status == FUNKTIONSBLOCK_EIN) {
    Z.Phase = 1;
    return 1;
  }
  switch (Z.Phase) {
    case 0:
      // A block that has not run yet goes straight to phase 3 and has no time to wait.
      Z.Phase = 3;
      return 1;
    case 1:  // the relay has just gone off
      Z.Phase = 2;
      // The countdown falls by one per call, so the factor 60 assumes one call a second: 5 minutes
      // give 300 calls. Negative settings count as 0.
      Z.Countdown = static_cast<uint32_t>(std::max(Minuten, 0)) * 60u;
      return 1;
    case 2:
      // The check keeps the unsigned counter from wrapping when the setting was 0. The call that
      // reaches 0 still returns 2.
      if (Z.Countdown > 0) --Z.Countdown;
      if (Z.Countdown < 1) Z.Phase = 3;
      return 2;
    case 3:
      return 1;
    default:
      Z.Phase = 0;
      return 1;
  }
}
