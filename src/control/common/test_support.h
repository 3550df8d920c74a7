// Test support of this layer: the resets that bring its state back to the
// start. Only tests (and other resets) call them; production headers do not
// declare them.
#pragma once

#include <cstdint>
// actuators.h
void Aktoren_ResetForTest();

// sensors.h
void Sensoren_ResetForTest();

// solar_system.h
void Solar_ResetForTest();

// solar_opt_group.h: the slots' memories and the class records of the solar
// optional functions.
void SolarWf_ResetForTest();

// heating_demands.h: the demands', pumps' and valves' memory between seconds.
void Heizung_ResetForTest();

// heating_circuits.h: every circuit's memory between seconds.
void Heizkreis_ResetForTest();

// system_opt_group.h: the system optional functions' object data.
void AnlageWf_ResetForTest();

// solar_excess_heat.h: the holiday excess-heat dissipation's memory.
void SolarUeberwaerme_ResetForTest();

// solar_holiday.h: the holiday function's record.
void SolarUrlaub_ResetForTest();

// heat_meters.h, screed_drying.h, heat_exchanger_pump.h: the objects'
// memory between seconds.
void Wmz_ResetForTest();
void Estrich_ResetForTest();
void WTPumpe_ResetForTest();
