// The comparisons behind every on/off decision with hysteresis and every
// time window. They keep no state: they tell whether a value reached the
// switch-on threshold, the switch-off threshold or neither, and the caller
// keeps its output in the last case. The direction follows from the order of
// the two thresholds: on above off switches on when rising (loading by a
// temperature difference), on below off switches on when falling (frost
// protection).
#pragma once

#include <cstdint>

enum Schaltergebnis : int32_t {
  SCHALTERGEBNIS_KEINE_AENDERUNG = 0,
  SCHALTERGEBNIS_AUS = 1,
  SCHALTERGEBNIS_EIN = 2,
};

// Whole numbers (temperatures in 0.1 units); equal thresholds never switch.
Schaltergebnis Schwelle_Int(int32_t Wert, int32_t Ein, int32_t Aus);
// Floats, compared as doubles with a tolerance of 0.0001: a value that close
// to a threshold counts as having reached it, thresholds that close never
// switch.
Schaltergebnis Schwelle_Float(float Wert, float Ein, float Aus);
// A window [Beginn, Ende) (for example minutes of the day): 2 inside, 1
// outside, 0 for an empty window (Beginn = Ende). Beginn above Ende wraps
// over the end of the range (midnight).
Schaltergebnis Zeitfenster(int32_t Wert, int32_t Beginn, int32_t Ende);
// The largest result over Anzahl windows (pairs of beginning and end); 0 for
// no windows.
Schaltergebnis Zeitfenster_Max(int32_t Wert, const int16_t (*Fenster)[2], int32_t Anzahl);
