#include "control/weekly_timers.h"

#include <cstring>

#include "values/named_values.h"
#include "values/settings.h"
#include "values/value_access.h"

namespace {

static_assert(WSU_TIMER_COUNT == Wsu_LastNumber && WSU_TIMER_COUNT == WsuTtl_LastNumber);

// A timer's record starts at the variable of its Monday programme: seven
// 12-byte day programmes, Monday first.
constexpr uint32_t DayBytes = 12;
constexpr uint32_t Days = 7;
// One window from 06:00 to 22:00 in 15-minute steps, the rest empty.
constexpr uint8_t DefaultDay[DayBytes] = {0x18, 0x58, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};

uint8_t* TimerRecord(int32_t Timer) {
  const ValueDescriptor* Monday = Value_FindDescriptor(Value_IdOf(Timer, WsuWert::Schaltuhr_Woche_TagMo_Daten));
  return Monday != nullptr ? static_cast<uint8_t*>(Monday->Target.Variable) : nullptr;
}

// The timer-number values of the heating circuits and their room thermostats.
bool OwnerGetsDefaultProgramme(ValueId Owner) {
  static constexpr Heizung_HeizkreisWert Owners[] = {
      Heizung_HeizkreisWert::SchaltuhrNr,
      Heizung_HeizkreisWert::Raumthermostat1_SchaltuhrNr,
      Heizung_HeizkreisWert::Raumthermostat2_SchaltuhrNr,
      Heizung_HeizkreisWert::Raumthermostat3_SchaltuhrNr,
      Heizung_HeizkreisWert::Raumthermostat4_SchaltuhrNr,
      Heizung_HeizkreisWert::Raumthermostat5_SchaltuhrNr,
  };
  for (int32_t Circuit = Heizung_Heizkreis_FirstNumber; Circuit <= Heizung_Heizkreis_LastNumber; ++Circuit) {
    for (Heizung_HeizkreisWert Member : Owners) {
      if (Value_IdOf(Circuit, Member) == Owner) return true;
    }
  }
  return false;
}

}  // namespace

int32_t Wsu_AllocateSchaltuhr(ValueId Owner) {
  for (int32_t Timer = 1; Timer <= WSU_TIMER_COUNT; ++Timer) {
    uint8_t* Record = TimerRecord(Timer);
    if (Record == nullptr || Value_GetMember(Timer, WsuWert::Belegt) != 0) continue;
    std::memset(Record, 0, WSU_RECORD_SIZE);
    Value_SetMemberRaw(Timer, WsuWert::Belegt, 1);
    if (OwnerGetsDefaultProgramme(Owner)) {
      Value_SetMemberRaw(Timer, WsuWert::Schaltuhr_Woche_Initialisiert, 1);
      for (uint32_t Day = 0; Day < Days; ++Day) std::memcpy(Record + Day * DayBytes, DefaultDay, DayBytes);
    }
    Settings_MarkChanged(Record, WSU_RECORD_SIZE, 0);
    Value_SetMemberRaw(Timer, WsuTtlWert::Ttl, 0);
    return Timer;
  }
  return -1;
}
