/*
 * Runs the editing of one value, from opening its editor page to writing the result back. Starting
 * copies the value into MenuEdit as candidate and marked value and enters a page; that page's
 * handler turns keys into steps of the candidate, and the value itself is written only on
 * confirmation with a positive answer. MenuEdit_Field counts the stage being edited, with -1 for
 * none. MenuEdit.Info is shared working space: searches fill it with descriptions of other
 * candidates, so it must be refreshed before limits or title are read from it again.
 */
#include "ui/menu/menu_edit.h"

#include <algorithm>
#include <cstdint>

#include "ui/menu/menu_engine.h"
#include "ui/menu/menu_queue.h"
#include "util/datetime.h"
#include "values/text_line.h"
#include "values/value_access.h"

MenuEditState MenuEdit;
MenuEditSparseRows MenuEdit_SparseRows;

namespace {

constexpr int32_t DateRounds = 100;
constexpr int32_t FirstYear = 2001;
constexpr int32_t LastYear = 2050;
// A skip factor that keeps multiplying the step cannot overflow: the step is
// held below this.
constexpr int64_t StepLimit = int64_t{1} << 40;

bool IsUpKey(uint16_t Code) { return Code == MENU_KEY_UP || Code == MENU_KEY_RIGHT || Code == MENU_KEY_FORWARD; }
bool IsDownKey(uint16_t Code) { return Code == MENU_KEY_DOWN || Code == MENU_KEY_LEFT || Code == MENU_KEY_BACKWARD; }

// The stage is set after the clearing and before the query, which takes it as input. Limits,
// increment and blocking are asked for this very candidate and may differ for the next.
void DescribeAt(int32_t Candidate, int32_t Field, ValueInfo* Info) {
  ValueInfo_Clear(Info);
  Info->Stage = Field;
  Value_GetInfoById(MenuEdit.ValueId, Candidate, Info);
}

int32_t ToInt32(int64_t V) {
  return static_cast<int32_t>(std::clamp<int64_t>(V, INT32_MIN, INT32_MAX));
}

// A changed candidate: the selected row stays on the screen, a new frame.
uint32_t TakeCandidate(int32_t Result) {
  // An unchanged candidate causes no redraw, and the 0 tells the caller that nothing moved.
  if (Result == MenuEdit.Candidate) return 0;
  MenuEdit.Candidate = Result;
  // At least 1, since std::clamp needs a lower bound that does not exceed the upper one, even with
  // no list rows.
  int32_t LastRow = std::max<int32_t>(1, static_cast<int32_t>(MenuEngine.Rows) - 1);
  MenuEngine.CursorRow = std::clamp(MenuEngine.CursorRow, 1, LastRow);
  Menu_RequestRedraw();
  return 1;
}

// The % operator keeps the sign of A; this gives 0 to M - 1 instead, so -1 modulo 10 is 9.
int32_t PositiveModulo(int64_t A, int64_t M) { return static_cast<int32_t>(((A % M) + M) % M); }

// N counts rows down the screen and Direction counts along the values: in order 1 down means
// greater, otherwise smaller. Returns 1 even if nothing moved, as the key is used up either way.
uint32_t SparseMove(int32_t N, uint32_t Order) {
  int32_t Direction = Order == 1 ? N : -N;
  int32_t V = MenuEdit.Candidate;
  uint32_t Found = MenuEdit_FindSelectable(&V, Direction, 1);
  if (Found && V != MenuEdit.Candidate) {
    MenuEdit.Candidate = V;
    // A move starts editing, as a step of the number editor does: the next
    // OK marks the new choice and only a second one sets it.
    if (MenuEdit_Field < 0) MenuEdit_Field = 0;
    int32_t LastRow = std::max<int32_t>(1, static_cast<int32_t>(MenuEngine.Rows) - 1);
    // Rows are numbered from the smallest value, so the cursor moves with Direction and not with
    // N. It is only a wish: the rebuild lowers it when there are too few values below.
    MenuEngine.CursorRow = std::clamp(MenuEngine.CursorRow + Direction, 1, LastRow);
    MenuEdit_BuildSparseRows();
    Menu_RequestRedraw();
  }
  MenuEdit_RefreshInfo();
  return 1;
}

}  // namespace

