// A recorded call list of the controller's entry points. The test's link
// options send the calls of the named functions to the wrappers of
// call_spy.cpp (ld --wrap), which record the name, run the test's hook and
// then call the real function, or return the result the test asked for in
// its place.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace callspy {

// Forgets the list, the hooks and the results.
void Reset();
// Names of the calls since the last Reset or Take, in order.
std::vector<std::string> Take();
// Only calls of these names are recorded (all when empty). A pass is
// recorded as "Controller_MainCycle=<result>/<wake-up time>".
void Only(const std::vector<std::string>& Names);
// The named function returns Result without being called.
void Fail(const std::string& Name, int32_t Result);
// Runs before the named function, on the calling thread.
void OnCall(const std::string& Name, std::function<void()> Hook);

}  // namespace callspy
