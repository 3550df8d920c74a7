// The window's display connection. Xlib ends the process when its connection
// to the X server breaks (the server ended, an SSH forwarding or VNC session
// dropped): its I/O error handler returns and it calls exit(), which runs none
// of the host's stop, so what changed since the last save is lost.
//
// Here the handler tells a waiting host thread instead and never returns;
// the host saves, says why it ends, and halts. It must be set before AWT's
// display makes its first request, and stay ours (AWT sets its own, which
// returns, right after it connects): so when a window is asked for, before
// AWT loads, this library sets it on libX11 and joins the process's global
// symbol scope ahead of libX11, and AWT's XSetIOErrorHandler comes here.
// Where that cannot be (AWT loaded already), it is set once AWT opened its
// display.
//
// The thread that found the break stays in the handler holding AWT's lock,
// so the other AWT threads wait for that lock instead of using a display
// that answers no more (the toolkit reads what its calls return: a display's
// exit handler of libX11 1.7 that returned, and with it the failed call,
// crashed it). Should that thread hold a JNI critical array (the XRender
// fills), no collection runs until the halt: the stop's allocations grow the
// heap instead, which starts far below its limit.
//
// libX11 is looked up at run time, so this library neither needs X at build
// time nor fails to load without it.
#include <dlfcn.h>
#include <errno.h>
#include <jni.h>
#include <semaphore.h>
#include <unistd.h>

#include <atomic>

namespace {

using IoErrorHandler = int (*)(void* Display);
using SetIoErrorHandler = IoErrorHandler (*)(IoErrorHandler);

// The handler AWT set, given back when it sets another.
std::atomic<IoErrorHandler> Theirs{nullptr};
std::atomic<bool> AwtCameHere{false};

sem_t Lost;
bool SemaphoreReady = false;
bool Watching = false;
std::atomic<bool> Broken{false};

// Runs on the thread whose X call found the connection broken (AWT's toolkit
// thread, the event thread, the one that opens the display), inside AWT's
// lock and maybe a JNI critical array region: no JNI here, only the hand-over,
// and the thread stays here until the host halts, as Xlib would exit once
// this returns.
int OnIoError(void*) {
  if (!Broken.exchange(true)) sem_post(&Lost);
  for (;;) pause();
}

bool InitSemaphore() {
  if (!SemaphoreReady && sem_init(&Lost, 0, 0) == 0) SemaphoreReady = true;
  return SemaphoreReady;
}

}  // namespace

extern "C" {

// AWT's XSetIOErrorHandler, once this library is global: ours stays set.
__attribute__((visibility("default"))) IoErrorHandler XSetIOErrorHandler(IoErrorHandler Handler) {
  AwtCameHere.store(true);
  return Theirs.exchange(Handler);
}

// When a window is asked for, before AWT loads: sets the handler, to stay
// from the display's first request on. False where that cannot be.
JNIEXPORT jboolean JNICALL Java_de_zorvo_zorvovm_DisplayLoss_nativePrepare(JNIEnv*, jclass) {
  if (Watching) return JNI_TRUE;
  // AWT bound its calls to libX11 when it loaded.
  if (void* Awt = dlopen("libawt_xawt.so", RTLD_LAZY | RTLD_NOLOAD)) {
    dlclose(Awt);
    return JNI_FALSE;
  }
  // Local: libX11 joins the global scope with AWT, after this library. The
  // handles stay open: both serve AWT from now on.
  void* X11 = dlopen("libX11.so.6", RTLD_NOW | RTLD_LOCAL);
  if (X11 == nullptr) return JNI_FALSE;
  auto Set = reinterpret_cast<SetIoErrorHandler>(dlsym(X11, "XSetIOErrorHandler"));
  Dl_info Self;
  if (Set == nullptr || dladdr(reinterpret_cast<void*>(&OnIoError), &Self) == 0 || Self.dli_fname == nullptr
      || !InitSemaphore()) {
    dlclose(X11);
    return JNI_FALSE;
  }
  Set(OnIoError);
  Watching = true;
  return dlopen(Self.dli_fname, RTLD_NOW | RTLD_NOLOAD | RTLD_GLOBAL) != nullptr ? JNI_TRUE : JNI_FALSE;
}

// Once the window is up: true when a broken connection is watched. Where AWT
// set its handler on libX11 itself (nativePrepare did not run or could not
// come first), sets ours there again.
JNIEXPORT jboolean JNICALL Java_de_zorvo_zorvovm_DisplayLoss_nativeWatch(JNIEnv*, jclass) {
  if (Watching && AwtCameHere.load()) return JNI_TRUE;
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
