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
// The window can also go while its display runs on: another X client
// destroys it (XDestroyWindow). AWT takes no notice of its frame's end, and the
// host would run on with no window and no word; so a connection of this
// library's own watches the window (the frame's drawable, by JAWT) for its
// DestroyNotify, on a thread the JVM does not know: AWT's X error handler
// passes over the errors of a thread without a JNIEnv, such as a window that
// went before the watch began.
//
// libX11 (and libjawt, which the host loads) are looked up at run time, so
// this library neither needs X at build time nor fails to load without it.
#include <dlfcn.h>
#include <errno.h>
#include <jawt.h>
#include <jni.h>
#include <pthread.h>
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

// The window's watch: what it calls of libX11, and the window's end.
using XWindow = unsigned long;
using OpenDisplayFunction = void* (*)(const char*);
using DisplayStringFunction = char* (*)(void*);
using SelectInputFunction = int (*)(void*, XWindow, long);
using SyncFunction = int (*)(void*, int);
using QueryTreeFunction = int (*)(void*, XWindow, XWindow*, XWindow*, XWindow**, unsigned int*);
using FreeFunction = int (*)(void*);
using NextEventFunction = int (*)(void*, void*);
using GetAwtFunction = jboolean(JNICALL*)(JNIEnv*, JAWT*);

constexpr long STRUCTURE_NOTIFY_MASK = 1L << 17;
constexpr int DESTROY_NOTIFY = 17;
// The head of JAWT's X11 drawing surface information (jawt_md.h, which needs X's headers).
struct X11SurfaceHead {
  XWindow Drawable;
  void* Display;
};

sem_t Gone;
bool WindowWatched = false;
std::atomic<bool> WindowGone{false};

// What the watch's thread is handed: set once, before it starts.
struct WindowWatch {
  SelectInputFunction SelectInput;
  SyncFunction Sync;
  QueryTreeFunction QueryTree;
  FreeFunction Free;
  NextEventFunction NextEvent;
  void* Own;
  XWindow Window;
} Watch;

void SayGone() {
  if (!WindowGone.exchange(true)) sem_post(&Gone);
}