void MenuEdit_Start(uint16_t Id, int32_t Value, uint16_t EditorPage, uint16_t ConfirmationPage) {
  MenuEdit.ValueId = Id;
  MenuEdit.Candidate = Value;
  MenuEdit.MarkedValue = Value;
  MenuEdit.ConfirmationPage = ConfirmationPage;
  MenuEdit.Answer = 0;
  const MenuLine* Line = Menu_GetSelectedLine();
  // A copy, because entering the editor page changes the selected line, while the editors still
  // need the label of the line they came from.
  MenuEdit.Line = Line != nullptr ? *Line : MenuLine{};
  // Comes last, since the page's handler reads the fields set above when it is entered.
  Menu_PushAndEnter(EditorPage, nullptr, 0);
}

void MenuEdit_StartWithCurrent(uint16_t Id, uint16_t EditorPage, uint16_t ConfirmationPage) {
  MenuEdit_Start(Id, Value_GetById(Id), EditorPage, ConfirmationPage);
}

void MenuEdit_RefreshInfo() { DescribeAt(MenuEdit.Candidate, MenuEdit_Field, &MenuEdit.Info); }

// Moves the candidate by one increment of the current stage, passes over blocked values and
// returns 1 if it changed. A stage without an increment leaves it alone.
uint32_t MenuEdit_Step(int32_t Direction) {
  if (MenuEdit_Field < 0) MenuEdit_Field = 0;
  ValueInfo& Info = MenuEdit.Info;
  DescribeAt(MenuEdit.Candidate, MenuEdit_Field, &Info);
  ValueInfo Coarser;
  DescribeAt(MenuEdit.Candidate, MenuEdit_Field - 1, &Coarser);
  int64_t Step = Info.StageIncrement;
  int64_t Delta = static_cast<int64_t>(Direction) * Step;
  if (Delta == 0) return 0;
  // With a coarser stage, the finer one turns within it and never carries over. With increments of
  // 100 and 10, stepping 290 up gives 200 + 300 % 100 = 200.
  int64_t Grid = Info.HasNextStage && Coarser.StageIncrement > 0 ? Coarser.StageIncrement : 0;
  int64_t C = MenuEdit.Candidate;
  int32_t Result = MenuEdit.Candidate;
  // Every round moves on; a range whose candidates are all passed over ends
  // after the bound with the candidate unchanged.
  for (int32_t Round = 0; Round < MENU_EDIT_SEARCH_ROUNDS; ++Round) {
    int64_t Range = static_cast<int64_t>(Info.Max) - Info.Min + 1;
    int64_t Next = Grid != 0 ? (C - C % Grid) + ((C + Delta) % Grid) : C + Delta;
    if (Next < Info.Min) {
      // Below the minimum a wrapping value goes on by the whole range: from 0 down in 0 to 9 gives
      // -1, and -1 + 10 is 9. Otherwise the search turns round and steps back into the range.
      Delta = Info.WrapAround ? Range : (Step < 0 ? -Step : Step);
      C = Next;
      continue;
    }
    if (Next > Info.Max) {
      Delta = Info.WrapAround ? -Range : -(Step < 0 ? -Step : Step);
      C = Next;
      continue;
    }
    DescribeAt(static_cast<int32_t>(Next), MenuEdit_Field, &Info);
    if (Info.CandidateBlocked <= 0) {
      Result = static_cast<int32_t>(Next);
      break;
    }
    // A positive CandidateBlocked says how much to stretch the step: with 3, a step of 1 becomes
    // 3, which crosses a long blocked stretch in fewer rounds.
    Delta = std::clamp<int64_t>(Delta * Info.CandidateBlocked, -StepLimit, StepLimit);
    C = Next;
  }
  // Info may describe the last candidate tried, so it is brought back to the result.
  DescribeAt(Result, MenuEdit_Field, &Info);
  return TakeCandidate(Result);
}

