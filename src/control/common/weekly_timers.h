// The pool of fifty weekly timers shared by every function that switches by
// time of day. An owner takes a free timer and keeps it by holding it on
// every run of the start-up machine; a timer whose owner stops holding it
// ages and returns to the pool in the tenth run after the last hold.
#pragma once

#include <cstdint>

#include "values/named_values.h"
#include "values/value_table.h"

struct ZccUmgebung;

constexpr int32_t WSU_TIMER_COUNT = Wsu_LastNumber;
constexpr uint32_t WSU_RECORD_SIZE = 88;
constexpr int32_t WSU_FENSTER_PRO_TAG = 6;
// Times of a day programme count 15-minute steps from midnight.
constexpr int32_t WSU_MINUTEN_PRO_SCHRITT = 15;
constexpr uint8_t WSU_LEER = 0xFF;

// One day: six windows (on, off); equal times are no window, except (0, 0),
// the whole day; on above off wraps over midnight.
struct WsuTagesprogramm {
  uint8_t Fenster[WSU_FENSTER_PRO_TAG][2];
};

struct WsuSchaltuhr {
  WsuTagesprogramm Tag[7];  // Monday first
  uint8_t Reserve1;
  uint8_t Initialisiert;  // bit 0: the days are set up; until then every day is empty
  uint8_t Reserve2;
  uint8_t Belegt;  // bit 0: in use
};
static_assert(sizeof(WsuSchaltuhr) == WSU_RECORD_SIZE);

// A timer's record and its age (volatile, counts runs without a hold).
struct WsuDescriptor {
  WsuSchaltuhr* Schaltuhr;
  int8_t* Alter;
};
struct WsuSlotEintrag {
  WsuDescriptor Descriptor;
  ValueId Id;       // Wsu<n>
  ValueId WocheId;  // Wsu<n>_Schaltuhr_Woche
};

// Timer 1..50; null and 0 for other numbers.
const WsuDescriptor* Wsu_GetDescriptor(int32_t Nr);
ValueId Wsu_GetWocheWertId(int32_t Nr);
const WsuSlotEintrag* Wsu_GetSlot(int32_t Nr);

int32_t Wsu_ZaehleFreie();
// Takes the free timer with the lowest number for the value Owner (the
// owner's timer-number value): cleared, in use, age 0, and for the timers of
// heating circuits and their room thermostats set up with the default day
// programme on every day; its record is reported changed. The timer number,
// or -1 when every timer is in use.
int32_t Wsu_AllocateSchaltuhr(ValueId Owner);
// The owner keeps its timer (age 0).
void Wsu_HalteSchaltuhr(ZccUmgebung* Umgebung, int32_t Ignoriert, int32_t Nr);
// Clears a timer in use (its record reported changed); free ones stay as
// they are.
void Wsu_GibSchaltuhrFrei(int32_t Nr);
// Once per run of the start-up machine.
void Wsu_AltereSchaltuhren();

// The timer queries of the weekly-timer editor, kept with the pool because
// the control application asks them.
// The day programme of the time (seconds since 2001-01-01, a Monday): 0 when
// the day has no window, 2 inside a window, else 1. A window holds from its
// start to its end; one whose start lies after its end crosses midnight and
// holds on its day before the end and from the start on; (0, 0) is the whole
// day; an empty time or a start equal to a nonzero end is no window.
int32_t Wsu_IstEingeschaltet(const WsuSchaltuhr* Schaltuhr, uint32_t Zeit);
// The nearest window edge strictly after the time, on today and the seven
// days after it (at most 11,520 minutes ahead): *Zeit is advanced by its
// minutes; 2 when it is a window's start (a start wins over an end at the
// same minute), 1 an end, 0 when there is none (*Zeit unchanged). A midnight
// at which the state changes from one day's programme to the next counts as
// the start or end it makes.
int32_t Wsu_FindeNaechstenSchaltpunkt(const WsuSchaltuhr* Schaltuhr, uint32_t* Zeit);

// Status of a timer for its owner: 6 when the number is no timer in use or
// Vorhanden is 0, else 10 inside a window and 9 outside (or when the day has
// none).
int32_t Wsu_StatusZuZeit(const ZccUmgebung* Ignoriert, int32_t Vorhanden, int32_t Nr, uint32_t Zeit);
// The same at the environment's date-time.
int32_t Wsu_StatusZuDatum(const ZccUmgebung* Umgebung, int32_t Vorhanden, int32_t Nr);
// 6 as above; otherwise *Zeit is advanced to the next edge: 10 when a window
// starts there, 9 when one ends or there is none.
int32_t Wsu_StatusNaechsterSchaltpunkt(const ZccUmgebung* Ignoriert, int32_t Vorhanden, int32_t Nr, uint32_t* Zeit);
