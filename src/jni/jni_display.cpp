// The window's display connection. Xlib ends the process when its connection
// to the X server breaks (the server ended, an SSH forwarding or VNC session
// dropped): its I/O error handler returns and it calls exit(), which runs none
// of the host's stop, so what changed since the last save is lost. Here the
// handler tells a waiting host thread instead and never returns; the host
// saves, says why it ends, and halts.
//
// libX11 is AWT's: looked up at run time among the loaded libraries, so this
// library neither needs X at build time nor fails to load without it.
#include <dlfcn.h>
#include <errno.h>
#include <jni.h>
#include <semaphore.h>
#include <unistd.h>

namespace {

using IoErrorHandler = int (*)(void* Display);
using SetIoErrorHandler = IoErrorHandler (*)(IoErrorHandler);

sem_t Lost;
bool Watching = false;

// Runs on the thread whose X call found the connection broken (AWT's toolkit
// thread or the event thread), which holds AWT's lock: no JNI here (the thread
// may be inside a critical array region), only the hand-over, and the thread
// stays here until the host halts, as Xlib would exit once this returns.
int OnIoError(void*) {
  sem_post(&Lost);
  for (;;) pause();
}

}  // namespace

extern "C" {

// Installs the handler on the loaded libX11; false when this process has none.
// Called once AWT opened its display, as AWT sets a handler of its own then.
JNIEXPORT jboolean JNICALL Java_de_zorvo_zorvovm_DisplayLoss_nativeWatch(JNIEnv*, jclass) {
  if (Watching) return JNI_TRUE;
  void* X11 = dlopen("libX11.so.6", RTLD_LAZY | RTLD_NOLOAD);
  if (X11 == nullptr) return JNI_FALSE;
  auto Set = reinterpret_cast<SetIoErrorHandler>(dlsym(X11, "XSetIOErrorHandler"));
  // AWT keeps the library loaded: only the reference taken here is given back.
  dlclose(X11);
  if (Set == nullptr || sem_init(&Lost, 0, 0) != 0) return JNI_FALSE;
  Watching = true;
  Set(OnIoError);
  return JNI_TRUE;
}

// Waits until the display's connection broke (after nativeWatch returned true).
JNIEXPORT void JNICALL Java_de_zorvo_zorvovm_DisplayLoss_nativeAwaitLoss(JNIEnv*, jclass) {
  while (sem_wait(&Lost) != 0 && errno == EINTR) {
  }
}

}  // extern "C"
