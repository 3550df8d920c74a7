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
int32_t Anzeige_GetCodeIdleForTest();

// anzeige.h
void Anzeige_ResetPagesForTest();
void Anzeige_ResetMesswerteForTest();
void Anzeige_ResetSystembildForTest();
void Anzeige_ResetAuswahlForTest();
void Anzeige_ResetFortschrittForTest();

// wochenschaltuhr.h
void Menu_ResetWochenschaltuhrForTest();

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

// menu_edit.h
void MenuEdit_ResetForTest();

// menu_draw.h
// The draw-call log: while on, every text and bitmap a menu screen draws is
// recorded (text, font, position, width; bitmap, position).
struct Font;
struct Bitmap;
enum : uint32_t { MENU_DRAW_TEXT = 1, MENU_DRAW_BITMAP = 2 };
inline constexpr uint32_t MENU_DRAW_LOG_CAPACITY = 160;
inline constexpr int32_t MENU_DRAW_LOG_TEXT = 32;
struct MenuDrawCall {
  uint32_t Kind;
  uint16_t Text[MENU_DRAW_LOG_TEXT];
  const Font* TextFont;
  const Bitmap* Image;
  int32_t X;
  int32_t Y;
  int32_t Width;
};
// Empties the log and starts recording.
void MenuDraw_StartLogForTest();
uint32_t MenuDraw_GetLogForTest(const MenuDrawCall** Calls);
// Stops the log; the marquee and the busy animation start again.
void MenuDraw_ResetForTest();