// Steps one field of a date and keeps the others: field 1 is the month, 2 the day, any other the
// year.
uint32_t MenuEdit_StepDate(int32_t Direction) {
  if (MenuEdit_Field < 0) MenuEdit_Field = 0;
  MenuEdit_RefreshInfo();
  int32_t Year = 0, Month = 0, Day = 0, Hour = 0, Minute = 0, Second = 0;
  Zvm_DateTime_Split(static_cast<Zvm_DateTime>(MenuEdit.Candidate), &Year, &Month, &Day, nullptr, &Hour, &Minute,
                     &Second);
  int32_t Delta = Direction;
  Zvm_DateTime Result = static_cast<Zvm_DateTime>(MenuEdit.Candidate);
  for (int32_t Round = 0; Round < DateRounds; ++Round) {
    if (MenuEdit_Field == 1) {
      // Months turn within the year: from 12 up, (12 + 1 + 11) % 12 + 1 is 1; from 1 down, 11 % 12
      // + 1 is 12.
      Month = ((Month + Direction + 11) % 12 + 12) % 12 + 1;
    } else if (MenuEdit_Field == 2) {
      Day += Delta;
    } else {
      Year += Delta;
    }
    Result = Zvm_DateTime_Compose(Year, Month, Day, Hour, Minute, Second);
    if (Year < FirstYear) {
      // Past either end of the years the step is reversed, so going up from 2050 reaches 2051 and
      // comes back to 2050.
      Delta = 1;
      continue;
    }
    if (Year > LastYear) {
      Delta = -1;
      continue;
    }
    int32_t ComposedMonth = 0;
    Zvm_DateTime_Split(Result, nullptr, &ComposedMonth, nullptr, nullptr, nullptr, nullptr, nullptr);
    // A day the month does not have shows by the composed date falling into another month.
    if (ComposedMonth == Month) break;
    if (MenuEdit_Field != 2) {
      // After a change of month or year the day gives way: going from 31 January to February ends
      // on the first.
      Day = 1;
      Result = Zvm_DateTime_Compose(Year, Month, Day, Hour, Minute, Second);
      break;
    }
    // Past the month's end the day starts over at 1. From 30 April up, 31 and 32 do not fit, 0 is
    // set and the next round gives 1. Downwards it restarts at 32 and descends to the last day
    // that fits.
    if (Day >= 32) {
      Day = 0;
      Delta = 1;
    } else if (Day <= 0) {
      Day = 32;
      Delta = -1;
    }
  }
  return TakeCandidate(static_cast<int32_t>(Result));
}

void MenuEdit_Confirm() {
  if (MenuEdit.Answer) {
    // Cleared before the write, so that afterwards a nonzero flag can only come from a page
    // entered by the write; popping then would close that page instead of the editor.
    MenuEngine.Entered = 0;
    Value_SetById(MenuEdit.ValueId, MenuEdit.Candidate);
    // The value's change hook opened a page of its own: it leads on.
    if (MenuEngine.Entered) return;
  }
  Menu_PopMenu(0, 0);
}

// Ends the current stage. Mode 1 confirms in place, mode 2 writes after the last stage, and any
// other mode goes to the confirmation page.
void MenuEdit_Ok(uint32_t Mode) {
  // Nothing is being edited, so OK takes the candidate as it stands.
  if (Mode == 1 && MenuEdit_Field == -1) {
    MenuEdit.Answer = 1;
    MenuEdit_Confirm();
    return;
  }
  MenuEdit_Field += 1;
  MenuEdit_RefreshInfo();
  // The candidate may be blocked in the new stage though it was allowed in the last; the step
  // moves it to a permitted one before it is shown.
  if (MenuEdit.Info.CandidateBlocked >= 1) MenuEdit_Step(-1);
  // An increment means that there is another stage to edit; 0 means the last one is done.
  if (MenuEdit.Info.StageIncrement != 0) {
    Menu_RequestRedraw();
    return;
  }
  if (Mode == 2) {
    MenuEdit.Answer = 1;
    MenuEdit_Confirm();
  } else if (Mode == 1) {
    if (MenuEdit.Candidate == MenuEdit.MarkedValue) {
      MenuEdit.Answer = 1;
      MenuEdit_Confirm();
    } else {
      // The first OK after a change only marks the choice. Field -1 makes the next OK take the
      // early exit above and write it.
      MenuEdit.MarkedValue = MenuEdit.Candidate;
      MenuEdit_Field = -1;
      Menu_RequestRedraw();
    }
  } else {
    Menu_EnterMenu(MenuEdit.ConfirmationPage);
  }
}

