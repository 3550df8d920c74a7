// Internal state of the fake hosts.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "fakehost/fake_host.h"

namespace fakehost {

struct Shared {
  std::mutex Mutex;
  std::condition_variable GateChanged;
  std::atomic<int64_t> Clock{0};
  std::atomic<int64_t> Ticks{0};
  std::atomic<int64_t> StepPerRead{0};
  std::string Output;
  Zvm_Error BindResult = 0;
  Zvm_Error InitializationCompletedResult = 0;
  int FatalReports = 0;
  bool RestartTaken = false;  // the host restarts the controller on a reset
  int Restarts = 0;
  std::vector<bool> MaskCalls;
  bool Masked = false;
  // The thread inside an interrupt call; none between calls.
  std::thread::id InterruptCaller;
};

Shared& State();
void ResetCommon();
// Kernel, platform, controller, error pool and listener registry.
void ResetSystem();
void RunInterrupt(const std::function<void()>& Call);

}  // namespace fakehost
