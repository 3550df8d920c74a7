// A person at the keyboard and mouse of an X display, through the XTEST extension (as xdotool
// does): each step is sent in order, and the server has taken them all when it ends. As a
// person's keys never come in the same millisecond, each step ends once the server's clock has
// passed the time of its events: a key that moves the focus in a program (Tab, or Enter in a
// field) and the next key of the same millisecond would both go where the focus was. The window's
// tests play the host's window with it.
//
//   window_keys STEP...      (on $DISPLAY)
//     click X Y      move the pointer to X Y of the screen and click the first button there
//     key NAME       press and release a key by its keysym name (Up, Tab, Return, Escape);
//                    ctrl+NAME holds the control key meanwhile
//     type TEXT      the keys of TEXT's digits, lower-case letters and "."
//     manager        wait until a window manager runs on the display (it names its window on the
//                    root window: _NET_SUPPORTING_WM_CHECK)
//     size W H       ask for the top-level window named "Controller" to be W x H pixels, as a
//                    program asks it (the window manager holds it to the window's least size)
//
// Exit status: 0 done, 1 a wrong step or no display, 2 no libX11 or libXtst.
//
// libX11 and libXtst are looked up at run time, as the host's library does, so that the build
// needs no X headers.
#include <dlfcn.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "x_window_search.h"

namespace {

using OpenDisplay = void* (*)(const char*);
using CloseDisplay = int (*)(void*);
using Sync = int (*)(void*, int);
using StringToKeysym = unsigned long (*)(const char*);
using KeysymToKeycode = unsigned char (*)(void*, unsigned long);
using FakeKey = int (*)(void*, unsigned int, int, unsigned long);
using FakeButton = int (*)(void*, unsigned int, int, unsigned long);
using FakeMotion = int (*)(void*, int, int, int, unsigned long);
using Window = unsigned long;
using DefaultRootWindow = Window (*)(void*);
using SelectInput = int (*)(void*, Window, long);
using InternAtom = unsigned long (*)(void*, const char*, int);
using ChangeProperty = int (*)(void*, Window, unsigned long, unsigned long, int, int, const unsigned char*, int);
using WindowEvent = int (*)(void*, Window, long, void*);
using QueryTree = int (*)(void*, Window, Window*, Window*, Window**, unsigned int*);
using FetchName = int (*)(void*, Window, char**);
using ResizeWindow = int (*)(void*, Window, unsigned int, unsigned int);
using Free = int (*)(void*);
using ErrorHandler = int (*)(void*, void*);
using SetErrorHandler = ErrorHandler (*)(ErrorHandler);
using GetProperty = int (*)(void*, Window, unsigned long, long, long, int, unsigned long, unsigned long*, int*,
                            unsigned long*, unsigned long*, unsigned char**);

// Xlib's XPropertyEvent, within the XEvent union of 24 longs.
struct PropertyEvent {
  int Type;
  unsigned long Serial;
  int SendEvent;
  void* Display;
  Window Where;
  unsigned long Atom;
  unsigned long Time;
  int State;
};
union Event {
  PropertyEvent Property;
  long Pad[24];
};
constexpr long PropertyChangeMask = 1L << 22;
constexpr int PropModeReplace = 0;
constexpr unsigned long XA_INTEGER = 19;

struct X11 {
  OpenDisplay Open;
  CloseDisplay Close;
  Sync SyncAll;
  StringToKeysym Keysym;
  KeysymToKeycode Keycode;
  FakeKey Key;
  FakeButton Button;
  FakeMotion Motion;
  DefaultRootWindow Root;
  SelectInput Select;
  InternAtom Intern;
  ChangeProperty Change;
  WindowEvent Next;
  QueryTree Tree;
  FetchName Name;
  ResizeWindow Resize;
  Free Release;
  GetProperty Property;
  SetErrorHandler OnError;
};

// A window that went while the tree was walked (a tooltip's, the window manager's) is passed over,
// not the end of this program (Xlib's own handler ends it).
int PassOver(void*, void*) { return 0; }

// The server's time now, in milliseconds: the time of a property change on the root window.
unsigned long ServerTime(const X11& X, void* Display, unsigned long Atom) {
  const Window Root = X.Root(Display);
  const unsigned char Byte = 0;
  X.Change(Display, Root, Atom, XA_INTEGER, 8, PropModeReplace, &Byte, 1);
  Event Got{};
  do {
    X.Next(Display, Root, PropertyChangeMask, &Got);
  } while (Got.Property.Atom != Atom);
  return Got.Property.Time;
}

// Whether the window holds the property.
bool Holds(const X11& X, void* Display, Window Where, unsigned long Atom) {
  unsigned long Type = 0;
  int Format = 0;
  unsigned long Items = 0;
  unsigned long After = 0;
  unsigned char* Value = nullptr;
  if (X.Property(Display, Where, Atom, 0, 1, 0, 0, &Type, &Format, &Items, &After, &Value) != 0) return false;
  if (Value != nullptr) X.Release(Value);
  return Type != 0;
}

template <typename Function>
bool Bind(void* Library, const char* Name, Function& Target) {
  Target = reinterpret_cast<Function>(dlsym(Library, Name));
  return Target != nullptr;
}

// Presses and releases the key of the keysym name (with the control key held for "ctrl+").
bool Tap(const X11& X, void* Display, std::string Name) {
  unsigned char Control = 0;
  if (Name.rfind("ctrl+", 0) == 0) {
    Name = Name.substr(5);
    Control = X.Keycode(Display, X.Keysym("Control_L"));
  }
  const unsigned long Symbol = X.Keysym(Name.c_str());
  const unsigned char Code = Symbol != 0 ? X.Keycode(Display, Symbol) : 0;
  if (Code == 0) {
    std::fprintf(stderr, "window_keys: no key named %s\n", Name.c_str());
    return false;
  }
  if (Control != 0) X.Key(Display, Control, 1, 0);
  X.Key(Display, Code, 1, 0);
  X.Key(Display, Code, 0, 0);
  if (Control != 0) X.Key(Display, Control, 0, 0);
  return true;
}

}  // namespace

