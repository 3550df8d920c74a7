// The production test: factory pages that, while one of them is open, drive
// the relays, signal outputs and the LED from test selections, measure four
// analogue inputs, check the memory card and report key presses in place of
// the normal actuator output. Entering the test page arms it; it disarms
// itself once that page is neither shown nor on the menu stack.
#pragma once

#include <cstdint>

#include "values/value_info.h"
#include "values/value_table.h"

struct MenuItem;

// One step, run by every main-cycle pass: the first failing hardware call's
// status, else the LED's (0 while the test is not armed).
int32_t Controller_ProductionTestStep();
// 1 while armed, else 0; disarms when the arming page was left for good.
int32_t Controller_IsProductionTestActive();

// Page handler of the test page: arms on entering, reports keys, keeps the
// page from timing out, and keeps back and the special keys on the page.
uint32_t Controller_ProductionTestPageHandler(uint16_t Event, uint16_t Argument1, uint32_t Argument2);
// Page handler of the display test: lights every pixel on line 1, clears
// them on line 2.
uint32_t Controller_ProductionTestDisplayHandler(uint16_t Event, uint16_t Argument1, uint32_t Argument2);
// The test page's command (installed for the menu action of that name): steps
// the item's value to its next selectable value.
void Controller_ProductionTestCycleValue(const MenuItem* Item);

// Describe callback of the test selections: a list 0..3; the speeds 30 % and
// 70 % are blocked for relays R1..R7 that can only switch.
void Wertebereich_ProduktionstestAuswahl(ValueId Id, int32_t Candidate, ValueInfo* Info);
// Format of Produktionstest_SystemzeitSekunden: the seconds of the system
// date, two digits.
uint32_t Format_Produktionstest_SystemzeitSekunden(ValueId Id, int32_t Value, uint32_t Flags);
// Format of the relay and signal-output selections: the duty they drive,
// "0%", "30%", "70%" or "100%" (0 for any other selection).
uint32_t Format_ProduktionstestAuswahl(ValueId Id, int32_t Value, uint32_t Flags);

// An analogue input in microvolts as 0.1 % of the 0.5 .. 3.5 V range, 8888
// below 0.24 V (open), -8888 above 3.9 V (short).
int16_t ProductionTest_VoltageToPermille(int32_t Microvolts);
