// fdatasync as a disk that is slow or does not answer, preloaded into a host
// (LD_PRELOAD): each call from the ZVM_SYNC_FROM-th on (default the first)
// stays in the call for ZVM_SYNC_DELAY_MS, and then for as long as the file
// ZVM_SYNC_HOLD names is there; then the real call runs.
// ZVM_SYNC_LOG names a file that gets a line as each call begins ("begin N")
// and as it returns ("end N"): what a test sees of the calls a host left out.
#include <dlfcn.h>
#include <fcntl.h>
#include <time.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

void Log(const char* What, int Call) {
  const char* Path = std::getenv("ZVM_SYNC_LOG");
  if (Path == nullptr) return;
  int Fd = open(Path, O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
  if (Fd < 0) return;
  char Line[48];
  int Length = std::snprintf(Line, sizeof Line, "%s %d\n", What, Call);
  if (Length > 0 && write(Fd, Line, static_cast<size_t>(Length)) < 0) {
    // A test that reads the log sees the line missing.
  }
  close(Fd);
}

void Sleep(long Millis) {
  timespec Left{Millis / 1000, (Millis % 1000) * 1000000L};
  while (nanosleep(&Left, &Left) != 0 && errno == EINTR) {
  }
}

}  // namespace

extern "C" __attribute__((visibility("default"))) int fdatasync(int Fd) {
  using Sync = int (*)(int);
  static Sync Real = reinterpret_cast<Sync>(dlsym(RTLD_NEXT, "fdatasync"));
  static std::atomic<int> Calls{0};
  int Call = ++Calls;
  int Saved = errno;
  Log("begin", Call);
  const char* From = std::getenv("ZVM_SYNC_FROM");
  if (From == nullptr || Call >= std::atoi(From)) {
    if (const char* Delay = std::getenv("ZVM_SYNC_DELAY_MS")) Sleep(std::atol(Delay));
    if (const char* Hold = std::getenv("ZVM_SYNC_HOLD")) {
      while (access(Hold, F_OK) == 0) Sleep(10);
    }
  }
  errno = Saved;
  int Result = Real(Fd);
  Saved = errno;
  Log("end", Call);
  errno = Saved;
  return Result;
}
