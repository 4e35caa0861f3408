#pragma once
// What the gates of a service web view take for the user's own press on it: a
// key or a button pressed, or a touch begun. Both gates read presses through
// this one test, from the same signals of the view.
#include <gdk/gdk.h>

#include <array>

namespace vardeko_lib::webview {

// The view's signals that carry the presses.
inline constexpr std::array<const char*, 3> kPressSignals{"button-press-event", "key-press-event",
                                                          "touch-event"};

// A release, a motion or a touch's later points are no press; nor are the
// double and triple clicks, whose first press has been counted already.
bool user_press(const GdkEvent* event);

}  // namespace vardeko_lib::webview
