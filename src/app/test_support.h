// Test support of this layer: the resets that bring its state back to the
// start. Only tests (and other resets) call them; production headers do not
// declare them.
#pragma once

#include <cstdint>

struct MenuDescriptor;

// layer_hooks.h
// The pages the hooks install in place of the generated ones (null: the
// generated pages again).
void App_UsePagesForTest(const MenuDescriptor* Pages, uint32_t Count);

// control_steps.h
void Controller_ResetControlStepsForTest();

// controller.h
void Controller_ResetKeyEventsForTest();

// controller.h
// Test support: back to the state before Controller_Run.
void Controller_ResetForTest();

// controller.h
void Controller_ResetMainCycleForTest();

// host_transfer.h
// Test support: the lock's handle back to not held.
void Controller_ResetHostTransferForTest();

// production_test.h
void ProductionTest_ResetForTest();
