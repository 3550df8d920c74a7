/*
 * Runs a state machine whose states are rows of the caller's table, each named by its row index.
 * Init only stores the table and the first state, so Start must follow to run the entry handlers
 * and settle on a leaf. Dispatch then offers each event to the current state and its parents until
 * one takes it, and passes a requested change to Transition. Start and Transition both work from
 * the leaf-first paths of BuildPath, and set CurrentState only after the handlers have run, so
 * during those calls a handler still sees the old state.
 */
#include "util/hsm.h"

namespace {

// A next state written by an entry or exit handler is dropped here.
uint32_t Call(Zvm_Hsm* Machine, uint8_t State, void* EventData, uint8_t Kind) {
  uint8_t Ignored = ZVM_HSM_NONE;
  return Machine->Table[State].Handler(Machine, EventData, Kind, &Ignored);
}

// Position of State on Path, or -1.
int32_t Find(const uint8_t Path[ZVM_HSM_MAX_DEPTH], uint8_t State) {
  for (int32_t i = 0; i < ZVM_HSM_MAX_DEPTH && Path[i] != ZVM_HSM_NONE; ++i) {
    if (Path[i] == State) return i;
  }
  return -1;
}

// Runs the exits from the current state up to (not including) Path[Stop].
void ExitUpTo(Zvm_Hsm* Machine, const uint8_t Path[ZVM_HSM_MAX_DEPTH], int32_t Stop, void* EventData) {
  for (int32_t i = 0; i < Stop; ++i) Call(Machine, Path[i], EventData, ZVM_HSM_EXIT);
}

Zvm_Error Transition(Zvm_Hsm* Machine, uint8_t Target, void* EventData) {
  if (Target == ZVM_HSM_NONE) return ZVM_ERROR_MACHINE_MISUSE;
  uint8_t Current = Machine->CurrentState;
  // A transition to itself leaves and re-enters this one state; its ancestors are not called.
  if (Target == Current) {
    Call(Machine, Current, EventData, ZVM_HSM_EXIT);
    Call(Machine, Current, EventData, ZVM_HSM_ENTRY);
    return ZVM_ERROR_TRANSITION_LOCAL;
  }
  uint8_t From[ZVM_HSM_MAX_DEPTH];
  uint8_t To[ZVM_HSM_MAX_DEPTH];
  Zvm_Hsm_BuildPath(Machine, Current, From);
  Zvm_Hsm_BuildPath(Machine, Target, To);
  uint8_t Leaf = To[0];
  int32_t LeafOnFrom = Find(From, Leaf);
  // If the target is a parent whose initial leaf is already current, the index is 0 and no handler
  // runs.
  if (LeafOnFrom >= 0) {
    // The target's leaf is the current state or one of its ancestors.
    ExitUpTo(Machine, From, LeafOnFrom, EventData);
    Machine->CurrentState = Leaf;
    return ZVM_ERROR_TRANSITION_LOCAL;
  }
  // Looks for the innermost state on both paths, which is neither left nor entered. From 4,2,1 to
  // 7,6,2,1 gives Common 1 and CommonOnTo 2: exit 4, then enter 6 and 7.
  int32_t Common = 0;
  int32_t CommonOnTo = ZVM_HSM_MAX_DEPTH;
  for (; Common < ZVM_HSM_MAX_DEPTH && From[Common] != ZVM_HSM_NONE; ++Common) {
    int32_t Found = Find(To, From[Common]);
    if (Found >= 0) {
      CommonOnTo = Found;
      break;
    }
  }
  ExitUpTo(Machine, From, Common, EventData);
  for (int32_t i = CommonOnTo - 1; i >= 0; --i) {
    // Without a shared ancestor the loop starts at the end of the array and must skip the padding
    // above the outermost state.
    if (To[i] != ZVM_HSM_NONE) Call(Machine, To[i], EventData, ZVM_HSM_ENTRY);
  }
  Machine->CurrentState = Leaf;
  return ZVM_OK;
}

}  // namespace

