// The value editors: a value is edited on an editor page opened on top of the
// list it came from. The editors step a candidate within the limits the
// value's info reports, edit values of several fields field by field and on
// confirmation set the value by id (with notification).
//
// The current field is MenuEdit_Field (values/text_line.h): -1 the whole
// value, 0, 1, ... the field being edited.
#pragma once

#include <cstdint>

#include "ui/menu/menu_model.h"
#include "values/value_info.h"

struct MenuEditState {
  uint16_t ValueId;
  int32_t Candidate;    // the value shown and stepped
  int32_t MarkedValue;  // the value at the start; in mode 1 the last marked choice
  ValueInfo Info;       // of the candidate at the current field
  MenuLine Line;        // the line the editor was opened from
  uint16_t ConfirmationPage;
  uint32_t Answer;      // 1 yes, 0 no
};

extern MenuEditState MenuEdit;

// The sparse list editor's rows 1 .. RowCount (values ascending).
struct MenuEditSparseRows {
  int32_t Values[4];
  int32_t RowCount;
};
extern MenuEditSparseRows MenuEdit_SparseRows;

// Rounds a step search takes at most before it gives up (the candidate stays).
constexpr int32_t MENU_EDIT_SEARCH_ROUNDS = 1000;
// Ticks without a key after which an editor page closes without setting.
constexpr uint16_t MENU_EDIT_AUTO_CLOSE_TICKS = 10;

void MenuEdit_Start(uint16_t Id, int32_t Value, uint16_t EditorPage, uint16_t ConfirmationPage);
void MenuEdit_StartWithCurrent(uint16_t Id, uint16_t EditorPage, uint16_t ConfirmationPage);
// Fills MenuEdit.Info for the candidate at the current field.
void MenuEdit_RefreshInfo();
// One step up (+1) or down (-1); 1 when the candidate changed.
uint32_t MenuEdit_Step(int32_t Direction);
uint32_t MenuEdit_StepDate(int32_t Direction);
// OK in mode 0 (confirmation page after the last field), 1 (confirm in
// place: a changed choice is marked first) or 2 (set directly).
void MenuEdit_Ok(uint32_t Mode);
void MenuEdit_Confirm();
uint32_t MenuEdit_FindSelectable(int32_t* Value, int32_t Direction, uint32_t AllowTurn);
// Fills MenuEdit_SparseRows around the candidate.
void MenuEdit_BuildSparseRows();

// Page handlers: 1 when they handled the event.
uint32_t MenuEdit_AutoCloseHandler(uint16_t Code, uint16_t Argument1, uint32_t Argument2);
uint32_t MenuEdit_NumberHandler(uint16_t Code, uint16_t Argument1, uint32_t Argument2, uint32_t Mode);
uint32_t MenuEdit_NumberPageHandler(uint16_t Code, uint16_t Argument1, uint32_t Argument2, uint32_t Mode);
uint32_t MenuEdit_ConfirmInPlaceHandler(uint16_t Code, uint16_t Argument1, uint32_t Argument2);
uint32_t MenuEdit_DirectHandler(uint16_t Code, uint16_t Argument1, uint32_t Argument2);
uint32_t MenuEdit_DateHandler(uint16_t Code, uint16_t Argument1, uint32_t Argument2);
uint32_t MenuEdit_YesNoHandler(uint16_t Code, uint16_t Argument1, uint32_t Argument2);
uint32_t MenuEdit_YesNoPageHandler(uint16_t Code, uint16_t Argument1, uint32_t Argument2);
uint32_t MenuEdit_DigitHandler(uint16_t Code, uint16_t Argument1, uint32_t Argument2);
uint32_t MenuEdit_ListPageHandler(uint16_t Code, uint16_t Argument1, uint32_t Argument2, uint32_t Ascending);
uint32_t MenuEdit_DescendingListHandler(uint16_t Code, uint16_t Argument1, uint32_t Argument2);
uint32_t MenuEdit_BitSetHandler(uint16_t Code, uint16_t Argument1, uint32_t Argument2);
uint32_t MenuEdit_SparseListHandler(uint16_t Code, uint16_t Argument1, uint32_t Argument2, uint32_t Order);
