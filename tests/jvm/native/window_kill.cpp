// Another X client that takes a window away by its title while its X server
// runs on: "destroy" destroys the window (XDestroyWindow), "kill" closes the
// connection of the client that made it (XKillClient, as xkill -id or xdotool
// windowkill do), "close" asks its client to close it (WM_DELETE_WINDOW, as a
// window manager does for the close button of its frame). The window tests take
// the host's window away, or close it, with it.
//
//   window_kill destroy|kill|close TITLE      (on $DISPLAY)
//
// Prints the window's id. Exit status: 0 done, 1 no such window or no display,
// 2 no libX11.
//
// libX11 is looked up at run time, as the host's library does, so that the
// build needs no X headers.
#include <dlfcn.h>

#include <cstdio>
#include <cstring>

#include "x_window_search.h"

namespace {

using Window = unsigned long;
using OpenDisplay = void* (*)(const char*);
using CloseDisplay = int (*)(void*);
using DefaultRootWindow = Window (*)(void*);
using QueryTree = int (*)(void*, Window, Window*, Window*, Window**, unsigned int*);
using FetchName = int (*)(void*, Window, char**);
using Free = int (*)(void*);
using KillClient = int (*)(void*, Window);
using DestroyWindow = int (*)(void*, Window);
using Sync = int (*)(void*, int);
using InternAtom = unsigned long (*)(void*, const char*, int);
using SendEvent = int (*)(void*, Window, int, long, void*);

// Xlib's XClientMessageEvent, padded to the size of its XEvent (24 longs).
union ClientMessage {
  struct {
    int Type;
    unsigned long Serial;
    int SendEvent;
    void* Display;
    Window Target;
    unsigned long MessageType;
    int Format;
    long Data[5];
  } Message;
  long Pad[24];
};

// X's ClientMessage event type.
constexpr int CLIENT_MESSAGE = 33;

struct X11 {
  OpenDisplay Open;
  CloseDisplay Close;
  DefaultRootWindow Root;
  QueryTree Tree;
  FetchName Name;
  Free Release;
  KillClient Kill;
  DestroyWindow Destroy;
  Sync SyncAll;
  InternAtom Atom;
  SendEvent Send;
};

template <typename Function>
bool Bind(void* Library, const char* Name, Function& Target) {
  Target = reinterpret_cast<Function>(dlsym(Library, Name));
  return Target != nullptr;
}

}  // namespace

int main(int Argc, char** Argv) {
  if (Argc != 3 || (std::strcmp(Argv[1], "kill") != 0 && std::strcmp(Argv[1], "destroy") != 0
                    && std::strcmp(Argv[1], "close") != 0)) {
    std::fprintf(stderr, "usage: window_kill kill|destroy|close TITLE\n");
    return 1;
  }
  const bool KillIt = std::strcmp(Argv[1], "kill") == 0;
  const bool CloseIt = std::strcmp(Argv[1], "close") == 0;
  void* Library = dlopen("libX11.so.6", RTLD_NOW | RTLD_LOCAL);
  X11 X{};
  if (Library == nullptr || !Bind(Library, "XOpenDisplay", X.Open) || !Bind(Library, "XCloseDisplay", X.Close)
      || !Bind(Library, "XDefaultRootWindow", X.Root) || !Bind(Library, "XQueryTree", X.Tree)
      || !Bind(Library, "XFetchName", X.Name) || !Bind(Library, "XFree", X.Release)
      || !Bind(Library, "XKillClient", X.Kill) || !Bind(Library, "XDestroyWindow", X.Destroy)
      || !Bind(Library, "XSync", X.SyncAll) || !Bind(Library, "XInternAtom", X.Atom)
      || !Bind(Library, "XSendEvent", X.Send)) {
    std::fprintf(stderr, "window_kill: no libX11.so.6\n");
    return 2;
  }
  void* Display = X.Open(nullptr);
  if (Display == nullptr) {
    std::fprintf(stderr, "window_kill: no display\n");
    return 1;
  }
  const Window Target = FindNamed(X, Display, X.Root(Display), Argv[2]);
  if (Target == 0) {
    std::fprintf(stderr, "window_kill: no window named %s\n", Argv[2]);
    X.Close(Display);
    return 1;
  }
  if (CloseIt) {
    ClientMessage Close{};
    Close.Message.Type = CLIENT_MESSAGE;
    Close.Message.Target = Target;
    Close.Message.MessageType = X.Atom(Display, "WM_PROTOCOLS", 0);
    Close.Message.Format = 32;
    Close.Message.Data[0] = static_cast<long>(X.Atom(Display, "WM_DELETE_WINDOW", 0));
    X.Send(Display, Target, 0, 0, &Close);
  } else if (KillIt) {
    X.Kill(Display, Target);
  } else {
    X.Destroy(Display, Target);
  }
  X.SyncAll(Display, 0);
  std::printf("0x%lx\n", Target);
  X.Close(Display);
  return 0;
}