Zvm_Error Zvm_Hsm_Init(Zvm_Hsm* Machine, const Zvm_HsmState* Table, uint8_t InitialState) {
  if (Machine == nullptr || Table == nullptr) return ZVM_ERROR_NULL;
  Machine->CurrentState = InitialState;
  Machine->Table = Table;
  return ZVM_OK;
}

void Zvm_Hsm_BuildPath(const Zvm_Hsm* Machine, uint8_t State, uint8_t Path[ZVM_HSM_MAX_DEPTH]) {
  // Both walks are bounded by the depth limit, so a faulty table cannot
  // make them run away.
  uint8_t Leaf = State;
  for (int32_t i = 0; i < ZVM_HSM_MAX_DEPTH && Machine->Table[Leaf].InitialChild != ZVM_HSM_NONE; ++i) {
    Leaf = Machine->Table[Leaf].InitialChild;
  }
  uint8_t Next = Leaf;
  // A path of full depth has no ZVM_HSM_NONE at its end, so readers must also stop at
  // ZVM_HSM_MAX_DEPTH.
  for (int32_t i = 0; i < ZVM_HSM_MAX_DEPTH; ++i) {
    Path[i] = Next;
    if (Next != ZVM_HSM_NONE) Next = Machine->Table[Next].Parent;
  }
}

Zvm_Error Zvm_Hsm_Start(Zvm_Hsm* Machine, void* EventData) {
  if (Machine == nullptr || Machine->Table == nullptr) return ZVM_ERROR_NULL;
  uint8_t Path[ZVM_HSM_MAX_DEPTH];
  Zvm_Hsm_BuildPath(Machine, Machine->CurrentState, Path);
  for (int32_t i = ZVM_HSM_MAX_DEPTH - 1; i >= 0; --i) {
    if (Path[i] == ZVM_HSM_NONE) continue;
    // A transition asked for during entry ends the start: CurrentState stays as it was, though the
    // outer states have already been entered.
    if (Call(Machine, Path[i], EventData, ZVM_HSM_ENTRY) == ZVM_HSM_TRANSITION) return ZVM_ERROR_MACHINE_MISUSE;
  }
  Machine->CurrentState = Path[0];
  return ZVM_OK;
}

Zvm_Error Zvm_Hsm_Dispatch(Zvm_Hsm* Machine, void* EventData, uint8_t Kind) {
  if (Machine == nullptr || Machine->Table == nullptr) return ZVM_ERROR_NULL;
  uint8_t State = Machine->CurrentState;
  for (int32_t Level = 0; Level < ZVM_HSM_MAX_DEPTH && State != ZVM_HSM_NONE; ++Level) {
    uint8_t Next = ZVM_HSM_NONE;
    uint32_t Result = Machine->Table[State].Handler(Machine, EventData, Kind, &Next);
    Machine->LastResult = Result;
    if (Result == ZVM_HSM_NOT_HANDLED) {
      State = Machine->Table[State].Parent;
      continue;
    }
    if (Kind == ZVM_HSM_EVENT) return ZVM_ERROR_MACHINE_MISUSE;
    // Exits begin at CurrentState, not at State, so inner states are left first even when an
    // ancestor asked for the transition.
    if (Result == ZVM_HSM_TRANSITION) return Transition(Machine, Next, EventData);
    // Handled, and any result outside the known ones counts as handled:
    // offering the event to the same state again could loop for ever.
    return ZVM_OK;
  }
  // An event no state takes also gives ZVM_OK; LastResult, left at ZVM_HSM_NOT_HANDLED, tells the
  // difference.
  return ZVM_OK;
}

int32_t Zvm_Hsm_IsInState(const Zvm_Hsm* Machine, uint8_t State) {
  if (Machine == nullptr || Machine->Table == nullptr || Machine->CurrentState == ZVM_HSM_NONE) return 0;
  if (State == Machine->CurrentState) return 1;
  uint8_t Ancestor = Machine->CurrentState;
  // Starts at 1 because the current state itself takes up one of the levels.
  for (int32_t i = 1; i < ZVM_HSM_MAX_DEPTH; ++i) {
    Ancestor = Machine->Table[Ancestor].Parent;
    if (Ancestor == ZVM_HSM_NONE) return 0;
    if (Ancestor == State) return 2;
  }
  return 0;
}