uint32_t MenuEdit_AutoCloseHandler(uint16_t Code, uint16_t Argument1, uint32_t) {
  if (Code != MENU_EVENT_TICK || Argument1 <= MENU_EDIT_AUTO_CLOSE_TICKS) return 0;
  // Reset before leaving, so that the page returned to starts with a fresh count and is not closed
  // by the old one.
  Menu_ResetInactivityCounter();
  Menu_Back();
  return 1;
}

uint32_t MenuEdit_NumberHandler(uint16_t Code, uint16_t, uint32_t, uint32_t Mode) {
  if (Code == MENU_EVENT_ENTERED) {
    // Mode 1 opens without editing, so an OK right away accepts the value; the other modes begin
    // in the first stage.
    MenuEdit_Field = Mode == 1 ? -1 : 0;
    return 1;
  }
  if (IsUpKey(Code)) {
    MenuEdit_Step(1);
  } else if (IsDownKey(Code)) {
    MenuEdit_Step(-1);
  } else if (Code == MENU_KEY_OK) {
    MenuEdit_Ok(Mode);
  } else if (Code == MENU_KEY_BACK) {
    Menu_Back();
  } else {
    // Unhandled codes leave before the reset, or the ticks themselves would keep the page from
    // ever closing.
    return 0;
  }
  Menu_ResetInactivityCounter();
  return 1;
}

uint32_t MenuEdit_NumberPageHandler(uint16_t Code, uint16_t Argument1, uint32_t Argument2, uint32_t Mode) {
  if (MenuEdit_AutoCloseHandler(Code, Argument1, Argument2)) return 1;
  return MenuEdit_NumberHandler(Code, Argument1, Argument2, Mode);
}

uint32_t MenuEdit_ConfirmInPlaceHandler(uint16_t Code, uint16_t Argument1, uint32_t Argument2) {
  return MenuEdit_NumberPageHandler(Code, Argument1, Argument2, 1);
}

uint32_t MenuEdit_DirectHandler(uint16_t Code, uint16_t Argument1, uint32_t Argument2) {
  return MenuEdit_NumberPageHandler(Code, Argument1, Argument2, 2);
}

uint32_t MenuEdit_DateHandler(uint16_t Code, uint16_t Argument1, uint32_t Argument2) {
  if (MenuEdit_AutoCloseHandler(Code, Argument1, Argument2)) return 1;
  if (IsUpKey(Code) || IsDownKey(Code)) {
    MenuEdit_StepDate(IsUpKey(Code) ? 1 : -1);
    Menu_ResetInactivityCounter();
    return 1;
  }
  // A date has its three fields (year, month, day) whatever its description
  // offers: a date value's kind describes a single stage.
  if (Code == MENU_KEY_OK) {
    Menu_ResetInactivityCounter();
    if (MenuEdit_Field < 2) {
      // Entered with field 0, the page goes from year to month to day, and the third OK writes the
      // date.
      MenuEdit_Field = MenuEdit_Field < 0 ? 0 : MenuEdit_Field + 1;
      MenuEdit_RefreshInfo();
      Menu_RequestRedraw();
    } else {
      MenuEdit.Answer = 1;
      MenuEdit_Confirm();
    }
    return 1;
  }
  return MenuEdit_NumberHandler(Code, Argument1, Argument2, 2);
}

uint32_t MenuEdit_YesNoHandler(uint16_t Code, uint16_t, uint32_t) {
  if (Code == MENU_EVENT_ENTERED) {
    // Yes is preselected and replaces the 0 set at the start. Choosing no and pressing OK closes
    // the page without a write.
    MenuEdit.Answer = 1;
    return 1;
  }
  if (IsUpKey(Code) || IsDownKey(Code)) {
    uint32_t Answer = IsUpKey(Code) ? 1 : 0;
    if (Answer != MenuEdit.Answer) {
      MenuEdit.Answer = Answer;
      Menu_RequestRedraw();
    }
  } else if (Code == MENU_KEY_OK) {
    MenuEdit_Confirm();
  } else if (Code == MENU_KEY_BACK) {
    Menu_Back();
  } else {
    return 0;
  }
  Menu_ResetInactivityCounter();
  return 1;
}

