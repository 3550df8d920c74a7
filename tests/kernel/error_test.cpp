/*
 * Exercises error values, which are either plain codes or handles into a pool of five objects,
 * numbered -1900 to -1896. Small helpers fail through the check and call macros, so that the
 * objects carry the text and source position those macros record. The tests read the objects back
 * through the info, print, merge, report and free calls and watch the pool through its mask of
 * used slots. Exact handles are expected, so each test has to begin with an empty pool.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "fakehost/fake_host.h"
#include "kernel/error.h"
#include "kernel/format.h"
#include "platform/platform.h"

namespace {

class ErrorTest : public ::testing::Test {
 protected:
  // Several tests end with slots still taken, while others expect their first error to be -1900;
  // the reset on both sides keeps them independent of order.
  void SetUp() override { fakehost::ResetAll(); }
  void TearDown() override { fakehost::ResetAll(); }
};

// Appends by count, so a piece needs no terminator; returning 0 tells the printer to go on.
Zvm_Error StringSink(const char* Bytes, int32_t Count, void* Context) {
  static_cast<std::string*>(Context)->append(Bytes, static_cast<size_t>(Count));
  return 0;
}

// Printing does not free the error: the caller still owns the handle and can query or free it
// afterwards.
std::string Printed(Zvm_Error Error) {
  std::string Text;
  Zvm_Error_Print(StringSink, &Text, Error);
  return Text;
}

// The tests compare this function's name and the text "Value > 10" literally, so renaming either
// breaks them.
Zvm_Error FailingCheck(int Value) {
  ZVM_CHECK_ARG(Value > 10);
  return 0;
}

Zvm_Error NullCheck(const int* Pointer) {
  ZVM_CHECK_NULL(Pointer);
  return 0;
}

// A failure in the inner call is wrapped in a new object whose message is the text of the call,
// here "FailingCheck(Value)".
Zvm_Error WrapOnce(int Value) {
  ZVM_CALL(FailingCheck(Value));
  return 0;
}

Zvm_Error WrapTwice(int Value) {
  ZVM_CALL(WrapOnce(Value));
  return 0;
}

TEST_F(ErrorTest, PoolHoldsFiveObjectsThenDegradesToPlainCodes) {
  for (int Slot = 0; Slot < 5; ++Slot) {
    EXPECT_EQ(ZVM_ERROR_CREATE(-1018, "failure %d", Slot), -1900 + Slot);
  }
  // With all five slots taken the code itself comes back: the message is lost, but the caller
  // still sees a failure.
  EXPECT_EQ(ZVM_ERROR_CREATE(-1018, "sixth"), -1018);
  EXPECT_EQ(Zvm_Error_GetUsedMask(), 0x1Fu);
}

TEST_F(ErrorTest, NonNegativeCodesTakeNoSlot) {
  EXPECT_EQ(ZVM_ERROR_CREATE(0, "x"), 0);
  EXPECT_EQ(ZVM_ERROR_CREATE(7, "x"), 7);
  EXPECT_EQ(Zvm_Error_GetUsedMask(), 0u);
}

TEST_F(ErrorTest, AssertionRecordsSourcePathLineFunctionAndText) {
  Zvm_Error Error = FailingCheck(3);
  ASSERT_EQ(Error, -1900);
  Zvm_Error Code;
  const char* Message;
  const char* File;
  uint32_t Line;
  const char* Function;
  Zvm_Error_GetInfo(Error, &Code, &Message, &File, &Line, &Function);
  EXPECT_EQ(Code, -1018);
  EXPECT_STREQ(Message, "Assertion failed: Value > 10");
  EXPECT_STREQ(File, "tests/kernel/error_test");
  EXPECT_GT(Line, 0u);
  EXPECT_STREQ(Function, "FailingCheck");
}

// A null check names the pointer alone, as a check of the pointer's truth
// would read.
TEST_F(ErrorTest, ANullCheckNamesThePointer) {
  const int Value = 1;
  EXPECT_EQ(NullCheck(&Value), 0);
  Zvm_Error Error = NullCheck(nullptr);
  Zvm_Error Code;
  const char* Message;
  Zvm_Error_GetInfo(Error, &Code, &Message, nullptr, nullptr, nullptr);
  EXPECT_EQ(Code, -1023);
  EXPECT_STREQ(Message, "Assertion failed: Pointer");
  Zvm_Error_Free(&Error);
}

// The prefix has 18 characters and the argument 70. The argument is one piece that does not fit,
// so it is dropped whole rather than cut.
TEST_F(ErrorTest, AssertionTextTooLongForTheMessageKeepsThePrefixAlone) {
  std::string Long(70, 'x');
  Zvm_Error Error = ZVM_ERROR_CREATE(-1014, "Assertion failed: %s", Long.c_str());
  const char* Message;
  Zvm_Error_GetInfo(Error, nullptr, &Message, nullptr, nullptr, nullptr);
  EXPECT_STREQ(Message, "Assertion failed: ");
}

TEST_F(ErrorTest, ErrorWrappedTwicePrintsHeaderAndTwoBacktraceEntries) {
  Zvm_Error Error = WrapTwice(1);
  // Each level takes a slot: FailingCheck -1900, WrapOnce -1899, WrapTwice -1898. The outermost
  // handle is the one returned.
  ASSERT_EQ(Error, -1898);
  std::string Text = Printed(Error);
  // The search stops before the line number, which would change with every edit above the helpers.
  EXPECT_NE(Text.find("\n\n======== GURU MEDITATION ========\nFile: tests/kernel/error_test\nLine: "),
            std::string::npos);
  EXPECT_NE(Text.find("Func: WrapTwice\nMessage:\nWrapOnce(Value)\n"), std::string::npos);
  EXPECT_NE(Text.find("\nBacktrace:\n#1: WrapOnce (tests/kernel/error_test:"), std::string::npos);
  EXPECT_NE(Text.find("#2: FailingCheck (tests/kernel/error_test:"), std::string::npos);
  EXPECT_EQ(Text.find("#3"), std::string::npos);
  EXPECT_EQ(Zvm_Error_GetRootCause(Error), -1018);
  // Freeing the outermost handle releases the whole chain, as the empty mask below shows, and sets
  // the variable to 0.
  EXPECT_EQ(Zvm_Error_Free(&Error), 1);
  EXPECT_EQ(Error, 0);
  EXPECT_EQ(Zvm_Error_GetUsedMask(), 0u);
}

TEST_F(ErrorTest, PlainCodePrintsOnlyTheCode) {
  EXPECT_EQ(Printed(-1020), "\n\n======== GURU MEDITATION ========\nError: -1020\n");
  EXPECT_EQ(Printed(0), "");
}

TEST_F(ErrorTest, MergeKeepsTheFirstFailure) {
  Zvm_Error Source = ZVM_ERROR_CREATE(-1018, "clean-up failed");
  // One below the lowest handle, so it cannot be mistaken for a pool object.
  Zvm_Error Result = -1901;  // the first failure, a plain code
  ASSERT_EQ(Source, -1900);
  Zvm_Error_Merge(&Source, &Result);
  EXPECT_EQ(Result, -1901);
  EXPECT_EQ(Source, 0);
  EXPECT_EQ(Zvm_Error_GetUsedMask(), 0u);

  Zvm_Error Clean = 0;
  Zvm_Error Failure = -1020;
  // With no earlier failure in the target, the source's error moves into it.
  Zvm_Error_Merge(&Failure, &Clean);
  EXPECT_EQ(Clean, -1020);
}

TEST_F(ErrorTest, InfoOfPlainAndFreedValues) {
  const char* Message;
  Zvm_Error Code;
  Zvm_Error_GetInfo(0, &Code, &Message, nullptr, nullptr, nullptr);
  EXPECT_STREQ(Message, "ZVM_OK");
  Zvm_Error_GetInfo(-5, &Code, &Message, nullptr, nullptr, nullptr);
  EXPECT_EQ(Code, -5);
  EXPECT_STREQ(Message, "<unknown ZVM_ERROR>");
  // -1899 lies in the handle range but its slot is empty, so it reads as freed, unlike -5, which
  // is no handle at all.
  Zvm_Error_GetInfo(-1899, &Code, &Message, nullptr, nullptr, nullptr);
  EXPECT_EQ(Code, 0);
  EXPECT_STREQ(Message, "<freed ZVM_ERROR>");
}

TEST_F(ErrorTest, NextSkipsMaskedSlots) {
  ZVM_ERROR_CREATE(-1018, "a");
  ZVM_ERROR_CREATE(-1018, "b");
  ZVM_ERROR_CREATE(-1018, "c");
  EXPECT_EQ(Zvm_Error_GetNext(0, 0), -1900);
  // The second argument is a mask of slots to skip: 0x2 is slot 1, handle -1899, so the walk goes
  // from -1900 to -1898.
  EXPECT_EQ(Zvm_Error_GetNext(-1900, 0x2), -1898);
  EXPECT_EQ(Zvm_Error_GetNext(-1898, 0), 0);
}

TEST_F(ErrorTest, ReportAllExceptFreesTheOthersAndPrintsOnlyWithTraceEnabled) {
  Zvm_Error Keep = ZVM_ERROR_CREATE(-1018, "keep");
  ZVM_ERROR_CREATE(-1020, "drop");
  // The other error is freed even though nothing is printed.
  EXPECT_EQ(Zvm_Error_ReportAllExcept(Keep), 1);
  EXPECT_EQ(Zvm_Error_GetUsedMask(), 0x1u);
  EXPECT_EQ(fakehost::TakeOutput(), "");  // tracing is off

  Platform_EnableTrace();
  ZVM_ERROR_CREATE(-1020, "shown");
  EXPECT_EQ(Zvm_Error_ReportAllExcept(Keep), 1);
  EXPECT_NE(fakehost::TakeOutput().find("Message:\nshown\n"), std::string::npos);
  EXPECT_EQ(Zvm_Error_ReportAllExcept(Keep), 0);
}

TEST_F(ErrorTest, FatalStopReachesTheHostAndEnds) {
  try {
    // On this host the fatal stop throws, which lets the test inspect the report instead of ending
    // the process.
    Zvm_Error_Fatal();
    FAIL() << "the fatal stop returned";
  } catch (const fakehost::FatalStop& Stop) {
    EXPECT_EQ(Stop.Report,
              "\n\n==== FATAL ERROR - GURU MEDITATION ====\nError: -1024\nMessage: Fatal error occured!\n"
              "File    : ???\nLine    : 0\nFatal occurred in release mode\n\n");
  }
  EXPECT_EQ(fakehost::FatalReports(), 1);
}

}  // namespace
