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

// heating_circuits.h: every circuit's memory between seconds.
void Heizkreis_ResetForTest();
