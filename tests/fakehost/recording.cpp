// The recording host: switches return at once and are logged.
#include <map>
#include <sstream>

#include "fakehost/common.h"
#include "kernel/threading.h"
#include "platform/host.h"

namespace fakehost {
namespace {

// Turns the kernel's host calls into entries of one shared log: a start or resume returns without
// running any thread, and an idle goes to the test's handler or else moves the clock.
struct Recording {
  std::vector<std::string> Log;
  std::map<const Zvm_Thread*, std::string> Names;
  std::function<void(int64_t)> IdleHandler;
};

Recording& Rec() {
  static Recording Instance;
  return Instance;
}

// Looked up as each entry is written, so naming a thread later leaves earlier entries with its
// address.
std::string NameOf(const Zvm_Thread* Thread) {
  auto Found = Rec().Names.find(Thread);
  if (Found != Rec().Names.end()) return Found->second;
  std::ostringstream Text;
  Text << static_cast<const void*>(Thread);
  return Text.str();
}

}  // namespace

void ResetAll() {
  ResetCommon();
  ResetSystem();
  Rec() = Recording{};
}

namespace recording {
std::vector<std::string>& Log() { return Rec().Log; }
void Name(const Zvm_Thread* Thread, const std::string& Name) { Rec().Names[Thread] = Name; }
void OnIdle(std::function<void(int64_t)> Handler) { Rec().IdleHandler = std::move(Handler); }
}  // namespace recording

}  // namespace fakehost

using fakehost::Rec;

void Host_StartThread(Zvm_Thread* Thread) { Rec().Log.push_back("start:" + fakehost::NameOf(Thread)); }

void Host_ResumeThread(Zvm_Thread* Thread) { Rec().Log.push_back("resume:" + fakehost::NameOf(Thread)); }

void Host_EnterIdleMode(int64_t Ticks) {
  Rec().Log.push_back("idle:" + std::to_string(Ticks));
  // A handler replaces the default entirely: the clock stands still unless it moves it, and
  // idle:-1 returns to the caller unless it throws.
  if (Rec().IdleHandler) {
    Rec().IdleHandler(Ticks);
    return;
  }
  if (Ticks < 0) throw fakehost::Shutdown{};
  fakehost::State().Clock.fetch_add(Ticks);
}
