/*
 * Lets a tester work the outputs by hand and watch the inputs, with the value table as the meeting
 * point between the menu pages and the hardware. Entering the test page arms State; from then on
 * the step that the main cycle runs stores fresh measurements in the table, reads the selections
 * back from it and passes them to the outputs. A changed selection therefore takes effect with the
 * next step, not at the key press. Arming is checked again at the start of each step, before any
 * hardware is touched.
 */
#include "app/production_test.h"

#include <cstring>

#include "app/test_support.h"
#include "control/common/actuator_records.h"
#include "platform/components.h"
#include "ranges/range_contract.h"
#include "ui/menu/menu_engine.h"
#include "ui/menu/menu_queue.h"
#include "ui/user_interface.h"
#include "values/formats_gen.h"
#include "values/named_values.h"
#include "values/text_line.h"
#include "values/value_access.h"

namespace {

// Marker words: anything but the armed pattern counts as not armed, so a
// zeroed or stray word never drives the outputs.
constexpr uint32_t ArmedPattern = 0x7E57A12Du;
constexpr uint32_t DisarmedPattern = 0x0FF0D15Au;

// The relays' and outputs' test selections are consecutive ids.
constexpr ValueId RelaisR1Id = Id_Produktionstest_Relais_R1_Handbetrieb;
constexpr ValueId AusgangA1Id = Id_Produktionstest_Ausgang_A1_Handbetrieb;
// The selections are addressed as base id plus index, so a gap in the numbering would read foreign
// values; this stops the build instead.
static_assert(Id_Produktionstest_Relais_R7_Handbetrieb == RelaisR1Id + 6 &&
              Id_Produktionstest_Ausgang_A4_Handbetrieb == AusgangA1Id + 3);
constexpr ValueId SensorS21Id = Value_IdOf(21, SensorWert::Wert_C);
constexpr ValueId SensorS22Id = Value_IdOf(22, SensorWert::Wert_C);
constexpr ValueId SpannungS21Id = Value_IdOf(21, SensorGrundfosAnalogWert::Spannung2);
constexpr ValueId SpannungS22Id = Value_IdOf(22, SensorGrundfosAnalogWert::Spannung2);

// The channels follow each other without a gap: R1..R6 are 0..5, R7 is 6 and the four signal
// outputs are 7..10.
constexpr int32_t DrivenRelays = 7;
constexpr int32_t SpeedRelays = 6;
constexpr int32_t SwitchedRelayChannel = 6;
constexpr int32_t FirstSignalChannel = 7;
constexpr int32_t SignalOutputs = 4;

constexpr int32_t KindDigital = 2;
constexpr int32_t KindVoltage = 4;  // microvolts in; percent * 100000 out
constexpr int32_t KindPercent = 0x100;

constexpr uint16_t SelectionKind = 140;  // the test selections' list 0..3
constexpr int32_t CycleTries = 10;

struct ProductionTestState {
  uint32_t Marker;
  uint16_t ArmingMenu;
};

ProductionTestState State;

// A selection outside 1..3 gives 0 %, so a stray value switches its output off. The display format
// uses the same function, which keeps the shown duty equal to the driven one.
int32_t DutyPercent(int32_t Selection) {
  switch (Selection) {
    case 1:
      return 30;
    case 2:
      return 70;
    case 3:
      return 100;
    default:
      return 0;
  }
}

int32_t LedPattern(int32_t Selection) {
  switch (Selection) {
    case 1:
      return 0xF00;
    case 2:
      return 0xF000;
    case 3:
      return 0xF0000;
    default:
      return 0xF;
  }
}

// Each step keeps its status; the first failure ends the sequence and stays.
struct Steps {
  Zvm_Error Last = ZVM_OK;
  bool Failed = false;
  // Last is overwritten by every call, so callers must stop at the first false for it to remain
  // the first failure. The hardware call is the argument and has already run by then; Run cannot
  // hold it back. Positive results count as success.
  bool Run(Zvm_Error Result) {
    Last = Result;
    if (Result < 0) Failed = true;
    return !Failed;
  }
};

// Target is written only after a successful read; on a failure it keeps its previous measurement.
bool MeasurePermille(Steps& S, int32_t Channel, ValueId Target) {
  int32_t Microvolts = 0;
  if (!S.Run(Input_GetInputValueForType(Channel, KindVoltage, &Microvolts))) return false;
  Value_SetRawById(Target, ProductionTest_VoltageToPermille(Microvolts));
  return true;
}

bool MeasureMillivolts(Steps& S, int32_t Channel, ValueId Target) {
  int32_t Microvolts = 0;
  if (!S.Run(Input_GetInputValueForType(Channel, KindVoltage, &Microvolts))) return false;
  Value_SetRawById(Target, Microvolts / 1000);
  return true;
}

bool DriveOutputs(Steps& S) {
  for (int32_t Relay = 0; Relay < SpeedRelays; ++Relay) {
    int32_t Duty = DutyPercent(Value_GetById(static_cast<ValueId>(RelaisR1Id + Relay)));
    if (!S.Run(Output_SetOutputValueForType(Relay, KindPercent, Duty * 1000))) return false;
  }
  // R7 can only be on or off: selections 1, 2 and 3 all have a duty above 0 and give 1.
  int32_t Switched = DutyPercent(Value_GetById(static_cast<ValueId>(RelaisR1Id + DrivenRelays - 1))) != 0 ? 1 : 0;
  if (!S.Run(Output_SetOutputValueForType(SwitchedRelayChannel, KindDigital, Switched))) return false;
  // The mode decides the scale: selection 2 is 70 %, sent as 7000000 in voltage mode and as 70000
  // in percent mode.
  bool VoltageMode = Value_GetById(Id_Produktionstest_Ausgang_TestModus) != 0;
  for (int32_t Output = 0; Output < SignalOutputs; ++Output) {
    int32_t Duty = DutyPercent(Value_GetById(static_cast<ValueId>(AusgangA1Id + Output)));
    Zvm_Error Result = VoltageMode
                           ? Output_SetOutputValueForType(FirstSignalChannel + Output, KindVoltage, Duty * 100000)
                           : Output_SetOutputValueForType(FirstSignalChannel + Output, KindPercent, Duty * 1000);
    if (!S.Run(Result)) return false;
  }
  return true;
}

void SetKey(int32_t Code) { Value_SetRawById(Id_Produktionstest_Tasten_Test, Code); }

}  // namespace

