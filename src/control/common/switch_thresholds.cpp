/*
 * Turns a value and two limits into on, off or no change; the functions are pure, and
 * Zeitfenster_Max folds the single-window test over a list.
 */
#include "control/common/switch_thresholds.h"

namespace {

constexpr double Toleranz = 0.0001;

}  // namespace

Schaltergebnis Schwelle_Int(int32_t Wert, int32_t Ein, int32_t Aus) {
  // Both thresholds are inclusive: with Ein 80 and Aus 40, 80 gives on, 40 gives off, and 41 to 79
  // leave the output alone.
  if (Ein > Aus) {
    if (Wert >= Ein) return SCHALTERGEBNIS_EIN;
    if (Wert <= Aus) return SCHALTERGEBNIS_AUS;
  } else if (Ein < Aus) {
    if (Wert <= Ein) return SCHALTERGEBNIS_EIN;
    if (Wert >= Aus) return SCHALTERGEBNIS_AUS;
  }
  return SCHALTERGEBNIS_KEINE_AENDERUNG;
}

Schaltergebnis Schwelle_Float(float WertF, float EinF, float AusF) {
  const double Wert = WertF;
  const double Ein = EinF;
  const double Aus = AusF;
  if (Ein > Aus) {
    if (Ein - Aus < Toleranz) return SCHALTERGEBNIS_KEINE_AENDERUNG;
    if (Wert > Ein || Ein - Wert < Toleranz) return SCHALTERGEBNIS_EIN;
    if (Wert < Aus || Wert - Aus < Toleranz) return SCHALTERGEBNIS_AUS;
    return SCHALTERGEBNIS_KEINE_AENDERUNG;
  }
  // The negated comparison catches equal thresholds and also a NaN threshold, which fails both
  // orderings.
  if (!(Aus > Ein) || Aus - Ein < Toleranz) return SCHALTERGEBNIS_KEINE_AENDERUNG;
  if (Wert < Ein || Wert - Ein < Toleranz) return SCHALTERGEBNIS_EIN;
  if (Wert > Aus || Aus - Wert < Toleranz) return SCHALTERGEBNIS_AUS;
  return SCHALTERGEBNIS_KEINE_AENDERUNG;
}

Schaltergebnis Zeitfenster(int32_t Wert, int32_t Beginn, int32_t Ende) {
  if (Beginn < Ende) return Wert >= Beginn && Wert < Ende ? SCHALTERGEBNIS_EIN : SCHALTERGEBNIS_AUS;
  // A window from 1320 to 360 is on at 1380 and at 0, and off at 360.
  if (Beginn > Ende) return Wert >= Beginn || Wert < Ende ? SCHALTERGEBNIS_EIN : SCHALTERGEBNIS_AUS;
  return SCHALTERGEBNIS_KEINE_AENDERUNG;
}

Schaltergebnis Zeitfenster_Max(int32_t Wert, const int16_t (*Fenster)[2], int32_t Anzahl) {
  Schaltergebnis Ergebnis = SCHALTERGEBNIS_KEINE_AENDERUNG;
  if (Fenster == nullptr) return Ergebnis;
  for (int32_t I = 0; I < Anzahl; ++I) {
    const Schaltergebnis E = Zeitfenster(Wert, Fenster[I][0], Fenster[I][1]);
    // Relies on the enum's order: on beats off, and off beats an empty window.
    if (E > Ergebnis) Ergebnis = E;
  }
  return Ergebnis;
}
