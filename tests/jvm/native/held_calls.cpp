// Held calls: file calls of a process made slow, stuck or failing, preloaded
// (LD_PRELOAD) into it: a disk or a network share that is slow, does not
// answer, or fails, for the calls and the files chosen. See README.md.
//
//   HELD_CALLS   comma-separated symbols and families to act on (fdatasync,
//                rename, syncs, stats, ...; README.md lists them). Unset or
//                empty: the library does nothing (and logs nothing).
//   HELD_PATH    a part of the path the call must concern (fd calls: the fd's
//                path from /proc/self/fd/N; rename: either name). Unset: all.
//   HELD_FROM    the first matching call acted on (1-based, default 1).
//   HELD_COUNT   how many matching calls are acted on from there (default:
//                all of them).
//   HELD_DELAY_MS  each call acted on waits this long first.
//   HELD_HOLD    a file: a call acted on then waits for as long as it exists.
//   HELD_ERRNO   a call acted on fails with this errno (EIO, ENOSPC, 28, ...)
//                instead of running (close closes the fd and then fails).
//   HELD_ERRNO_COUNT  only the first N calls acted on fail, at once (without
//                HELD_HOLD's wait); the later ones are held and then run: a
//                disk that fails a write and then stops answering.
//   HELD_LOG     a file that gets "begin CALL PATH N" as a matching call
//                begins and "end CALL PATH N" as it returns (N counts the
//                matching calls; bytes below 0x21, 0x7f and '\' in PATH are
//                written as \xNN).
//   HELD_LOG_DETAIL=1  adds " t=MONOTONIC tid=T act=none|hold|fail" to both
//                lines and " rc=R errno=NAME" to the end line.
//   HELD_EXE     a part of /proc/self/exe: only such processes act and log
//                (a launcher script that execs java: HELD_EXE=/java).
//
// Safe inside a JVM: the real calls come from dlsym(RTLD_NEXT) (dlvsym for
// the stat symbols glibc keeps for old binaries only), and a thread-local
// guard lets every call that the library's own work or a hooked call makes
// on the same thread pass straight through. Paths are read, the log
// written, the hold file looked at and the time slept with raw system
// calls, which no hook sees.
#include <dlfcn.h>
#include <fcntl.h>
#include <pthread.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/uio.h>
#include <time.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

extern "C" {
// The fortified opens and the stat calls glibc 2.33 and later export for old
// binaries only; no header declares them any more.
int __open_2(const char*, int);
int __open64_2(const char*, int);
int __openat_2(int, const char*, int);
int __openat64_2(int, const char*, int);
int __xstat(int, const char*, struct stat*);
int __xstat64(int, const char*, struct stat64*);
int __lxstat(int, const char*, struct stat*);
int __lxstat64(int, const char*, struct stat64*);
int __fxstat(int, int, struct stat*);
int __fxstat64(int, int, struct stat64*);
int __fxstatat(int, int, const char*, struct stat*, int);
int __fxstatat64(int, int, const char*, struct stat64*, int);
}