int16_t ProductionTest_VoltageToPermille(int32_t Microvolts) {
  double Volts = Microvolts / 1000000.0;
  if (Volts < 0.24) return 8888;
  if (Volts > 3.9) return -8888;
  double Percent = (Volts - 0.5) / 3 * 100;
  if (Percent < 0) return 0;
  return static_cast<int16_t>(Percent * 10);
}

// Asking can also disarm. Once the arming page is gone the marker is overwritten, so returning to
// a menu with that id is not enough; the page's entered event has to arm it again. A submenu
// opened from the page keeps the test armed, because the page is still on the stack.
int32_t Controller_IsProductionTestActive() {
  if (State.Marker != ArmedPattern) return 0;
  if (Menu_GetCurrentMenuId() != State.ArmingMenu && !Menu_IsMenuOnStack(State.ArmingMenu)) {
    State.Marker = DisarmedPattern;
    return 0;
  }
  return 1;
}

int32_t Controller_ProductionTestStep() {
  if (!Controller_IsProductionTestActive()) return 0;
  Steps S;
  // The chain sets the order: inputs, outputs, then the card. The first failure skips the rest, so
  // after a failed input no output values are sent in this pass.
  if (MeasurePermille(S, 12, SensorS21Id) && MeasureMillivolts(S, 13, SpannungS21Id) &&
      MeasurePermille(S, 10, SensorS22Id) && MeasureMillivolts(S, 11, SpannungS22Id) && DriveOutputs(S)) {
    int32_t CardState = 0;
    if (S.Run(File_GetState(&CardState))) {
      Value_SetRawById(Id_Produktionstest_SDKarte_Test, CardState & FILE_STATE_INSERTED);
    }
  }
  // This also covers a failed input or output: the card was not asked then, and an old result
  // would look current.
  if (S.Failed) Value_SetRawById(Id_Produktionstest_SDKarte_Test, 0);
  // The LED shows its selection even when a step before failed; that
  // failure stays the result rather than the LED's success.
  Zvm_Error Led = Led_SetLedState(0, LedPattern(Value_GetById(Id_Produktionstest_Led_Test)));
  return S.Failed ? S.Last : Led;
}

