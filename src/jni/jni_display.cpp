// The window's display connection. Xlib ends the process when its connection
// to the X server breaks (the server ended, an SSH forwarding or VNC session
// dropped): its I/O error handler returns and it calls exit(), which runs none
// of the host's stop, so what changed since the last save is lost.
//
// Here the handler tells a waiting host thread instead, and the host saves,
// says why it ends, and halts. It must be set before AWT's display makes its
// first request, and stay ours (AWT's returns and prints a line of its own):
// so when a window is asked for, before AWT loads, this library joins the
// process's global symbol scope ahead of libX11, and AWT's calls of
// XOpenDisplay and XSetIOErrorHandler come here.
//
// Once the window is up, the thread that found the break leaves: libX11 1.7
// and later take a display's exit handler, and when that returns, the Xlib
// call returns with an error and every later call on the display returns at
// once. The thread then leaves AWT's lock and any JNI critical array it holds
// (the XRender fills hold one), which would keep a collection, and so the
// stop, from running. While the window opens the handler never returns (as
// where the exit handler cannot be set: an older libX11, AWT loaded already):
// the toolkit's start reads what its calls return, and a failed call's
// nothing would crash it; the host's stop runs without the thread that opens
// the window.
//
// libX11 is looked up at run time, so this library neither needs X at build
// time nor fails to load without it.
#include <dlfcn.h>
#include <errno.h>
#include <fcntl.h>
#include <jni.h>
#include <semaphore.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <atomic>

namespace {

using IoErrorHandler = int (*)(void* Display);
using IoErrorExitHandler = void (*)(void* Display, void* Data);
using SetIoErrorHandler = IoErrorHandler (*)(IoErrorHandler);
using SetIoErrorExitHandler = void (*)(void* Display, IoErrorExitHandler, void* Data);
using OpenDisplay = void* (*)(const char* Name);
using ConnectionNumber = int (*)(void* Display);

// libX11's own functions; set before this library joins the global scope.
OpenDisplay RealOpen = nullptr;
ConnectionNumber RealConnection = nullptr;
SetIoErrorHandler RealSetHandler = nullptr;
SetIoErrorExitHandler RealSetExit = nullptr;

// The displays opened here, whose breaks return (AWT opens one).
constexpr int DisplayLimit = 4;
std::atomic<void*> Returning[DisplayLimit];
// The handler AWT set, given back when it sets another.
std::atomic<IoErrorHandler> Theirs{nullptr};

sem_t Lost;
bool SemaphoreReady = false;
bool Watching = false;
std::atomic<bool> Broken{false};
// The window is up: a break on a display opened here returns.
std::atomic<bool> WindowUp{false};

bool Returns(void* Display) {
  for (auto& Slot : Returning) {
    if (Slot.load() == Display) return true;
  }
  return false;
}

// AWT's toolkit thread waits until the connection's descriptor reads ready,
// which a broken one always does: it would spin, taking AWT's lock again and
// again before the threads that wait for it. A descriptor that never reads
// ready takes the number; Xlib makes no more use of it.
void Quieten(void* Display) {
  int Connection = RealConnection(Display);
  int Never = eventfd(0, EFD_CLOEXEC);
  if (Never < 0) return;
  if (Connection >= 0) dup3(Never, Connection, O_CLOEXEC);
  close(Never);
}

// Runs on the thread whose X call found the connection broken (AWT's toolkit
// thread, the event thread, the one that opens the display), maybe inside
// AWT's lock and a JNI critical array region: no JNI here, only the hand-over.
int OnIoError(void* Display) {
  bool Leaves = WindowUp.load() && Returns(Display);
  if (!Broken.exchange(true)) sem_post(&Lost);
  if (!Leaves) {
    for (;;) pause();
  }
  Quieten(Display);
  return 0;
}

// Returning lets the failing Xlib call return.
void OnIoErrorExit(void*, void*) {}

bool InitSemaphore() {
  if (!SemaphoreReady && sem_init(&Lost, 0, 0) == 0) SemaphoreReady = true;
  return SemaphoreReady;
}

}  // namespace

