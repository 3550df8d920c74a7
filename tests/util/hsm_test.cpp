/*
 * Drives a hierarchical state machine through a small state tree and checks the exact order of
 * handler calls. One scripted handler per state logs each call and returns the answer that the
 * test stored for it; the script travels as the event data. The fixture initialises and starts the
 * machine, which settles in leaf A1, and then clears the log, so a test sees only the calls of its
 * own dispatch. Tests compare the log, the return code and the state reached.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "util/hsm.h"

namespace {

// R -> {A -> {A1, A2}, B -> {B1}}; X stands apart.
enum : uint8_t { R, A, A1, A2, B, B1, X, StateCount };
// Indexed by state number, so the order must follow the enum. The state table below depends on the
// same order.
const char* const Names[] = {"R", "A", "A1", "A2", "B", "B1", "X"};
const char* const Kinds[] = {"entry", "exit", "step", "event"};

// What each state answers to a dispatched event, and the record of calls.
struct Script {
  // Results and Targets are read only for step and event calls. Starting a machine uses
  // EntryResult alone, so a script made just for a start can leave both arrays unset.
  uint32_t Results[StateCount];
  uint8_t Targets[StateCount];
  uint32_t EntryResult = ZVM_HSM_HANDLED;
  std::vector<std::string> Calls;
};

// The state number is a template parameter because the handler signature does not say which state
// is being called. Each instance thereby knows its own name and its own slot in the script.
template <uint8_t State>
uint32_t Handler(Zvm_Hsm*, void* EventData, uint8_t Kind, uint8_t* NextState) {
  auto* S = static_cast<Script*>(EventData);
  S->Calls.push_back(std::string(Names[State]) + ":" + Kinds[Kind]);
  // Entry and exit are answered before NextState is touched, so a scripted target takes effect
  // only for dispatched events.
  if (Kind == ZVM_HSM_ENTRY) return S->EntryResult;
  if (Kind == ZVM_HSM_EXIT) return ZVM_HSM_HANDLED;
  *NextState = S->Targets[State];
  return S->Results[State];
}

// Each row gives the handler, the parent and the child entered by default. A leaf has no child and
// a top state has no parent, both marked ZVM_HSM_NONE.
const Zvm_HsmState Table[] = {
    {Handler<R>, ZVM_HSM_NONE, A, {}}, {Handler<A>, R, A1, {}},       {Handler<A1>, A, ZVM_HSM_NONE, {}},
    {Handler<A2>, A, ZVM_HSM_NONE, {}}, {Handler<B>, R, B1, {}},      {Handler<B1>, B, ZVM_HSM_NONE, {}},
    {Handler<X>, ZVM_HSM_NONE, ZVM_HSM_NONE, {}},
};

using Calls = std::vector<std::string>;

class Hsm : public ::testing::Test {
 protected:
  // Also called by hand between transition cases, so it has to undo earlier answers as well as
  // restart the machine.
  void SetUp() override {
    for (uint32_t& Result : Events.Results) Result = ZVM_HSM_NOT_HANDLED;
    for (uint8_t& Target : Events.Targets) Target = ZVM_HSM_NONE;
    ASSERT_EQ(Zvm_Hsm_Init(&Machine, Table, R), 0);
    ASSERT_EQ(Zvm_Hsm_Start(&Machine, &Events), 0);
    Events.Calls.clear();
  }

  // The state at Holder answers with a transition to Target.
  Zvm_Error Go(uint8_t Holder, uint8_t Target, uint8_t Kind = ZVM_HSM_STEP) {
    Events.Results[Holder] = ZVM_HSM_TRANSITION;
    Events.Targets[Holder] = Target;
    return Zvm_Hsm_Dispatch(&Machine, &Events, Kind);
  }

  Zvm_Hsm Machine{};
  Script Events;
};

TEST_F(Hsm, StartEntersFromTheTopDownToTheInitialLeaf) {
  Script Fresh;
  Zvm_Hsm Other{};
  ASSERT_EQ(Zvm_Hsm_Init(&Other, Table, R), 0);
  ASSERT_EQ(Zvm_Hsm_Start(&Other, &Fresh), 0);
  EXPECT_EQ(Fresh.Calls, (Calls{"R:entry", "A:entry", "A1:entry"}));
  EXPECT_EQ(Other.CurrentState, A1);

  // An entry handler asking for a transition stops the start.
  Script Refusing;
  // Entry starts at the top, so R is the first to refuse and neither B nor B1 is entered. The
  // current state stays at B, the state given to the initialisation.
  Refusing.EntryResult = ZVM_HSM_TRANSITION;
  ASSERT_EQ(Zvm_Hsm_Init(&Other, Table, B), 0);
  EXPECT_EQ(Zvm_Hsm_Start(&Other, &Refusing), ZVM_ERROR_OVERFLOW);
  EXPECT_EQ(Refusing.Calls, (Calls{"R:entry"}));
  EXPECT_EQ(Other.CurrentState, B);
}

TEST_F(Hsm, UnhandledEventsBubbleToTheTopAndChangeNothing) {
  EXPECT_EQ(Zvm_Hsm_Dispatch(&Machine, &Events, ZVM_HSM_STEP), 0);
  EXPECT_EQ(Events.Calls, (Calls{"A1:step", "A:step", "R:step"}));
  EXPECT_EQ(Machine.CurrentState, A1);
  EXPECT_EQ(Machine.LastResult, ZVM_HSM_NOT_HANDLED);
}

TEST_F(Hsm, HandledEvents) {
  Events.Results[A] = ZVM_HSM_HANDLED;
  EXPECT_EQ(Zvm_Hsm_Dispatch(&Machine, &Events, ZVM_HSM_STEP), 0);
  EXPECT_EQ(Events.Calls, (Calls{"A1:step", "A:step"}));
  // A handled received event reports -1024 and never transitions.
  Events.Calls.clear();
  // A1 asks for a transition to B1, but for this kind of event the request only counts as handled:
  // nothing is exited or entered, and A is not asked.
  EXPECT_EQ(Go(A1, B1, ZVM_HSM_EVENT), ZVM_ERROR_OVERFLOW);
  EXPECT_EQ(Events.Calls, (Calls{"A1:event"}));
  EXPECT_EQ(Machine.CurrentState, A1);
}

// A result outside 0..3 counts as handled: one call, no loop.
TEST_F(Hsm, UnknownResultCountsAsHandled) {
  Events.Results[A1] = 7;
  EXPECT_EQ(Zvm_Hsm_Dispatch(&Machine, &Events, ZVM_HSM_STEP), 0);
  EXPECT_EQ(Events.Calls, (Calls{"A1:step"}));
  EXPECT_EQ(Machine.LastResult, 7u);
  EXPECT_EQ(Machine.CurrentState, A1);
}

TEST_F(Hsm, Transitions) {
  struct Case {
    const char* Name;
    uint8_t From;    // leaf to start in
    uint8_t Holder;  // state that asks for the transition
    uint8_t Target;
    Zvm_Error Result;
    uint8_t End;
    Calls Expected;
  };
  // Only states below the nearest common ancestor are exited and entered, and a composite target
  // continues to its default leaf. From A2 to R the target resolves through A to A1, so A itself
  // stays active. Naming the current leaf exits and re-enters it, whereas naming an ancestor that
  // resolves to it calls nothing more; both return ZVM_ERROR_OVERFLOW.
  const Case Cases[] = {
      {"leaf to leaf across subtrees", A1, A1, B1, 0, B1, {"A1:step", "A1:exit", "A:exit", "B:entry", "B1:entry"}},
      {"to a composite state", A1, A1, B, 0, B1, {"A1:step", "A1:exit", "A:exit", "B:entry", "B1:entry"}},
      {"asked by an ancestor", A1, A, A2, 0, A2, {"A1:step", "A:step", "A1:exit", "A2:entry"}},
      {"to itself", A1, A1, A1, ZVM_ERROR_OVERFLOW, A1, {"A1:step", "A1:exit", "A1:entry"}},
      {"to an ancestor whose leaf is current", A1, A1, A, ZVM_ERROR_OVERFLOW, A1, {"A1:step"}},
      {"to the root from another leaf", A2, A2, R, 0, A1, {"A2:step", "A2:exit", "A1:entry"}},
      {"into another tree", A1, A1, X, 0, X, {"A1:step", "A1:exit", "A:exit", "R:exit", "X:entry"}},
      {"to no state", A1, A1, ZVM_HSM_NONE, ZVM_ERROR_OVERFLOW, A1, {"A1:step"}},
  };
  for (const Case& C : Cases) {
    SCOPED_TRACE(C.Name);
    SetUp();
    // Set directly instead of by a transition, so the log stays empty until the dispatch under
    // test.
    Machine.CurrentState = C.From;
    EXPECT_EQ(Go(C.Holder, C.Target), C.Result);
    EXPECT_EQ(Events.Calls, C.Expected);
    EXPECT_EQ(Machine.CurrentState, C.End);
  }
}

TEST_F(Hsm, IsInState) {
  // 1 means the state is the current one, 2 that it is an ancestor of it, and 0 that it is
  // neither.
  EXPECT_EQ(Zvm_Hsm_IsInState(&Machine, A1), 1);
  EXPECT_EQ(Zvm_Hsm_IsInState(&Machine, A), 2);
  EXPECT_EQ(Zvm_Hsm_IsInState(&Machine, R), 2);
  EXPECT_EQ(Zvm_Hsm_IsInState(&Machine, B), 0);
  EXPECT_EQ(Zvm_Hsm_IsInState(nullptr, A1), 0);
  // Equal values are not enough: without a current state, asking for no state still answers 0.
  Machine.CurrentState = ZVM_HSM_NONE;
  EXPECT_EQ(Zvm_Hsm_IsInState(&Machine, ZVM_HSM_NONE), 0);
}

TEST_F(Hsm, NullArguments) {
  EXPECT_EQ(Zvm_Hsm_Init(nullptr, Table, R), ZVM_ERROR_NULL);
  EXPECT_EQ(Zvm_Hsm_Init(&Machine, nullptr, R), ZVM_ERROR_NULL);
  EXPECT_EQ(Zvm_Hsm_Dispatch(nullptr, &Events, ZVM_HSM_STEP), ZVM_ERROR_NULL);
  EXPECT_EQ(Zvm_Hsm_Start(nullptr, &Events), ZVM_ERROR_NULL);
  // A machine that was never initialised has no state table, and dispatching to it is reported
  // like a null argument.
  Zvm_Hsm Empty{};
  EXPECT_EQ(Zvm_Hsm_Dispatch(&Empty, &Events, ZVM_HSM_STEP), ZVM_ERROR_NULL);
}

TEST_F(Hsm, PathOfAState) {
  uint8_t Path[ZVM_HSM_MAX_DEPTH];
  Zvm_Hsm_BuildPath(&Machine, B, Path);
  // The path starts at the default leaf below B and climbs to the root. Unused places must be
  // filled with 255, because the comparison covers the entire array and Path starts out unset.
  const uint8_t Expected[ZVM_HSM_MAX_DEPTH] = {B1, B, R, 255, 255, 255, 255, 255};
  EXPECT_EQ(0, std::memcmp(Path, Expected, sizeof Path));
}

}  // namespace
