#include "control/heating_opt/heating_opt_hot_water_logic.h"

#include "control/common/switch_thresholds.h"

namespace {

constexpr int32_t Full = 100;
constexpr int32_t NoTemperature = -9999;
constexpr int32_t PriorityAsked = 75;
constexpr int32_t PriorityReleased = 85;

void Keep(bool& Flag, Schaltergebnis E) {
  if (E == SCHALTERGEBNIS_EIN) Flag = true;
  if (E == SCHALTERGEBNIS_AUS) Flag = false;
}

// What the sensors ask: the demand, whether a store is still below TAus,
// and whether a sensor in use is faulty.
struct Need {
  bool Demand, Below, Fault;
};

Need Sensors(const HotWaterParameters& P, const HotWaterInputs& E, HotWaterState& Z) {
  Need N{};
  if (E.T1.Valid) {
    Keep(Z.Demand1, Schwelle_Int(E.T1.Value, P.TEin, P.TAus));
    N.Below = E.T1.Value < P.TAus;
  } else {
    Z.Demand1 = false;
    N.Fault = true;
  }
  N.Demand = Z.Demand1;
  if (P.TwoSensors) {
    if (E.T2.Valid) {
      Keep(Z.Demand2, Schwelle_Int(E.T2.Value, P.TEin, P.TAus));
      N.Below = N.Below || E.T2.Value < P.TAus;
      N.Demand = Z.Demand1 && Z.Demand2;
    } else {
      N.Demand = false;
      N.Fault = true;
    }
  }
  if (!P.TimerOn) {
    Z.Demand1 = false;
    N.Demand = false;
  }
  return N;
}

// A change of the switch input (after its first reading) starts a heating
// while a store is below TAus; a heating already running is left as it is.
void ManualStart(const HotWaterParameters& P, const HotWaterInputs& E, const Need& N, HotWaterState& Z) {
  if (!P.OManuell || !E.Switch.Valid) return;
  if (!Z.SwitchSeen) {
    Z.SwitchSeen = true;
    Z.LastSwitch = E.Switch.Value;
    return;
  }
  if (E.Switch.Value == Z.LastSwitch) return;
  Z.LastSwitch = E.Switch.Value;
  if (N.Below && Z.Phase != HOT_WATER_HEATING) {
    Z.Phase = HOT_WATER_HEATING;
    Z.Timer = 0;
  }
}

// A demand starts or continues a heating unless the timer is off, or
// another source is active and nothing runs; without a demand a heating
// goes on until the stores reach TAus.
bool Heats(const HotWaterParameters& P, const Need& N, const HotWaterState& Z) {
  if (N.Fault || !N.Below) return false;
  if (N.Demand) return P.TimerOn && !(P.OtherSource && Z.Phase == HOT_WATER_OFF);
  return Z.Phase != HOT_WATER_OFF;
}

void Heating(const HotWaterParameters& P, HotWaterState& Z, HotWaterResult& R) {
  if (Z.Phase == HOT_WATER_HEATING) {
    ++Z.Timer;
  } else {
    Z.Phase = HOT_WATER_HEATING;
    Z.Timer = 0;
  }
  R.AfterHeating = Full;
  R.Temperature = P.Temperature;
  R.TemperaturePriority = PriorityAsked;
  R.LoadPump = P.OLadepumpe ? Full : 0;
  R.Status = 10;
}

// The off path: a heating that ends goes into the load pump's run-on when
// that option is set; otherwise, and once the run-on is over, all is off.
void Stopping(const HotWaterParameters& P, HotWaterState& Z, HotWaterResult& R) {
  ++Z.Timer;
  if (Z.Phase == HOT_WATER_HEATING && P.ONachlaufzeit) {
    Z.Phase = HOT_WATER_RUN_ON;
    Z.Timer = 0;
  }
  R.Temperature = NoTemperature;
  R.TemperaturePriority = PriorityReleased;
  if (Z.Phase == HOT_WATER_RUN_ON && P.ONachlaufzeit && Z.Timer < P.RunOn) {
    R.LoadPump = P.OLadepumpe ? Full : 0;
    R.RunOnLeft = P.RunOn - Z.Timer;
    R.Status = 10;
    return;
  }
  Z.Phase = HOT_WATER_OFF;
  Z.Timer = 0;
  R.Status = 9;
}

}  // namespace

void HotWater_Step(const HotWaterParameters& P, const HotWaterInputs& E, HotWaterState& Z, HotWaterResult& R) {
  R = HotWaterResult{};
  R.Temperature = NoTemperature;
  R.TemperaturePriority = PriorityReleased;
  if (!P.MayRun) {
    Z.Phase = HOT_WATER_OFF;
    Z.Timer = 0;
    R.Status = 6;
    return;
  }
  const Need N = Sensors(P, E, Z);
  ManualStart(P, E, N, Z);
  if (Heats(P, N, Z)) {
    Heating(P, Z, R);
  } else {
    Stopping(P, Z, R);
  }
  if (N.Fault) R.Status = 8;
  R.Phase = Z.Phase;
  R.Timer = Z.Timer;
}
