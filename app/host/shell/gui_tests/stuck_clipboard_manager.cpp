// A clipboard manager that never finishes a hand-over: it owns the display's
// CLIPBOARD_MANAGER selection, so that an application hands its clipboard to
// it at exit, and answers no request. Prints "ready" once it owns the
// selection and "save asked" for each hand-over asked of it, then runs until
// it is killed.
#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <cstdio>

int main() {
  Display* display = XOpenDisplay(nullptr);
  if (display == nullptr) {
    std::fprintf(stderr, "no display\n");
    return 1;
  }
  const Atom manager = XInternAtom(display, "CLIPBOARD_MANAGER", False);
  const Atom save = XInternAtom(display, "SAVE_TARGETS", False);
  const Window window =
      XCreateSimpleWindow(display, DefaultRootWindow(display), 0, 0, 1, 1, 0, 0, 0);
  XSetSelectionOwner(display, manager, window, CurrentTime);
  if (XGetSelectionOwner(display, manager) != window) {
    std::fprintf(stderr, "CLIPBOARD_MANAGER is taken\n");
    return 1;
  }
  std::printf("ready\n");
  std::fflush(stdout);
  for (;;) {
    XEvent event;
    XNextEvent(display, &event);
    if (event.type == SelectionRequest && event.xselectionrequest.selection == manager &&
        event.xselectionrequest.target == save) {
      std::printf("save asked\n");
      std::fflush(stdout);
    }
  }
}
