#pragma once
// The windows of the accounts' pages while the application is locked. The
// main window's front end covers only that window: a detached account's
// window and a page's popup would go on showing their page and taking its
// clicks and keys. The curtain takes such windows off the screen, together
// with the windows over them (a file chooser a page opened there), and puts
// them back as they were at the unlock: same place, same size, same page,
// with whatever the page had open inside it. The main window stays, its front
// end showing the lock screen, but what a page of it opened over it goes the
// same way: a list or a menu would go on taking keys, and a file chooser
// would cover the lock screen and hand the page a file. A print dialog
// cannot wait: the engine runs it in a loop of its own, which ends as at its
// Cancel when the dialog leaves the screen. A window that would come on
// screen while the curtain is down waits for the unlock. Main thread.
#include <gtk/gtk.h>

#include <optional>
#include <vector>

namespace vardeko_lib::webview {

class WindowCurtain {
 public:
  WindowCurtain() = default;
  // The windows still hidden stay hidden.
  ~WindowCurtain();
  WindowCurtain(const WindowCurtain&) = delete;
  WindowCurtain& operator=(const WindowCurtain&) = delete;

  bool down() const { return down_; }
  // Hides each of the windows that is on screen, and every window transient
  // for one of them or for one of `stays` (which themselves stay), noting
  // where each was; a menu or a list open over them closes instead, as a
  // click elsewhere closes it. The password window stays: the unlock needs it.
  // Again while down: takes those not taken yet.
  void lower(const std::vector<GtkWindow*>& windows, const std::vector<GtkWindow*>& stays = {});
  // Shows the window and everything in it: now, or at the lift while the
  // curtain is down.
  void show_all(GtkWindow* window);
  // Whether the window is behind the curtain, waiting for the lift.
  bool holds(GtkWindow* window) const;
  // Shows every window it took that is still there, at its place and size,
  // each before the windows over it.
  void lift();

 private:
  struct Place {
    int x = 0, y = 0, width = 0, height = 0;
  };
  struct Held {
    GtkWindow* window;
    std::optional<Place> place;  // none: never on screen yet, placed as new
  };
  void hold(GtkWindow* window, std::optional<Place> place);
  static void on_destroy(GtkWidget* window, gpointer self);

  bool down_ = false;
  std::vector<Held> held_;  // in the order to show them again
};

}  // namespace vardeko_lib::webview
