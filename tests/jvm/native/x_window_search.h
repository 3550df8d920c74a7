// The window tests' X clients find a top-level window by its name (its WM_NAME): the host's
// window is "Controller", below a window manager's frame where one runs. Each client binds
// libX11 at run time into a table of its own, which holds Name (XFetchName), Tree (XQueryTree)
// and Release (XFree).
#pragma once

#include <cstring>

// The first window below Parent (itself included) whose name is Title, or 0.
template <typename X11, typename Window>
Window FindNamed(const X11& X, void* Display, Window Parent, const char* Title) {
  char* Name = nullptr;
  if (X.Name(Display, Parent, &Name) != 0 && Name != nullptr) {
    const bool Match = std::strcmp(Name, Title) == 0;
    X.Release(Name);
    if (Match) return Parent;
  }
  Window Root = 0;
  Window Up = 0;
  Window* Children = nullptr;
  unsigned int Count = 0;
  if (X.Tree(Display, Parent, &Root, &Up, &Children, &Count) == 0) return 0;
  Window Found = 0;
  for (unsigned int I = 0; I < Count && Found == 0; ++I) Found = FindNamed(X, Display, Children[I], Title);
  if (Children != nullptr) X.Release(Children);
  return Found;
}