namespace {

// Every symbol hooked, in one list: its index selects it in the mask.
#define HELD_SYMBOLS(X)                                                                                               \
  X(open, "opens")                                                                                                    \
  X(open64, "opens") X(openat, "opens") X(openat64, "opens") X(__open_2, "opens") X(__open64_2, "opens")              \
      X(__openat_2, "opens") X(__openat64_2, "opens") X(creat, "opens") X(creat64, "opens") X(read, "reads")          \
          X(pread, "reads") X(pread64, "reads") X(readv, "reads") X(write, "writes") X(pwrite, "writes")              \
              X(pwrite64, "writes") X(writev, "writes") X(fsync, "syncs") X(fdatasync, "syncs") X(close, "closes")    \
                  X(rename, "renames") X(renameat, "renames") X(renameat2, "renames") X(stat, "stats")                \
                      X(stat64, "stats") X(lstat, "stats") X(lstat64, "stats") X(fstat, "stats") X(fstat64, "stats")  \
                          X(fstatat, "stats") X(fstatat64, "stats") X(__xstat, "stats") X(__xstat64, "stats")         \
                              X(__lxstat, "stats") X(__lxstat64, "stats") X(__fxstat, "stats") X(__fxstat64, "stats") \
                                  X(__fxstatat, "stats") X(__fxstatat64, "stats") X(statx, "stats")                   \
                                      X(access, "accesses") X(faccessat, "accesses") X(mkdir, "mkdirs")               \
                                          X(mkdirat, "mkdirs") X(unlink, "unlinks") X(unlinkat, "unlinks")            \
                                              X(rmdir, "unlinks") X(fcntl, "locks") X(fcntl64, "locks")               \
                                                  X(flock, "locks") X(fcntl_unlock, "unlocks")                        \
                                                      X(fcntl64_unlock, "unlocks") X(flock_unlock, "unlocks")

enum Symbol {
#define HELD_ENUM(Name, Family) S_##Name,
  HELD_SYMBOLS(HELD_ENUM)
#undef HELD_ENUM
      SYMBOL_COUNT
};

struct SymbolName {
  const char* Name;
  const char* Family;
};

const SymbolName Names[SYMBOL_COUNT] = {
#define HELD_NAME(Name, Family) {#Name, Family},
    HELD_SYMBOLS(HELD_NAME)
#undef HELD_NAME
};

// The name a symbol has in HELD_CALLS and in the log: fcntl_unlock is
// "fcntl-unlock" (the release of a lock through fcntl).
void NameOf(int Which, char* Out, size_t Size) {
  std::snprintf(Out, Size, "%s", Names[Which].Name);
  if (char* Under = std::strstr(Out, "_unlock")) *Under = '-';
}

struct Settings {
  bool Selected[SYMBOL_COUNT];
  bool Active;
  char PathPart[PATH_MAX];
  long From;
  long Count;  // 0: no end
  long DelayMs;
  char Hold[PATH_MAX];
  int Errno;  // 0: none
  long ErrnoCount;  // 0: every call acted on fails
  char Log[PATH_MAX];
  bool Detail;
};

Settings Config;
pthread_once_t ConfigOnce = PTHREAD_ONCE_INIT;
std::atomic<long> Matched{0};

// Set while this thread is inside the library: every hooked call it makes
// then goes straight to the real one.
__attribute__((tls_model("initial-exec"))) thread_local bool Inside = false;

void CopyEnv(const char* Name, char* Out, size_t Size) {
  const char* Value = std::getenv(Name);
  std::snprintf(Out, Size, "%s", Value == nullptr ? "" : Value);
}

long EnvNumber(const char* Name, long Default) {
  const char* Value = std::getenv(Name);
  if (Value == nullptr || *Value == '\0') return Default;
  return std::strtol(Value, nullptr, 10);
}

int ParseErrno(const char* Text) {
  if (Text == nullptr || *Text == '\0') return 0;
  char* End = nullptr;
  long Number = std::strtol(Text, &End, 10);
  if (*End == '\0') return static_cast<int>(Number);
  for (int Code = 1; Code < 4096; ++Code) {
    const char* Name = strerrorname_np(Code);
    if (Name != nullptr && std::strcmp(Name, Text) == 0) return Code;
  }
  return EIO;  // a name glibc does not know: still a failure
}

long ReadLink(const char* Link, char* Out, size_t Size) {
  long Length = syscall(SYS_readlinkat, AT_FDCWD, Link, Out, Size - 1);
  if (Length < 0) Length = 0;
  Out[Length] = '\0';
  return Length;
}

void Configure() {
  char Calls[1024];
  char* Rest = nullptr;
  CopyEnv("HELD_CALLS", Calls, sizeof Calls);
  for (char* Token = strtok_r(Calls, ", ", &Rest); Token != nullptr; Token = strtok_r(nullptr, ", ", &Rest)) {
    for (int Which = 0; Which < SYMBOL_COUNT; ++Which) {
      char Name[32];
      NameOf(Which, Name, sizeof Name);
      if (std::strcmp(Token, Name) == 0 || std::strcmp(Token, Names[Which].Family) == 0 ||
          std::strcmp(Token, "all") == 0) {
        Config.Selected[Which] = true;
        Config.Active = true;
      }
    }
  }
  char Exe[PATH_MAX];
  CopyEnv("HELD_EXE", Exe, sizeof Exe);
  if (Exe[0] != '\0') {
    char Self[PATH_MAX];
    ReadLink("/proc/self/exe", Self, sizeof Self);
    if (std::strstr(Self, Exe) == nullptr) Config.Active = false;
  }
  CopyEnv("HELD_PATH", Config.PathPart, sizeof Config.PathPart);
  Config.From = EnvNumber("HELD_FROM", 1);
  Config.Count = EnvNumber("HELD_COUNT", 0);
  Config.DelayMs = EnvNumber("HELD_DELAY_MS", 0);
  CopyEnv("HELD_HOLD", Config.Hold, sizeof Config.Hold);
  Config.Errno = ParseErrno(std::getenv("HELD_ERRNO"));
  Config.ErrnoCount = EnvNumber("HELD_ERRNO_COUNT", 0);
  CopyEnv("HELD_LOG", Config.Log, sizeof Config.Log);
  Config.Detail = EnvNumber("HELD_LOG_DETAIL", 0) != 0;
}

void Sleep(long Millis) {
  timespec Left{Millis / 1000, (Millis % 1000) * 1000000L};
  while (syscall(SYS_nanosleep, &Left, &Left) != 0 && errno == EINTR) {
  }
}

size_t Append(char* Out, size_t At, size_t Size, const char* Text, bool Escape) {
  for (; *Text != '\0' && At + 5 < Size; ++Text) {
    unsigned char Byte = static_cast<unsigned char>(*Text);
    if (Escape && (Byte < 0x21 || Byte == 0x7f || Byte == '\\')) {
      At += static_cast<size_t>(std::snprintf(Out + At, Size - At, "\\x%02x", Byte));
    } else {
      Out[At++] = static_cast<char>(Byte);
    }
  }
  Out[At] = '\0';
  return At;
}

// One matching call between its begin and its end.
struct Call {
  explicit Call(int Symbol) : Which(Symbol) {}  // Path is filled by Begin
  int Which;
  long Ordinal = 0;
  const char* Act = "none";
  char Path[6144];
};

void Log(const Call& C, const char* What, long Result, int Error) {
  if (Config.Log[0] == '\0') return;
  char Line[8192];
  char Name[32];
  NameOf(C.Which, Name, sizeof Name);
  size_t At = Append(Line, 0, sizeof Line, What, false);
  At = Append(Line, At, sizeof Line, " ", false);
  At = Append(Line, At, sizeof Line, Name, false);
  At = Append(Line, At, sizeof Line, " ", false);
  At = Append(Line, At, sizeof Line, C.Path[0] == '\0' ? "?" : C.Path, true);
  At += static_cast<size_t>(std::snprintf(Line + At, sizeof Line - At, " %ld", C.Ordinal));
  if (Config.Detail) {
    timespec Now;
    clock_gettime(CLOCK_MONOTONIC, &Now);
    At += static_cast<size_t>(std::snprintf(Line + At, sizeof Line - At, " t=%ld.%06ld tid=%ld act=%s",
                                            static_cast<long>(Now.tv_sec), Now.tv_nsec / 1000, syscall(SYS_gettid),
                                            C.Act));
    if (std::strcmp(What, "end") == 0) {
      const char* ErrorName = Result < 0 ? strerrorname_np(Error) : nullptr;
      At += static_cast<size_t>(std::snprintf(Line + At, sizeof Line - At, " rc=%ld errno=%s", Result,
                                              ErrorName == nullptr ? "-" : ErrorName));
    }
  }
  if (At >= sizeof Line - 1) At = sizeof Line - 2;
  Line[At++] = '\n';
  long Fd = syscall(SYS_openat, AT_FDCWD, Config.Log, O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
  if (Fd < 0) return;
  if (syscall(SYS_write, Fd, Line, At) < 0) {
    // A test that reads the log sees the line missing.
  }
  syscall(SYS_close, Fd);
}

// The path an fd stands for; "" when it has none.
void FdPath(int Fd, char* Out, size_t Size) {
  char Link[48];
  std::snprintf(Link, sizeof Link, "/proc/self/fd/%d", Fd);
  if (Fd < 0 || ReadLink(Link, Out, Size) == 0) Out[0] = '\0';
}

// A name relative to a directory fd, made whole (as far as it can be).
void AtPath(int DirFd, const char* Name, char* Out, size_t Size) {
  if (Name == nullptr) {
    Out[0] = '\0';
    return;
  }
  if (Name[0] == '/' || DirFd == AT_FDCWD) {
    std::snprintf(Out, Size, "%s", Name);
    return;
  }
  char Dir[PATH_MAX];
  FdPath(DirFd, Dir, sizeof Dir);
  if (Name[0] == '\0') {
    std::snprintf(Out, Size, "%s", Dir);
  } else {
    std::snprintf(Out, Size, "%s/%s", Dir, Name);
  }
}

// Whether the call is one to act on or log: then it holds the thread's guard
// and the call's number, and has waited as the settings say. Path and
// Second are the names the call concerns (Second: a rename's new name);
// Fd >= 0 an fd whose path is read instead.
bool Begin(Call& C, int DirFd, const char* Path, int SecondDirFd, const char* Second, int Fd) {
  if (Inside) return false;
  Inside = true;
  int Saved = errno;
  pthread_once(&ConfigOnce, Configure);
  if (!Config.Active || !Config.Selected[C.Which]) {
    Inside = false;
    errno = Saved;
    return false;
  }
  if (Fd >= 0) {
    FdPath(Fd, C.Path, sizeof C.Path);
  } else {
    AtPath(DirFd, Path, C.Path, sizeof C.Path);
  }
  bool Matches = Config.PathPart[0] == '\0' || std::strstr(C.Path, Config.PathPart) != nullptr;
  if (Second != nullptr) {
    char New[PATH_MAX];
    AtPath(SecondDirFd, Second, New, sizeof New);
    Matches = Matches || std::strstr(New, Config.PathPart) != nullptr;
    size_t Length = std::strlen(C.Path);
    std::snprintf(C.Path + Length, sizeof C.Path - Length, "=>%s", New);
  }
  if (!Matches) {
    Inside = false;
    errno = Saved;
    return false;
  }
  C.Ordinal = ++Matched;
  bool Acted = C.Ordinal >= Config.From && (Config.Count <= 0 || C.Ordinal < Config.From + Config.Count);
  bool Failing = Config.Errno != 0 && (Config.ErrnoCount <= 0 || C.Ordinal < Config.From + Config.ErrnoCount);
  if (Acted) C.Act = Failing ? "fail" : "hold";
  Log(C, "begin", 0, 0);
  if (Acted) {
    if (Config.DelayMs > 0) Sleep(Config.DelayMs);
    if (Config.Hold[0] != '\0' && !(Failing && Config.ErrnoCount > 0)) {
      while (syscall(SYS_faccessat, AT_FDCWD, Config.Hold, F_OK) == 0) Sleep(10);
    }
  }
  errno = Saved;
  return true;
}

bool Fails(const Call& C) { return std::strcmp(C.Act, "fail") == 0; }

template <typename Result>
Result End(const Call& C, Result Value) {
  int Saved = errno;
  Log(C, "end", static_cast<long>(Value), Saved);
  Inside = false;
  errno = Saved;
  return Value;
}

template <typename Result>
Result Failed(const Call& C) {
  errno = Config.Errno;
  return End(C, static_cast<Result>(-1));
}

// The next definition of a symbol: the C library's. The stat symbols of old
// binaries have no default version in glibc 2.33 and later.
void* Real(const char* Name) {
  void* Found = dlsym(RTLD_NEXT, Name);
  if (Found == nullptr) Found = dlvsym(RTLD_NEXT, Name, "GLIBC_2.2.5");
  if (Found == nullptr) Found = dlvsym(RTLD_NEXT, Name, "GLIBC_2.4");
  return Found;
}

// Looked up at a hook's first call and kept; a slot is a constant-initialised
// atomic, so no static guard (which a hook met again would deadlock on) runs.
template <typename Function>
Function RealOf(std::atomic<void*>& Slot, const char* Name) {
  void* Found = Slot.load(std::memory_order_acquire);
  if (Found == nullptr) {
    Found = Real(Name);
    Slot.store(Found, std::memory_order_release);
  }
  return reinterpret_cast<Function>(Found);
}

bool WithMode(int Flags) { return (Flags & O_CREAT) != 0 || (Flags & O_TMPFILE) == O_TMPFILE; }

bool TakesLock(int Cmd) { return Cmd == F_SETLK || Cmd == F_SETLKW || Cmd == F_OFD_SETLK || Cmd == F_OFD_SETLKW; }

// The call name a fcntl goes by: a lock taken (fcntl, fcntl64), a lock given
// back (fcntl-unlock), or none of them (-1: passed through, not counted).
int FcntlSymbol(int Cmd, void* Arg, bool Is64) {
  if (!TakesLock(Cmd)) return -1;
  const struct flock* Lock = static_cast<const struct flock*>(Arg);
  bool Unlock = Lock != nullptr && Lock->l_type == F_UNLCK;
  if (Is64) return Unlock ? S_fcntl64_unlock : S_fcntl64;
  return Unlock ? S_fcntl_unlock : S_fcntl;
}

}  // namespace

#define HELD_EXPORT extern "C" __attribute__((visibility("default")))

// The opens.
#define HELD_OPEN(Name)                                                            \
  HELD_EXPORT int Name(const char* Path, int Flags, ...) {                         \
    static std::atomic<void*> Slot{nullptr};                                       \
    auto Next = RealOf<int (*)(const char*, int, ...)>(Slot, #Name);               \
    mode_t Mode = 0;                                                               \
    if (WithMode(Flags)) {                                                         \
      va_list Args;                                                                \
      va_start(Args, Flags);                                                       \
      Mode = static_cast<mode_t>(va_arg(Args, int));                               \
      va_end(Args);                                                                \
    }                                                                              \
    Call C{S_##Name};                                                              \
    if (!Begin(C, AT_FDCWD, Path, 0, nullptr, -1)) return Next(Path, Flags, Mode); \
    if (Fails(C)) return Failed<int>(C);                                           \
    return End(C, Next(Path, Flags, Mode));                                        \
  }
HELD_OPEN(open)
HELD_OPEN(open64)

#define HELD_OPENAT(Name)                                                              \
  HELD_EXPORT int Name(int DirFd, const char* Path, int Flags, ...) {                  \
    static std::atomic<void*> Slot{nullptr};                                           \
    auto Next = RealOf<int (*)(int, const char*, int, ...)>(Slot, #Name);              \
    mode_t Mode = 0;                                                                   \
    if (WithMode(Flags)) {                                                             \
      va_list Args;                                                                    \
      va_start(Args, Flags);                                                           \
      Mode = static_cast<mode_t>(va_arg(Args, int));                                   \
      va_end(Args);                                                                    \
    }                                                                                  \
    Call C{S_##Name};                                                                  \
    if (!Begin(C, DirFd, Path, 0, nullptr, -1)) return Next(DirFd, Path, Flags, Mode); \
    if (Fails(C)) return Failed<int>(C);                                               \
    return End(C, Next(DirFd, Path, Flags, Mode));                                     \
  }
HELD_OPENAT(openat)
HELD_OPENAT(openat64)

#define HELD_OPEN2(Name)                                                     \
  HELD_EXPORT int Name(const char* Path, int Flags) {                        \
    static std::atomic<void*> Slot{nullptr};                                 \
    auto Next = RealOf<int (*)(const char*, int)>(Slot, #Name);              \
    Call C{S_##Name};                                                        \
    if (!Begin(C, AT_FDCWD, Path, 0, nullptr, -1)) return Next(Path, Flags); \
    if (Fails(C)) return Failed<int>(C);                                     \
    return End(C, Next(Path, Flags));                                        \
  }
HELD_OPEN2(__open_2)
HELD_OPEN2(__open64_2)

#define HELD_OPENAT2(Name)                                                       \
  HELD_EXPORT int Name(int DirFd, const char* Path, int Flags) {                 \
    static std::atomic<void*> Slot{nullptr};                                     \
    auto Next = RealOf<int (*)(int, const char*, int)>(Slot, #Name);             \
    Call C{S_##Name};                                                            \
    if (!Begin(C, DirFd, Path, 0, nullptr, -1)) return Next(DirFd, Path, Flags); \
    if (Fails(C)) return Failed<int>(C);                                         \
    return End(C, Next(DirFd, Path, Flags));                                     \
  }
HELD_OPENAT2(__openat_2)
HELD_OPENAT2(__openat64_2)

#define HELD_CREAT(Name)                                                    \
  HELD_EXPORT int Name(const char* Path, mode_t Mode) {                     \
    static std::atomic<void*> Slot{nullptr};                                \
    auto Next = RealOf<int (*)(const char*, mode_t)>(Slot, #Name);          \
    Call C{S_##Name};                                                       \
    if (!Begin(C, AT_FDCWD, Path, 0, nullptr, -1)) return Next(Path, Mode); \
    if (Fails(C)) return Failed<int>(C);                                    \
    return End(C, Next(Path, Mode));                                        \
  }
HELD_CREAT(creat)
HELD_CREAT(creat64)

// The calls on an fd: Params is the parameter list, Args the arguments.
#define HELD_FD_CALL(Result, Name, Params, Args)                        \
  HELD_EXPORT Result Name Params {                                      \
    static std::atomic<void*> Slot{nullptr};                            \
    auto Next = RealOf<Result(*) Params>(Slot, #Name);                  \
    Call C{S_##Name};                                                   \
    if (!Begin(C, AT_FDCWD, nullptr, 0, nullptr, Fd)) return Next Args; \
    if (Fails(C)) return Failed<Result>(C);                             \
    return End(C, Next Args);                                           \
  }
HELD_FD_CALL(ssize_t, read, (int Fd, void* Buffer, size_t Size), (Fd, Buffer, Size))
HELD_FD_CALL(ssize_t, pread, (int Fd, void* Buffer, size_t Size, off_t At), (Fd, Buffer, Size, At))
HELD_FD_CALL(ssize_t, pread64, (int Fd, void* Buffer, size_t Size, off64_t At), (Fd, Buffer, Size, At))
HELD_FD_CALL(ssize_t, readv, (int Fd, const struct iovec* Parts, int Count), (Fd, Parts, Count))
HELD_FD_CALL(ssize_t, write, (int Fd, const void* Buffer, size_t Size), (Fd, Buffer, Size))
HELD_FD_CALL(ssize_t, pwrite, (int Fd, const void* Buffer, size_t Size, off_t At), (Fd, Buffer, Size, At))
HELD_FD_CALL(ssize_t, pwrite64, (int Fd, const void* Buffer, size_t Size, off64_t At), (Fd, Buffer, Size, At))
HELD_FD_CALL(ssize_t, writev, (int Fd, const struct iovec* Parts, int Count), (Fd, Parts, Count))
HELD_FD_CALL(int, fsync, (int Fd), (Fd))
HELD_FD_CALL(int, fdatasync, (int Fd), (Fd))
HELD_FD_CALL(int, fstat, (int Fd, struct stat* Status), (Fd, Status))
HELD_FD_CALL(int, fstat64, (int Fd, struct stat64* Status), (Fd, Status))

// close gives the fd back also when it fails: an injected failure closes it.
HELD_EXPORT int close(int Fd) {
  static std::atomic<void*> Slot{nullptr};
  auto Next = RealOf<int (*)(int)>(Slot, "close");
  Call C{S_close};
  if (!Begin(C, AT_FDCWD, nullptr, 0, nullptr, Fd)) return Next(Fd);
  if (Fails(C)) {
    Next(Fd);
    return Failed<int>(C);
  }
  return End(C, Next(Fd));
}

// The calls on a path (relative to a directory fd where they take one).
#define HELD_PATH_CALL(Result, Name, DirFd, Path, Params, Args)   \
  HELD_EXPORT Result Name Params {                                \
    static std::atomic<void*> Slot{nullptr};                      \
    auto Next = RealOf<Result(*) Params>(Slot, #Name);            \
    Call C{S_##Name};                                             \
    if (!Begin(C, DirFd, Path, 0, nullptr, -1)) return Next Args; \
    if (Fails(C)) return Failed<Result>(C);                       \
    return End(C, Next Args);                                     \
  }
HELD_PATH_CALL(int, stat, AT_FDCWD, Path, (const char* Path, struct stat* Status), (Path, Status))
HELD_PATH_CALL(int, stat64, AT_FDCWD, Path, (const char* Path, struct stat64* Status), (Path, Status))
HELD_PATH_CALL(int, lstat, AT_FDCWD, Path, (const char* Path, struct stat* Status), (Path, Status))
HELD_PATH_CALL(int, lstat64, AT_FDCWD, Path, (const char* Path, struct stat64* Status), (Path, Status))
HELD_PATH_CALL(int, fstatat, DirFd, Path, (int DirFd, const char* Path, struct stat* Status, int Flags),
               (DirFd, Path, Status, Flags))
HELD_PATH_CALL(int, fstatat64, DirFd, Path, (int DirFd, const char* Path, struct stat64* Status, int Flags),
               (DirFd, Path, Status, Flags))
HELD_PATH_CALL(int, __xstat, AT_FDCWD, Path, (int Version, const char* Path, struct stat* Status),
               (Version, Path, Status))
HELD_PATH_CALL(int, __xstat64, AT_FDCWD, Path, (int Version, const char* Path, struct stat64* Status),
               (Version, Path, Status))
HELD_PATH_CALL(int, __lxstat, AT_FDCWD, Path, (int Version, const char* Path, struct stat* Status),
               (Version, Path, Status))
HELD_PATH_CALL(int, __lxstat64, AT_FDCWD, Path, (int Version, const char* Path, struct stat64* Status),
               (Version, Path, Status))
HELD_PATH_CALL(int, __fxstatat, DirFd, Path, (int Version, int DirFd, const char* Path, struct stat* Status, int Flags),
               (Version, DirFd, Path, Status, Flags))
HELD_PATH_CALL(int, __fxstatat64, DirFd, Path,
               (int Version, int DirFd, const char* Path, struct stat64* Status, int Flags),
               (Version, DirFd, Path, Status, Flags))
HELD_PATH_CALL(int, statx, DirFd, Path,
               (int DirFd, const char* Path, int Flags, unsigned int Mask, struct statx* Status),
               (DirFd, Path, Flags, Mask, Status))
HELD_PATH_CALL(int, access, AT_FDCWD, Path, (const char* Path, int Mode), (Path, Mode))
HELD_PATH_CALL(int, faccessat, DirFd, Path, (int DirFd, const char* Path, int Mode, int Flags),
               (DirFd, Path, Mode, Flags))
HELD_PATH_CALL(int, mkdir, AT_FDCWD, Path, (const char* Path, mode_t Mode), (Path, Mode))
HELD_PATH_CALL(int, mkdirat, DirFd, Path, (int DirFd, const char* Path, mode_t Mode), (DirFd, Path, Mode))
HELD_PATH_CALL(int, unlink, AT_FDCWD, Path, (const char* Path), (Path))
HELD_PATH_CALL(int, unlinkat, DirFd, Path, (int DirFd, const char* Path, int Flags), (DirFd, Path, Flags))
HELD_PATH_CALL(int, rmdir, AT_FDCWD, Path, (const char* Path), (Path))

#define HELD_FXSTAT(Name, StatType)                                                     \
  HELD_EXPORT int Name(int Version, int Fd, StatType* Status) {                         \
    static std::atomic<void*> Slot{nullptr};                                            \
    auto Next = RealOf<int (*)(int, int, StatType*)>(Slot, #Name);                      \
    Call C{S_##Name};                                                                   \
    if (!Begin(C, AT_FDCWD, nullptr, 0, nullptr, Fd)) return Next(Version, Fd, Status); \
    if (Fails(C)) return Failed<int>(C);                                                \
    return End(C, Next(Version, Fd, Status));                                           \
  }
HELD_FXSTAT(__fxstat, struct stat)
HELD_FXSTAT(__fxstat64, struct stat64)

// The renames: matched by either name, logged as OLD=>NEW.
HELD_EXPORT int rename(const char* From, const char* To) {
  static std::atomic<void*> Slot{nullptr};
  auto Next = RealOf<int (*)(const char*, const char*)>(Slot, "rename");
  Call C{S_rename};
  if (!Begin(C, AT_FDCWD, From, AT_FDCWD, To, -1)) return Next(From, To);
  if (Fails(C)) return Failed<int>(C);
  return End(C, Next(From, To));
}

HELD_EXPORT int renameat(int FromDir, const char* From, int ToDir, const char* To) {
  static std::atomic<void*> Slot{nullptr};
  auto Next = RealOf<int (*)(int, const char*, int, const char*)>(Slot, "renameat");
  Call C{S_renameat};
  if (!Begin(C, FromDir, From, ToDir, To, -1)) return Next(FromDir, From, ToDir, To);
  if (Fails(C)) return Failed<int>(C);
  return End(C, Next(FromDir, From, ToDir, To));
}

HELD_EXPORT int renameat2(int FromDir, const char* From, int ToDir, const char* To, unsigned int Flags) {
  static std::atomic<void*> Slot{nullptr};
  auto Next = RealOf<int (*)(int, const char*, int, const char*, unsigned int)>(Slot, "renameat2");
  Call C{S_renameat2};
  if (!Begin(C, FromDir, From, ToDir, To, -1)) return Next(FromDir, From, ToDir, To, Flags);
  if (Fails(C)) return Failed<int>(C);
  return End(C, Next(FromDir, From, ToDir, To, Flags));
}

// The locks. fcntl's third argument is passed on as the word it came in (an
// int or a pointer), as glibc's own fcntl reads it.
#define HELD_FCNTL(Name, Is64)                                                                  \
  HELD_EXPORT int Name(int Fd, int Cmd, ...) {                                                  \
    static std::atomic<void*> Slot{nullptr};                                                    \
    auto Next = RealOf<int (*)(int, int, ...)>(Slot, #Name);                                    \
    va_list Args;                                                                               \
    va_start(Args, Cmd);                                                                        \
    void* Arg = va_arg(Args, void*);                                                            \
    va_end(Args);                                                                               \
    Call C{FcntlSymbol(Cmd, Arg, Is64)};                                                        \
    if (C.Which < 0 || !Begin(C, AT_FDCWD, nullptr, 0, nullptr, Fd)) return Next(Fd, Cmd, Arg); \
    if (Fails(C)) return Failed<int>(C);                                                        \
    return End(C, Next(Fd, Cmd, Arg));                                                          \
  }
HELD_FCNTL(fcntl, false)
HELD_FCNTL(fcntl64, true)

HELD_EXPORT int flock(int Fd, int Operation) {
  static std::atomic<void*> Slot{nullptr};
  auto Next = RealOf<int (*)(int, int)>(Slot, "flock");
  Call C{(Operation & LOCK_UN) != 0 ? S_flock_unlock : S_flock};
  if (!Begin(C, AT_FDCWD, nullptr, 0, nullptr, Fd)) return Next(Fd, Operation);
  if (Fails(C)) return Failed<int>(C);
  return End(C, Next(Fd, Operation));
}