extern "C" {

// AWT's XOpenDisplay, once this library is global: the exit handler is set
// before the display is AWT's.
__attribute__((visibility("default"))) void* XOpenDisplay(const char* Name) {
  OpenDisplay Open = RealOpen != nullptr ? RealOpen : reinterpret_cast<OpenDisplay>(dlsym(RTLD_NEXT, "XOpenDisplay"));
  if (Open == nullptr) return nullptr;
  void* Display = Open(Name);
  if (Display != nullptr && RealSetExit != nullptr) {
    for (auto& Slot : Returning) {
      void* Free = nullptr;
      if (Slot.compare_exchange_strong(Free, Display)) {
        RealSetExit(Display, OnIoErrorExit, nullptr);
        break;
      }
    }
  }
  return Display;
}

// AWT's XSetIOErrorHandler, once this library is global: ours stays set.
__attribute__((visibility("default"))) IoErrorHandler XSetIOErrorHandler(IoErrorHandler Handler) {
  return Theirs.exchange(Handler);
}

// When a window is asked for, before AWT loads: sets the handlers from the
// display's first request on. False where that cannot be (DisplayLoss.watch
// sets the handler later).
JNIEXPORT jboolean JNICALL Java_de_zorvo_zorvovm_DisplayLoss_nativePrepare(JNIEnv*, jclass) {
  if (Watching) return JNI_TRUE;
  // AWT bound its calls to libX11 when it loaded.
  if (void* Awt = dlopen("libawt_xawt.so", RTLD_LAZY | RTLD_NOLOAD)) {
    dlclose(Awt);
    return JNI_FALSE;
  }
  // Local: libX11 joins the global scope with AWT, after this library.
  void* X11 = dlopen("libX11.so.6", RTLD_NOW | RTLD_LOCAL);
  if (X11 == nullptr) return JNI_FALSE;
  RealOpen = reinterpret_cast<OpenDisplay>(dlsym(X11, "XOpenDisplay"));
  RealSetHandler = reinterpret_cast<SetIoErrorHandler>(dlsym(X11, "XSetIOErrorHandler"));
  RealSetExit = reinterpret_cast<SetIoErrorExitHandler>(dlsym(X11, "XSetIOErrorExitHandler"));
  RealConnection = reinterpret_cast<ConnectionNumber>(dlsym(X11, "XConnectionNumber"));
  Dl_info Self;
  if (RealOpen == nullptr || RealSetHandler == nullptr || RealSetExit == nullptr || RealConnection == nullptr
      || dladdr(reinterpret_cast<void*>(&OnIoError), &Self) == 0 || Self.dli_fname == nullptr
      || !InitSemaphore()) {
    RealOpen = nullptr;
    RealSetExit = nullptr;
    dlclose(X11);
    return JNI_FALSE;
  }
  RealSetHandler(OnIoError);
  // Both handles stay open: this library and libX11 serve AWT from now on.
  if (dlopen(Self.dli_fname, RTLD_NOW | RTLD_NOLOAD | RTLD_GLOBAL) == nullptr) {
    RealSetExit = nullptr;
    return JNI_FALSE;
  }
  Watching = true;
  return JNI_TRUE;
}

// Once the window is up: true when a broken connection is watched; from now
// on a break returns. Where nativePrepare could not reach AWT's display, sets
// the handler on the loaded libX11 now (AWT has set its own by then); it never
// returns.
JNIEXPORT jboolean JNICALL Java_de_zorvo_zorvovm_DisplayLoss_nativeWatch(JNIEnv*, jclass) {
  if (Watching && Returning[0].load() != nullptr) {
    WindowUp.store(true);
    return JNI_TRUE;
  }
  void* X11 = dlopen("libX11.so.6", RTLD_LAZY | RTLD_NOLOAD);
  if (X11 == nullptr) return JNI_FALSE;
  auto Set = reinterpret_cast<SetIoErrorHandler>(dlsym(X11, "XSetIOErrorHandler"));
  // AWT keeps the library loaded: only the reference taken here is given back.
  dlclose(X11);
  if (Set == nullptr || !InitSemaphore()) return JNI_FALSE;
  Watching = true;
  Set(OnIoError);
  return JNI_TRUE;
}

// Whether a display's connection broke.
JNIEXPORT jboolean JNICALL Java_de_zorvo_zorvovm_DisplayLoss_nativeBroken(JNIEnv*, jclass) {
  return Broken.load() ? JNI_TRUE : JNI_FALSE;
}

// Waits until the display's connection broke (after nativePrepare or
// nativeWatch returned true).
JNIEXPORT void JNICALL Java_de_zorvo_zorvovm_DisplayLoss_nativeAwaitLoss(JNIEnv*, jclass) {
  while (sem_wait(&Lost) != 0 && errno == EINTR) {
  }
}

}  // extern "C"
