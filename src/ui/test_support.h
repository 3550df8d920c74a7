// Test support of this layer: the resets that bring its state back to the
// start. Only tests (and other resets) call them; production headers do not
// declare them.
#pragma once

#include <cstdint>
// menu_engine.h
void Menu_ResetEngineForTest();

// menu_queue.h
// Test support.
void Menu_ResetQueueForTest();

// user_interface.h
void Anzeige_ResetForTest();

// gfx.h
void Gfx_ResetForTest();

// menu_model.h
// Drops the page table and every hook.
void Menu_ResetModelForTest();

// conditions.h
// The user level back to 0 and every application question answered yes.
void Bedingung_ResetForTest();

// menu_actions.h
// No value editor and no confirmation dialog.
void MenuActions_ResetForTest();