// Keys that break out of the switch are recorded and still go on to the general page handler, so
// they keep their normal effect. A return of 1 ends the event here.
uint32_t Controller_ProductionTestPageHandler(uint16_t Event, uint16_t Argument1, uint32_t Argument2) {
  switch (Event) {
    case MENU_EVENT_ENTERED:
      State.Marker = ArmedPattern;
      State.ArmingMenu = Menu_GetCurrentMenuId();
      break;
    case MENU_EVENT_TICK:
      // The test page never times out.
      Menu_ResetInactivityCounter();
      break;
    case MENU_KEY_UP:
      SetKey(3);
      break;
    case MENU_KEY_DOWN:
      SetKey(4);
      break;
    case MENU_KEY_LEFT:
      SetKey(1);
      break;
    case MENU_KEY_RIGHT:
      SetKey(2);
      break;
    case MENU_KEY_OK:
      SetKey(5);
      break;
    // Back and the special keys are reported, but stay on the page.
    case MENU_KEY_BACK:
      SetKey(6);
      return 1;
    case MENU_KEY_SPECIAL_1:
      SetKey(7);
      return 1;
    case 0x1110:
    case MENU_KEY_SPECIAL_2:
    case MENU_KEY_SPECIAL_3:
      return 1;
    default:
      break;
  }
  return Anzeige_MenueSeitenHandler(Event, Argument1, Argument2);
}

// Only drawing is handled here. On lines other than 1 and 2 the frame buffer keeps its content,
// but is still marked for output.
uint32_t Controller_ProductionTestDisplayHandler(uint16_t Event, uint16_t Argument1, uint32_t Argument2) {
  if (Event != MENU_EVENT_DRAW) return Anzeige_MenueSeitenHandler(Event, Argument1, Argument2);
  uint8_t* Frame = Display_GetFrameBuffer();
  int32_t Size = Display_GetFrameBufferSize();
  if (Frame != nullptr && Size > 0) {
    if (Menu_AktuelleZeile == 1) std::memset(Frame, 0xFF, static_cast<size_t>(Size));
    if (Menu_AktuelleZeile == 2) std::memset(Frame, 0x00, static_cast<size_t>(Size));
  }
  Display_Invalidate();
  return 1;
}

// For a relay that can only switch, a stored 0 tries 1 and 2, finds both blocked and stores 3; the
// next call tries 4, wraps to the minimum and stores 0. The limited number of tries ends the
// search when all candidates are blocked, and the value then stays unchanged.
void Controller_ProductionTestCycleValue(const MenuItem* Item) {
  if (Item == nullptr || Item->ValueId == 0) return;
  ValueId Id = Item->ValueId;
  int32_t Candidate = Value_GetById(Id) + 1;
  for (int32_t Try = 0; Try < CycleTries; ++Try) {
    ValueInfo Info;
    Value_GetInfoById(Id, Candidate, &Info);
    if (Candidate <= Info.Max && Info.CandidateBlocked <= 0) {
      Value_SetById(Id, Candidate);
      return;
    }
    Candidate = Candidate > Info.Max ? Info.Min : Candidate + 1;
  }
}

// The relay number comes from the id's distance to R1. Ids outside R1..R7, such as the signal
// outputs, keep the full list.
void Wertebereich_ProduktionstestAuswahl(ValueId Id, int32_t Candidate, ValueInfo* Info) {
  Range_DescribeKind(SelectionKind, Info);
  int32_t Relay = Id - RelaisR1Id + 1;
  if (Relay < 1 || Relay > DrivenRelays) return;
  if ((Candidate == 1 || Candidate == 2) && !Aktoren_IstRelaisDrehzahlfaehig(Relay)) Info->CandidateBlocked = 1;
}

// The passed value is ignored; the seconds come from the system date, which counts in seconds.
uint32_t Format_Produktionstest_SystemzeitSekunden(ValueId, int32_t, uint32_t) {
  uint32_t Seconds = static_cast<uint32_t>(Value_GetById(Id_Systemdatum)) % 60;
  return Text_AppendNumber(static_cast<int32_t>(Seconds), 10, 2, 0, 1);
}

uint32_t Format_ProduktionstestAuswahl(ValueId Id, int32_t Value, uint32_t Flags) {
  // The duty the selection drives, which is what the tester checks.
  return Format_Prozent(Id, DutyPercent(Value), Flags);
}

void ProductionTest_ResetForTest() { State = ProductionTestState{}; }