// On the watch's own thread and connection: until the window is destroyed
// (also when it went before the watch began: its tree cannot be asked for).
// A broken connection ends in OnIoError, as AWT's does.
void* WatchWindow(void*) {
  const WindowWatch& X = Watch;
  void* Own = X.Own;
  const XWindow Window = X.Window;
  X.SelectInput(Own, Window, STRUCTURE_NOTIFY_MASK);
  X.Sync(Own, 0);
  XWindow Root = 0;
  XWindow Parent = 0;
  XWindow* Children = nullptr;
  unsigned int Count = 0;
  if (X.QueryTree(Own, Window, &Root, &Parent, &Children, &Count) == 0) {
    SayGone();
    return nullptr;
  }
  if (Children != nullptr) X.Free(Children);
  // An XEvent is a union of 24 longs; its first member is the type.
  long Event[24] = {};
  for (;;) {
    X.NextEvent(Own, Event);
    int Type = 0;
    __builtin_memcpy(&Type, Event, sizeof Type);
    if (Type == DESTROY_NOTIFY) {
      // An X server that ends destroys its clients' windows before it closes their
      // connections: a round trip tells that from a window taken away (an ending
      // server answers no more, and OnIoError tells the display's loss).
      X.Sync(Own, 0);
      SayGone();
      return nullptr;
    }
  }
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

// Once the window is up and its display watched: watches the frame's window
// for another X client destroying it. False where it cannot (no libjawt
// loaded, no surface, no connection of its own).
JNIEXPORT jboolean JNICALL Java_de_zorvo_zorvovm_DisplayLoss_nativeWatchWindow(JNIEnv* Env, jclass, jobject Frame) {
  if (!Watching || WindowWatched || Frame == nullptr) return JNI_FALSE;
  void* X11 = dlopen("libX11.so.6", RTLD_LAZY | RTLD_NOLOAD);
  void* Jawt = dlopen("libjawt.so", RTLD_LAZY | RTLD_NOLOAD);
  WindowWatch& X = Watch;
  OpenDisplayFunction Open = nullptr;
  DisplayStringFunction Name = nullptr;
  GetAwtFunction GetAwt = nullptr;
  if (X11 != nullptr && Jawt != nullptr) {
    Open = reinterpret_cast<OpenDisplayFunction>(dlsym(X11, "XOpenDisplay"));
    Name = reinterpret_cast<DisplayStringFunction>(dlsym(X11, "XDisplayString"));
    X.SelectInput = reinterpret_cast<SelectInputFunction>(dlsym(X11, "XSelectInput"));
    X.Sync = reinterpret_cast<SyncFunction>(dlsym(X11, "XSync"));
    X.QueryTree = reinterpret_cast<QueryTreeFunction>(dlsym(X11, "XQueryTree"));
    X.Free = reinterpret_cast<FreeFunction>(dlsym(X11, "XFree"));
    X.NextEvent = reinterpret_cast<NextEventFunction>(dlsym(X11, "XNextEvent"));
    GetAwt = reinterpret_cast<GetAwtFunction>(dlsym(Jawt, "JAWT_GetAWT"));
  }
  // The process keeps both loaded (AWT and the host): only the references taken here go back.
  if (Jawt != nullptr) dlclose(Jawt);
  if (X11 != nullptr) dlclose(X11);
  if (Open == nullptr || Name == nullptr || X.SelectInput == nullptr || X.Sync == nullptr
      || X.QueryTree == nullptr || X.Free == nullptr || X.NextEvent == nullptr || GetAwt == nullptr
      || sem_init(&Gone, 0, 0) != 0) {
    return JNI_FALSE;
  }
  JAWT Awt{};
  Awt.version = JAWT_VERSION_1_4;
  if (GetAwt(Env, &Awt) == JNI_FALSE) return JNI_FALSE;
  JAWT_DrawingSurface* Surface = Awt.GetDrawingSurface(Env, Frame);
  if (Surface == nullptr) return JNI_FALSE;
  XWindow Window = 0;
  char Display[256] = {};
  if ((Surface->Lock(Surface) & JAWT_LOCK_ERROR) == 0) {
    if (JAWT_DrawingSurfaceInfo* Info = Surface->GetDrawingSurfaceInfo(Surface)) {
      const auto* Head = static_cast<const X11SurfaceHead*>(Info->platformInfo);
      if (Head != nullptr && Head->Display != nullptr) {
        Window = Head->Drawable;
        const char* Given = Name(Head->Display);
        for (size_t I = 0; Given != nullptr && Given[I] != 0 && I + 1 < sizeof Display; ++I) Display[I] = Given[I];
      }
      Surface->FreeDrawingSurfaceInfo(Info);
    }
    Surface->Unlock(Surface);
  }
  Awt.FreeDrawingSurface(Surface);
  if (Window == 0) return JNI_FALSE;
  X.Own = Open(Display);
  if (X.Own == nullptr) return JNI_FALSE;
  X.Window = Window;
  pthread_t Thread;
  if (pthread_create(&Thread, nullptr, WatchWindow, nullptr) != 0) return JNI_FALSE;
  pthread_detach(Thread);
  WindowWatched = true;
  return JNI_TRUE;
}

// Waits until the window was destroyed (after nativeWatchWindow returned
// true).
JNIEXPORT void JNICALL Java_de_zorvo_zorvovm_DisplayLoss_nativeAwaitGone(JNIEnv*, jclass) {
  while (sem_wait(&Gone) != 0 && errno == EINTR) {
  }
}

// Waits until the display's connection broke (after nativePrepare or
// nativeWatch returned true).
JNIEXPORT void JNICALL Java_de_zorvo_zorvovm_DisplayLoss_nativeAwaitLoss(JNIEnv*, jclass) {
  while (sem_wait(&Lost) != 0 && errno == EINTR) {
  }
}

}  // extern "C"
