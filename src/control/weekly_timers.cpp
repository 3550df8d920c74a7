#include "control/weekly_timers.h"

#include <cstdio>
#include <cstring>

#include "core/settings.h"
#include "core/value_access.h"

namespace {

// Ids of timer n: Wsu1 is 19268, each timer 12 ids on; its record starts at
// the variable of the Monday programme. The ages are 19868 and on.
constexpr ValueId FirstTimerId = 19268;
constexpr ValueId TimerIdStride = 12;
constexpr ValueId MondayOffset = 3;
constexpr ValueId FirstAgeId = 19868;

constexpr uint32_t DayBytes = 12;
constexpr uint32_t Days = 7;
constexpr uint32_t InitialisedByte = 85;
constexpr uint32_t InUseByte = 87;
// One window from 06:00 to 22:00 in 15-minute steps, the rest empty.
constexpr uint8_t DefaultDay[DayBytes] = {0x18, 0x58, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};

uint8_t* TimerRecord(int32_t Timer) {
  const ValueDescriptor* Monday =
      Value_FindDescriptor(static_cast<ValueId>(FirstTimerId + (Timer - 1) * TimerIdStride + MondayOffset));
  return Monday != nullptr ? static_cast<uint8_t*>(Monday->Target.Variable) : nullptr;
}

// The timer-number values of the heating circuits and their room thermostats.
bool OwnerGetsDefaultProgramme(ValueId Owner) {
  char Name[80];
  for (int Circuit = 1; Circuit <= 7; ++Circuit) {
    std::snprintf(Name, sizeof Name, "Heizung_Heizkreis%d_SchaltuhrNr", Circuit);
    if (Value_FindIdByName(Name) == Owner) return true;
    for (int Thermostat = 1; Thermostat <= 5; ++Thermostat) {
      std::snprintf(Name, sizeof Name, "Heizung_Heizkreis%d_Raumthermostat%d_SchaltuhrNr", Circuit, Thermostat);
      if (Value_FindIdByName(Name) == Owner) return true;
    }
  }
  return false;
}

}  // namespace

int32_t Wsu_AllocateSchaltuhr(ValueId Owner) {
  for (int32_t Timer = 1; Timer <= WSU_TIMER_COUNT; ++Timer) {
    uint8_t* Record = TimerRecord(Timer);
    if (Record == nullptr || (Record[InUseByte] & 1) != 0) continue;
    std::memset(Record, 0, WSU_RECORD_SIZE);
    Record[InUseByte] = 1;
    if (OwnerGetsDefaultProgramme(Owner)) {
      Record[InitialisedByte] = 1;
      for (uint32_t Day = 0; Day < Days; ++Day) std::memcpy(Record + Day * DayBytes, DefaultDay, DayBytes);
    }
    Settings_MarkChanged(Record, WSU_RECORD_SIZE, 0);
    Value_SetRawById(static_cast<ValueId>(FirstAgeId + Timer - 1), 0);
    return Timer;
  }
  return -1;
}
