// One pass of the main cycle: the ticks the timer interrupts left in the
// cycle flags, the clock, a step of the settings storage, the control-step
// slice, the production test, the bus task, the reset request, and the 20-ms
// and one-second work.
#include "app/control_steps.h"
#include "app/controller.h"
#include "app/production_test.h"
#include "app/test_support.h"
#include "bus/bus.h"
#include "control/common/app.h"
#include "platform/components.h"
#include "platform/platform.h"
#include "rpc/rpc_glue.h"
#include "storage/memory_card.h"
#include "storage/redundant_storage.h"
#include "storage/settings_storage.h"
#include "util/datetime.h"
#include "values/named_values.h"
#include "values/settings.h"
#include "values/value_access.h"

namespace {


constexpr int32_t LocalOffsetSeconds = 3600;
constexpr uint32_t SecondsPerDay = 86400;
// The clock's status: above this the time is valid; a failed read counts as it.
constexpr int32_t ClockStatusInvalid = 3;
// While the settings storage has a job under way, or the control steps of a
// second are under way, the next pass follows at once: one step each pass,
// with the host's yield of step 5 and the scheduler in between (so keys and
// ticks are answered), but no wait. An idle storage needs no pass before the
// next tick.
constexpr uint32_t BusyWakeUpUs = 0;

bool SummerTimeRule() { return Value_GetById(Id_AutoSommerWinterzeit) != 0; }

// The date's day with the edited minute of the day, as UTC.
Zvm_Error WriteClock() {
  uint32_t Date = static_cast<uint32_t>(Value_GetById(Id_Systemdatum));
  int32_t Minute = Value_GetById(Id_Systemzeit);
  Zvm_DateTime Local = Date / SecondsPerDay * SecondsPerDay + static_cast<uint32_t>(Minute * 60);
  Zvm_DateTime Utc = SummerTimeRule() ? Zvm_DateTime_LocalToUtc(Local, LocalOffsetSeconds)
                                      : Zvm_DateTime_SubtractOffset(Local, LocalOffsetSeconds);
  return Rtc_SetTime(static_cast<int32_t>(Utc));
}

// The local time the clock's reading shows. False when it lies outside the
// dates the controller counts (the clock ran on past their end, or a PC's
// clock stands before 2001): the date then stands at the nearer end, so
// that it never reads as a date Systemdatum does not take, nor wraps round.
bool LocalTimeOf(int32_t Time, Zvm_DateTime* Local) {
  Zvm_DateTime Utc = static_cast<Zvm_DateTime>(Time);
  Zvm_DateTime Shifted = SummerTimeRule() ? Zvm_DateTime_UtcToLocal(Utc, LocalOffsetSeconds)
                                          : Zvm_DateTime_AddOffset(Utc, LocalOffsetSeconds);
  // The clock's time is signed: before 2001 it is negative.
  int64_t Wide = int64_t{Time} + (Shifted - Utc);
  *Local = Wide < 0 ? 0 : Wide > ZVM_DATETIME_LAST ? ZVM_DATETIME_LAST : Shifted;
  return Wide >= 0 && Wide <= ZVM_DATETIME_LAST;
}

void ReadClock() {
  int32_t Time = 0;
  int32_t Status = 0;
  if (Rtc_GetTime(&Time, &Status) < 0) Status = ClockStatusInvalid;
  bool Valid = Status > ClockStatusInvalid;
  if (Valid) {
    Zvm_DateTime Local = 0;
    // A time the dates cannot hold is not taken as valid.
    if (!LocalTimeOf(Time, &Local)) {
      Status = ClockStatusInvalid;
      Valid = false;
    }
    Value_SetRawById(Id_Systemdatum, static_cast<int32_t>(Local));
    Value_SetRawById(Id_Systemzeit, static_cast<int32_t>(Local % SecondsPerDay / 60));
  } else if (Value_GetById(Id_Systemdatum) == 0) {
    Value_SetRawById(Id_Systemdatum, static_cast<int32_t>(Zvm_DateTime_Compose(2024, 1, 1, 12, 1, 0)));
  }
  Value_SetRawById(Id_SystemdatumLevel, Status);
  Controller_UpdateCycleFlags(CYCLE_READ_CLOCK | CYCLE_CLOCK_VALID, Valid ? CYCLE_CLOCK_VALID : 0);
}

int32_t Pass(uint32_t* WakeUpUs) {
  uint8_t Ticks = Controller_TakeCycleFlags(CYCLE_TICK_20MS | CYCLE_TICK_1S);
  // Every second the clock is read (by this pass: no wake-up needed).
  if (Ticks & CYCLE_TICK_1S) Controller_UpdateCycleFlags(0, CYCLE_READ_CLOCK);

  if (Controller_GetCycleFlags() & CYCLE_WRITE_CLOCK) {
    // A failed write stays asked for and is tried again next pass.
    Zvm_Error Result = WriteClock();
    if (Result < 0) return Result;
    Controller_UpdateCycleFlags(CYCLE_WRITE_CLOCK, CYCLE_READ_CLOCK);
  }
  if (Controller_GetCycleFlags() & CYCLE_READ_CLOCK) ReadClock();

  RedsState* Storage = Controller_GetRedsState();
  Zvm_Error Result = RedundantStorage_ProcessSM(Storage);
  if (Result < 0) return Result;
  if (Result == 1) *WakeUpUs = BusyWakeUpUs;

  // A yield point for the host.
  Platform_EnterIdleMode(0);
  Controller_StepSequenceSlice();
  Controller_ProductionTestStep();
  Bus_Task(WakeUpUs);
  if (Rpc_Status.fetch_and(~Rpc_ResetAnfrage) & Rpc_ResetAnfrage) Platform_Reset();

  Result = ZVM_OK;
  if (Ticks & CYCLE_TICK_20MS) {
    Result = App_VerarbeiteSchalteingang();
    if (Result < 0) return Result;
    Result = Bus_Tick20ms();
    if (Result < 0) return Result;
  }
  if (!(Ticks & CYCLE_TICK_1S)) return Result;

  Result = RedundantStorage_TickSM(Storage);
  if (Result < 0) return Result;
  Settings_CountDownWriteLocks();
  Result = Controller_OneSecondStep();
  if (Result < 0) return Result;
  Result = Bus_TickSekunde();
  if (Result < 0) return Result;
  SdKarte_Wecke();
  return Result;
}

}  // namespace

int32_t Controller_MainCycle(uint32_t* WakeUpUs) {
  uint32_t WakeUp = CONTROLLER_WAKE_UP_US;
  int32_t Result = Pass(&WakeUp);
  // The control steps of a second run one a pass, back to back, not one
  // every 20 ms.
  if (Controller_IsStepSequenceActive()) WakeUp = BusyWakeUpUs;
  if (WakeUpUs != nullptr) *WakeUpUs = WakeUp;
  return Result;
}

void Controller_ResetMainCycleForTest() {}