uint32_t MenuEdit_YesNoPageHandler(uint16_t Code, uint16_t Argument1, uint32_t Argument2) {
  return MenuEdit_YesNoHandler(Code, Argument1, Argument2);
}

uint32_t MenuEdit_DigitHandler(uint16_t Code, uint16_t, uint32_t) {
  // The weight of the current digit lives in the shared Info, so nothing may refresh Info while
  // this page is open.
  int32_t& Weight = MenuEdit.Info.StageIncrement;
  if (Code == MENU_EVENT_ENTERED) {
    // Starts at the thousands, which makes four digits: 1000, 100, 10, 1.
    Weight = 1000;
    MenuEdit_Field = 0;
    MenuEdit.Candidate = 0;
    return 1;
  }
  if ((IsUpKey(Code) || IsDownKey(Code)) && Weight > 0) {
    int64_t C = MenuEdit.Candidate;
    int32_t Digit = PositiveModulo(C / Weight + (IsUpKey(Code) ? 1 : -1), 10);
    // Replaces one digit without a carry: with 1930 and weight 100, up turns the 9 into 0, and
    // 1000 + 30 + 0 gives 1030.
    C = C - C % (int64_t{10} * Weight) + C % Weight + int64_t{Digit} * Weight;
    MenuEdit.Candidate = ToInt32(C);
    Menu_RequestRedraw();
  } else if (Code == MENU_KEY_OK) {
    // After the units 1 / 10 is 0, which ends the entry; the number stays in Candidate for the
    // page below. Back leaves 0 there, the same as four zeros entered.
    Weight /= 10;
    if (Weight != 0) {
      MenuEdit_Field += 1;
      Menu_RequestRedraw();
    } else {
      Menu_PopMenu(0, 0);
    }
  } else if (Code == MENU_KEY_BACK) {
    MenuEdit.Candidate = 0;
    Menu_PopMenu(0, 0);
  } else {
    return 0;
  }
  Menu_ResetInactivityCounter();
  return 1;
}

uint32_t MenuEdit_ListPageHandler(uint16_t Code, uint16_t Argument1, uint32_t Argument2, uint32_t Ascending) {
  MenuEngineState& E = MenuEngine;
  const ValueInfo& Info = MenuEdit.Info;
  if (Code == MENU_EVENT_BUILD_LINES) {
    Menu_BuildVisibleLines();
    MenuEdit_RefreshInfo();
    // One line per value plus the title, hence + 2. Only the count is raised: the lines have no
    // records, and the list editor computes its rows from the values.
    int64_t Count = static_cast<int64_t>(Info.Max) - Info.Min + 2;
    E.VisibleCount = static_cast<uint32_t>(std::clamp<int64_t>(Count, 1, INT32_MAX));
    return 1;
  }
  if (Code == MENU_EVENT_ENTERED) {
    E.Rows = 4;
    // The candidate's line, counted from 1 below the title. It needs the limits and the count set
    // while building lines, so that event has to come first.
    int64_t K = Ascending ? int64_t{MenuEdit.Candidate} - Info.Min + 1 : int64_t{Info.Max} - MenuEdit.Candidate + 1;
    if (K >= 1) {
      E.SelectedLine = ToInt32(std::min<int64_t>(K, static_cast<int64_t>(E.VisibleCount) - 1));
      E.CursorRow = std::min(E.SelectedLine, 3);
    } else {
      E.SelectedLine = 1;
      E.CursorRow = 1;
    }
    MenuEdit_Field = -1;
    return 1;
  }
  if (IsUpKey(Code) || IsDownKey(Code)) {
    int32_t Old = MenuEdit.Candidate;
    MenuEdit_Step(IsUpKey(Code) ? 1 : -1);
    // Turns the change of value into lines, since a step may skip blocked values or wrap. In
    // descending order 5 to 6 is -1, one line up.
    int64_t Change = Ascending ? int64_t{MenuEdit.Candidate} - Old : int64_t{Old} - MenuEdit.Candidate;
    Menu_MoveCursor(ToInt32(Change), Info.WrapAround);
    Menu_ResetInactivityCounter();
    return 1;
  }
  return MenuEdit_NumberPageHandler(Code, Argument1, Argument2, 1);
}