int main(int Argc, char** Argv) {
  void* Xlib = dlopen("libX11.so.6", RTLD_NOW | RTLD_LOCAL);
  void* Xtst = dlopen("libXtst.so.6", RTLD_NOW | RTLD_LOCAL);
  X11 X{};
  if (Xlib == nullptr || Xtst == nullptr || !Bind(Xlib, "XOpenDisplay", X.Open)
      || !Bind(Xlib, "XCloseDisplay", X.Close) || !Bind(Xlib, "XSync", X.SyncAll)
      || !Bind(Xlib, "XStringToKeysym", X.Keysym) || !Bind(Xlib, "XKeysymToKeycode", X.Keycode)
      || !Bind(Xtst, "XTestFakeKeyEvent", X.Key) || !Bind(Xtst, "XTestFakeButtonEvent", X.Button)
      || !Bind(Xtst, "XTestFakeMotionEvent", X.Motion) || !Bind(Xlib, "XDefaultRootWindow", X.Root)
      || !Bind(Xlib, "XSelectInput", X.Select) || !Bind(Xlib, "XInternAtom", X.Intern)
      || !Bind(Xlib, "XChangeProperty", X.Change) || !Bind(Xlib, "XWindowEvent", X.Next)
      || !Bind(Xlib, "XQueryTree", X.Tree) || !Bind(Xlib, "XFetchName", X.Name)
      || !Bind(Xlib, "XResizeWindow", X.Resize) || !Bind(Xlib, "XFree", X.Release)
      || !Bind(Xlib, "XGetWindowProperty", X.Property) || !Bind(Xlib, "XSetErrorHandler", X.OnError)) {
    std::fprintf(stderr, "window_keys: no libX11.so.6 or libXtst.so.6\n");
    return 2;
  }
  void* Display = X.Open(nullptr);
  if (Display == nullptr) {
    std::fprintf(stderr, "window_keys: no display\n");
    return 1;
  }
  X.OnError(PassOver);
  const unsigned long Clock = X.Intern(Display, "ZVM_WINDOW_KEYS_CLOCK", 0);
  X.Select(Display, X.Root(Display), PropertyChangeMask);
  int Status = 0;
  for (int I = 1; I < Argc && Status == 0; ++I) {
    const std::string Step = Argv[I];
    if (Step == "click" && I + 2 < Argc) {
      X.Motion(Display, -1, std::atoi(Argv[I + 1]), std::atoi(Argv[I + 2]), 0);
      X.Button(Display, 1, 1, 0);
      X.Button(Display, 1, 0, 0);
      I += 2;
    } else if (Step == "key" && I + 1 < Argc) {
      Status = Tap(X, Display, Argv[++I]) ? 0 : 1;
    } else if (Step == "manager") {
      // Each change of the root window's properties wakes this to look again.
      const unsigned long Check = X.Intern(Display, "_NET_SUPPORTING_WM_CHECK", 0);
      while (!Holds(X, Display, X.Root(Display), Check)) {
        Event Got{};
        X.Next(Display, X.Root(Display), PropertyChangeMask, &Got);
      }
    } else if (Step == "size" && I + 2 < Argc) {
      const Window Target = FindNamed(X, Display, X.Root(Display), "Controller");
      if (Target == 0) {
        std::fprintf(stderr, "window_keys: no window named Controller\n");
        Status = 1;
      } else {
        X.Resize(Display, Target, static_cast<unsigned int>(std::atoi(Argv[I + 1])),
                 static_cast<unsigned int>(std::atoi(Argv[I + 2])));
      }
      I += 2;
    } else if (Step == "type" && I + 1 < Argc) {
      for (const char* Character = Argv[++I]; *Character != 0 && Status == 0; ++Character) {
        const std::string Name = *Character == '.' ? std::string("period") : std::string(1, *Character);
        Status = Tap(X, Display, Name) ? 0 : 1;
      }
    } else {
      std::fprintf(stderr, "window_keys: a wrong step: %s\n", Step.c_str());
      Status = 1;
    }
    // The step's events are the server's by now (they came before the change); the next step's,
    // this program's or the next one's, come in a later millisecond.
    const unsigned long Sent = ServerTime(X, Display, Clock);
    while (ServerTime(X, Display, Clock) == Sent) {
    }
  }
  X.SyncAll(Display, 0);
  X.Close(Display);
  return Status;
}
