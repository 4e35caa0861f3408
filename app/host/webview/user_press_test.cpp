#include "app/host/webview/user_press.h"

#include <gtest/gtest.h>

namespace vardeko_lib::webview {
namespace {

// A tap is a press like a click or a key; what follows a press is not another.
TEST(UserPress, AKeyAButtonOrATouchBegun) {
  struct Case {
    GdkEventType type;
    bool press;
  };
  const Case cases[] = {
      {GDK_BUTTON_PRESS, true},    {GDK_KEY_PRESS, true},      {GDK_TOUCH_BEGIN, true},
      {GDK_BUTTON_RELEASE, false}, {GDK_KEY_RELEASE, false},   {GDK_2BUTTON_PRESS, false},
      {GDK_3BUTTON_PRESS, false},  {GDK_TOUCH_UPDATE, false},  {GDK_TOUCH_END, false},
      {GDK_TOUCH_CANCEL, false},   {GDK_MOTION_NOTIFY, false}, {GDK_SCROLL, false},
  };
  for (const auto& c : cases) {
    GdkEvent* event = gdk_event_new(c.type);
    EXPECT_EQ(user_press(event), c.press) << "event type " << c.type;
    gdk_event_free(event);
  }
  EXPECT_FALSE(user_press(nullptr));
}

}  // namespace
}  // namespace vardeko_lib::webview