uint32_t MenuEdit_DescendingListHandler(uint16_t Code, uint16_t Argument1, uint32_t Argument2) {
  return MenuEdit_ListPageHandler(Code, Argument1, Argument2, 0);
}

// Looks from *Value for the nearest candidate that is not blocked and writes it back only on
// success. Direction 0 tries the start itself first and then goes up. It overwrites MenuEdit.Info,
// so callers refresh that afterwards.
uint32_t MenuEdit_FindSelectable(int32_t* Value, int32_t Direction, uint32_t AllowTurn) {
  if (Value == nullptr) return 0;
  ValueInfo& Info = MenuEdit.Info;
  DescribeAt(*Value, MenuEdit_Field, &Info);
  // The number of range ends that stop the search: without a turn the first one ends it, with a
  // turn the first one reverses it and the second ends it.
  int32_t Budget = AllowTurn ? 2 : 1;
  bool TryFirst = Direction == 0;
  int32_t Dir = Direction < 0 ? -1 : 1;
  int64_t V = *Value;
  for (int32_t Round = 0; Round < MENU_EDIT_SEARCH_ROUNDS; ++Round) {
    if (!TryFirst) V += Dir;
    TryFirst = false;
    if (V < Info.Min) {
      if (Dir > 0) {
        V = Info.Min;
      } else {
        if (--Budget == 0) return 0;
        Dir = 1;
        continue;
      }
    }
    if (V > Info.Max) {
      if (Dir < 0) {
        V = Info.Max;
      } else {
        if (--Budget == 0) return 0;
        Dir = -1;
        continue;
      }
    }
    // Limits that cross leave nothing to choose.
    if (V < Info.Min) return 0;
    DescribeAt(static_cast<int32_t>(V), MenuEdit_Field, &Info);
    if (Info.CandidateBlocked <= 0) {
      *Value = static_cast<int32_t>(V);
      return 1;
    }
  }
  return 0;
}

// Gathers up to three selectable values around the candidate, in ascending order from index 1.
// With 2, 5, 9 and 12 selectable, candidate 5 and the cursor wished on row 3, only 2 lies below,
// so the rows are 2, 5, 9 and the cursor moves to row 2.
void MenuEdit_BuildSparseRows() {
  MenuEditSparseRows& R = MenuEdit_SparseRows;
  R = MenuEditSparseRows{};
  int32_t Row = std::clamp(MenuEngine.CursorRow, 1, 3);
  int32_t Below[2] = {};
  int32_t BelowCount = 0;
  int32_t V = MenuEdit.Candidate;
  while (BelowCount < Row - 1 && MenuEdit_FindSelectable(&V, -1, 0)) Below[BelowCount++] = V;
  Row = BelowCount + 1;
  // Below holds the nearest value first, so it is filled in backwards from the candidate's row.
  for (int32_t i = 0; i < BelowCount; ++i) R.Values[Row - 1 - i] = Below[i];
  R.Values[Row] = MenuEdit.Candidate;
  R.RowCount = Row;
  V = MenuEdit.Candidate;
  while (R.RowCount < 3 && MenuEdit_FindSelectable(&V, 1, 0)) R.Values[++R.RowCount] = V;
  MenuEngine.CursorRow = Row;
  MenuEdit_RefreshInfo();
}

