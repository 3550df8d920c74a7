// Test support of this layer: the resets that bring its state back to the
// start. Only tests (and other resets) call them; production headers do not
// declare them.
#pragma once

#include <cstdint>
// redundant_storage.h
// Test support: the statistics record and the shared failure counter to 0.
void RedundantStorage_ResetForTest();

// settings_storage.h
// Test support: a fresh storage state.
void SettingsStorage_ResetForTest();

// memory_card.h
struct ZfuState;
// Test support: one pass of the memory-card task, as the thread runs it once
// a second.
void SdKarte_RunPassForTest();
ZfuState* SdKarte_GetZfuStateForTest();
// Test support: the unit back to before its start-up (no thread, no hooks).
void SdKarte_ResetForTest();
