// Platform start, trace channel and fatal report on the recording host.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <string>
#include <thread>

#include "app/controller.h"
#include "fakehost/fake_host.h"
#include "kernel/threading.h"
#include "platform/platform.h"

namespace {

class PlatformTest : public ::testing::Test {
 protected:
  void SetUp() override { fakehost::ResetAll(); }
  void TearDown() override { fakehost::ResetAll(); }
};

int CountThreads() {
  // The threads form a ring, so the walk ends when it is back at the current thread. No current
  // thread means that none was created.
  Zvm_Thread* First = Zvm_Threading_GetCurrentThread();
  if (First == nullptr) return 0;
  int Count = 1;
  for (Zvm_Thread* Thread = First->Next; Thread != First; Thread = Thread->Next) ++Count;
  return Count;
}

TEST_F(PlatformTest, StartCreatesTheThreadsUnderTheInterruptLock) {
  EXPECT_EQ(Platform_Initialize(1), 0);
  EXPECT_EQ(CountThreads(), 2);  // the application thread and the event thread
  EXPECT_EQ(Zvm_Threading_GetCurrentThread()->Priority, 0);
  EXPECT_EQ(Zvm_Threading_GetCurrentThread()->Next->Priority, 10);
  // One lock and one release around the creation of the threads. The failing start below expects
  // the same pair, so an early return has to release the lock too.
  EXPECT_EQ(fakehost::InterruptMaskCalls(), (std::vector<bool>{false, true}));
  EXPECT_EQ(Platform_GetInterruptNesting(), 0);
}

TEST_F(PlatformTest, HostWithoutItsPlatformMethodsFailsBeforeAnyThread) {
  fakehost::SetBindResult(-1024);
  EXPECT_EQ(Platform_Initialize(1), -1024);
  EXPECT_EQ(CountThreads(), 0);
  EXPECT_EQ(fakehost::InterruptMaskCalls(), (std::vector<bool>{false, true}));
}

TEST_F(PlatformTest, HostWithoutInitializationCompletedFailsAfterTheComponents) {
  fakehost::SetInitializationCompletedResult(-1024);
  // The failure comes late: both threads already exist, but the scheduler must not have been
  // started.
  EXPECT_EQ(Controller_Run(), -1024);
  EXPECT_EQ(CountThreads(), 2);
  EXPECT_EQ(Zvm_Threading_IsStarted(), 0);
}

TEST_F(PlatformTest, RunStartsTheApplicationThreadFirst) {
  fakehost::recording::Log().clear();
  EXPECT_EQ(Controller_Run(), 0);
  EXPECT_EQ(Zvm_Threading_IsStarted(), 1);
  ASSERT_EQ(fakehost::recording::Log().size(), 1u);
  // Searching backwards from position 0 can match only at the start, so this is a prefix test.
  EXPECT_EQ(fakehost::recording::Log()[0].rfind("start:", 0), 0u);
  EXPECT_EQ(Zvm_Threading_GetCurrentThread()->Priority, 0);
}

TEST_F(PlatformTest, TraceGoesOutInChunksOf31OnlyWhenEnabled) {
  // In chunks of 31, 70 characters go out as 31, 31 and 8, so a piece lost or repeated at a
  // boundary would change the output.
  std::string Text(70, 't');
  EXPECT_EQ(Platform_TraceSink(Text.data(), 70, nullptr), 0);
  EXPECT_EQ(fakehost::TakeOutput(), "");
  Platform_EnableTrace();
  EXPECT_EQ(Platform_TraceSink(Text.data(), 70, nullptr), 0);
  EXPECT_EQ(fakehost::TakeOutput(), Text);
  EXPECT_EQ(Platform_TracePrintF("%d-%s", 5, "x"), 0);
  EXPECT_EQ(fakehost::TakeOutput(), "5-x");
  EXPECT_EQ(Platform_TraceSink("x", 0, nullptr), 0);
}

std::string FatalReport(const std::string& Detail) {
  try {
    // The fake host throws on a fatal stop and the exception carries the report, so the test can
    // go on. An empty result means that the call returned.
    Platform_Fatal("src/somewhere", 12, "%s", Detail.c_str());
  } catch (const fakehost::FatalStop& Stop) {
    return Stop.Report;
  }
  return "";
}

TEST_F(PlatformTest, FatalReportPrintsHeaderAndTheDetailWhole) {
  std::string Detail(9999, 'd');
  std::string Report = FatalReport(Detail);
  EXPECT_EQ(Report, "\n\n==== FATAL ERROR - GURU MEDITATION ====\nError: -1024\nMessage: Fatal error occured!\n"
                    "File    : src/somewhere\nLine    : 12\n" +
                        Detail + "\n\n");
  EXPECT_EQ(fakehost::FatalReports(), 1);
  // A longer detail is cut at 9,999 characters.
  Report = FatalReport(std::string(12000, 'e'));
  EXPECT_NE(Report.find(std::string(9999, 'e') + "\n\n"), std::string::npos);
  // Together the two searches fix the cut exactly: 9,999 characters directly before the closing
  // newlines, and no run of 10,000.
  EXPECT_EQ(Report.find(std::string(10000, 'e')), std::string::npos);
}

TEST_F(PlatformTest, ResetRequestIsAFatalStop) {
  try {
    Platform_Reset();
  } catch (const fakehost::FatalStop& Stop) {
    EXPECT_EQ(Stop.Report,
              "\n\n==== FATAL ERROR - GURU MEDITATION ====\nError: -1021\nMessage: Reset requested\n"
              "File    : ZorvoVM2/src/Platform/JniPlatform\nLine    : 147\nNot supported on JNI platform\n\n");
    return;
  }
  FAIL() << "no fatal stop";
}

TEST_F(PlatformTest, UnsupportedRequestsAnswerNotSupported) {
  EXPECT_EQ(Platform_ProcessRequest(), -1021);
  EXPECT_EQ(Platform_PostInitHook(), 0);
  EXPECT_EQ(Platform_ServiceHook(), 0);
}

TEST_F(PlatformTest, TickEntriesSetTheCycleFlags) {
  Platform_OnTimer5ms();
  EXPECT_EQ(Controller_GetCycleFlags(), 0);
  Platform_OnTimer20ms();
  Platform_OnTimer1s();
  EXPECT_EQ(Controller_GetCycleFlags(), CYCLE_TICK_20MS | CYCLE_TICK_1S);
  // Taking returns and clears just the flags asked for, so the one-second tick stays pending.
  EXPECT_EQ(Controller_TakeCycleFlags(CYCLE_TICK_20MS), CYCLE_TICK_20MS);
  EXPECT_EQ(Controller_GetCycleFlags(), CYCLE_TICK_1S);
}


// The process ends while a host call waits for the kernel (a stop while the
// controller runs): the exit must not hang on the gate the call waits at.
TEST(KernelGateTest, ExitWhileAHostCallWaits) {
  // The exit under test ends its whole process and might hang, so it runs in a child that the test
  // can watch and kill.
  pid_t Child = fork();
  ASSERT_GE(Child, 0);
  if (Child == 0) {
    Platform_EnterKernel();
    std::atomic<bool> Calling{false};
    std::thread Caller([&Calling] {
      Calling = true;
      Platform_BeginHostCall();
    });
    // This thread keeps the kernel until the exit, so joining the caller would wait forever.
    Caller.detach();
    while (!Calling) std::this_thread::yield();
    // The caller is in the gate's wait (or about to be) when the exit runs.
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    // A normal exit runs the destructors of static objects, with the caller still waiting; a
    // direct _exit would skip them.
    std::exit(0);
  }
  int Status = 0;
  pid_t Ended = 0;
  // WNOHANG gives 0 while the child still runs: 500 polls 10 ms apart allow it about 5 seconds.
  for (int i = 0; i < 500 && Ended == 0; ++i) {
    Ended = waitpid(Child, &Status, WNOHANG);
    if (Ended == 0) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  if (Ended == 0) {
    kill(Child, SIGKILL);
    // The killed child is collected here, so that no zombie stays behind. Ended remains 0, which
    // makes the check below report the hang.
    waitpid(Child, &Status, 0);
  }
  EXPECT_EQ(Ended, Child) << "the exit hung";
  EXPECT_TRUE(WIFEXITED(Status) && WEXITSTATUS(Status) == 0);
}

}  // namespace