uint32_t MenuEdit_SparseListHandler(uint16_t Code, uint16_t Argument1, uint32_t Argument2, uint32_t Order) {
  switch (Code) {
    case MENU_EVENT_ENTERED:
    case MENU_EVENT_RETURNED:
      MenuEngine.Rows = 4;
      // Moves the candidate itself if it is blocked, so that the rows are built around a value
      // that can be chosen.
      MenuEdit_FindSelectable(&MenuEdit.Candidate, 0, 1);
      MenuEngine.CursorRow = 3;
      MenuEdit_BuildSparseRows();
      MenuEdit_Field = -1;
      return 1;
    case MENU_EVENT_BUILD_LINES:
      return 1;
    case MENU_KEY_UP:
    case MENU_KEY_BACKWARD:
      Menu_ResetInactivityCounter();
      return SparseMove(-1, Order);
    case MENU_KEY_DOWN:
    case MENU_KEY_FORWARD:
      Menu_ResetInactivityCounter();
      return SparseMove(1, Order);
    case MENU_KEY_LEFT:
      Menu_ResetInactivityCounter();
      // In order 0 the greatest value is on top, so left and right are sent as order 1 to keep
      // left meaning smaller and right greater.
      return SparseMove(-1, Order == 0 ? 1 : Order);
    case MENU_KEY_RIGHT:
      Menu_ResetInactivityCounter();
      return SparseMove(1, Order == 0 ? 1 : Order);
    default:
      // All cursor keys are dealt with above, so this passes on OK, back and the ticks.
      return MenuEdit_DescendingListHandler(Code, Argument1, Argument2);
  }
}

uint32_t MenuEdit_BitSetHandler(uint16_t Code, uint16_t Argument1, uint32_t Argument2) {
  MenuEngineState& E = MenuEngine;
  switch (Code) {
    case MENU_EVENT_BUILD_LINES: {
      Menu_BuildVisibleLines();
      MenuEdit_RefreshInfo();
      uint32_t Offered = static_cast<uint32_t>(MenuEdit.Info.Max);
      // Drops stored bits that are no longer offered; they have no line on which they could be
      // cleared.
      MenuEdit.Candidate = static_cast<int32_t>(static_cast<uint32_t>(MenuEdit.Candidate) & Offered);
      for (uint32_t Bit = 0; Bit < 32 && (Offered >> Bit) != 0; ++Bit) {
        // The record's place encodes the bit, with gaps for bits not offered: two items and an
        // offer of 5 use records 2 and 4. The drawing and the OK key recover the bit from that
        // index.
        uint32_t Record = E.ItemCount + Bit;
        if (!(Offered & (1u << Bit)) || Record >= MENU_LINE_CAPACITY || E.VisibleCount >= MENU_LINE_CAPACITY) continue;
        MenuLine& Line = E.Lines[Record];
        Line = MenuLine{};
        Line.Visible = 1;
        Line.Selectable = 1;
        E.LineCount = std::max(E.LineCount, Record + 1);
        E.VisibleLines[E.VisibleCount++] = &Line;
      }
      return 1;
    }
    case MENU_EVENT_ENTERED:
      E.Rows = 4;
      E.SelectedLine = 1;
      E.CursorRow = 1;
      return 1;
    case MENU_KEY_UP:
    case MENU_KEY_LEFT:
    case MENU_KEY_BACKWARD:
      Menu_ResetInactivityCounter();
      Menu_MoveCursor(-1, 0);
      return 1;
    case MENU_KEY_DOWN:
    case MENU_KEY_RIGHT:
    case MENU_KEY_FORWARD:
      Menu_ResetInactivityCounter();
      Menu_MoveCursor(1, 0);
      return 1;
    case MENU_KEY_OK: {
      Menu_ResetInactivityCounter();
      if (E.SelectedLine == 1) {
        MenuEdit.Answer = 1;
        MenuEdit_Confirm();
        return 1;
      }
      int32_t Bit = Menu_GetLineIndex(Menu_GetSelectedLine()) - static_cast<int32_t>(E.ItemCount);
      if (Bit >= 0 && Bit < 32) {
        MenuEdit.Candidate = static_cast<int32_t>(static_cast<uint32_t>(MenuEdit.Candidate) ^ (1u << Bit));
        Menu_RequestRedraw();
      }
      return 1;
    }
    default:
      if (MenuEdit_AutoCloseHandler(Code, Argument1, Argument2)) return 1;
      // With the cursor keys, OK and the entry handled above, the back key is what remains for
      // this handler.
      return MenuEdit_NumberHandler(Code, Argument1, Argument2, 1);
  }
}

void MenuEdit_ResetForTest() {
  MenuEdit = MenuEditState{};
  MenuEdit_SparseRows = MenuEditSparseRows{};
}
