// Threads refused as the system refuses them under a process limit, preloaded
// into a host (LD_PRELOAD): while the file REFUSED_THREADS names is there, a
// new thread that a thread named REFUSED_BY (default "java": the host's main
// thread, which starts the console and the window) asks for fails with EAGAIN,
// as pthread_create fails under ulimit -u. Other threads (the JVM's own, the
// host's stop) start as they do: a test refuses the threads of one moment of
// the start, and no other.
#include <dlfcn.h>
#include <fcntl.h>
#include <pthread.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace {

using Create = int (*)(pthread_t*, const pthread_attr_t*, void* (*)(void*), void*);

bool Refused() {
  const char* File = std::getenv("REFUSED_THREADS");
  if (File == nullptr || *File == '\0' || syscall(SYS_faccessat, AT_FDCWD, File, F_OK) != 0) return false;
  const char* By = std::getenv("REFUSED_BY");
  char Name[16] = {};
  prctl(PR_GET_NAME, Name, 0, 0, 0);
  return std::strcmp(Name, By != nullptr && *By != '\0' ? By : "java") == 0;
}

}  // namespace

extern "C" __attribute__((visibility("default"))) int pthread_create(pthread_t* Thread,
                                                                  const pthread_attr_t* Attributes,
                                                                  void* (*Start)(void*), void* Argument) {
  static Create Real = reinterpret_cast<Create>(dlsym(RTLD_NEXT, "pthread_create"));
  if (Refused()) return EAGAIN;
  return Real(Thread, Attributes, Start, Argument);
}
