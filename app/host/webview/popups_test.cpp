#include "app/host/webview/popups.h"

#include <gtest/gtest.h>

#include <vector>

#include "app/host/fakes/log_capture.h"
#include "core/recipes/recipe.h"

namespace vardeko_lib::webview {
namespace {

using vardeko_core::recipes::Catalog;

TEST(DecidePopup, WebAndMailGoOutOtherSchemesNowhere) {
  const auto catalog = Catalog::builtin();
  const auto& whatsapp = *catalog.find("whatsapp");
  const std::string start = whatsapp.url;
  struct Case {
    std::string target;
    PopupDecision decision;
  };
  const std::vector<Case> cases = {
      {"https://example.org/a?b", popup::Outside{"https://example.org/a?b"}},
      {"mailto:lan@example.org", popup::Outside{"mailto:lan@example.org"}},
      {"tel:+84123", popup::Outside{"tel:+84123"}},
      {"https://accounts.google.com/signin", popup::InApp{"accounts.google.com"}},
      {"https://m.facebook.com/x", popup::InApp{"m.facebook.com"}},
      {"https://chat.zalo.me/", popup::InApp{"chat.zalo.me"}},
      {"file:///etc/passwd", popup::Refused{"file"}},
      {"zalo://open", popup::Refused{"zalo"}},
      {"javascript:alert(1)", popup::Refused{"javascript"}},
      {"about:blank", popup::Refused{"about"}},
      {"not an address", popup::Refused{""}},
  };
  for (const auto& c : cases) EXPECT_EQ(decide_popup(whatsapp, start, c.target), c.decision) << c.target;
}

TEST(OpenPopup, OpensOutsideOnceOrNamesTheInAppWindow) {
  const auto catalog = Catalog::builtin();
  const auto& custom = *catalog.find("custom");
  const vardeko_core::kernel::AccountId id("abc");
  std::vector<std::string> opened;
  OpenOutside open = [&](const std::string& url) -> std::expected<void, std::string> {
    opened.push_back(url);
    if (url.starts_with("mailto:")) return std::unexpected("no mail program");
    return {};
  };
  fakes::LogCapture log;

  EXPECT_EQ(open_popup(custom, "https://chat.example.org/", id, "https://elsewhere.net/", open),
            std::nullopt);
  EXPECT_EQ(open_popup(custom, "https://chat.example.org/", id, "mailto:x@y.z", open), std::nullopt);
  EXPECT_EQ(open_popup(custom, "https://chat.example.org/", id, "file:///etc/passwd", open),
            std::nullopt);
  EXPECT_EQ(opened, (std::vector<std::string>{"https://elsewhere.net/", "mailto:x@y.z"}));
  EXPECT_EQ(log.count("opening link in browser failed error=no mail program"), 1u);
  EXPECT_EQ(log.count("link not opened scheme=file"), 1u);

  auto first = open_popup(custom, "https://chat.example.org/", id, "https://a.chat.example.org/", open);
  auto second = open_popup(custom, "https://chat.example.org/", id, "https://chat.example.org/x", open);
  ASSERT_TRUE(first && second);
  EXPECT_EQ(first->title, "a.chat.example.org");
  EXPECT_TRUE(first->label.starts_with("popup-abc-"));
  const auto m = std::stoul(first->label.substr(10));
  EXPECT_EQ(second->label, "popup-abc-" + std::to_string(m + 1));
  EXPECT_EQ(opened.size(), 2u);
}

// A click that calls window.open a thousand times opens one window and logs
// once; the next click opens one more; calls with no input behind them, or
// whose gesture the engine did not see, open nothing.
TEST(WindowGate, OneWindowPerGestureAndOneLogLinePerBurst) {
  fakes::LogCapture log;
  WindowGate gate;
  const WindowGate::Clock::time_point t0{};
  using std::chrono::milliseconds;

  EXPECT_FALSE(gate.admit(true, "/x", t0));  // no input yet
  gate.user_input();
  EXPECT_FALSE(gate.admit(false, "/x", t0 + milliseconds(1)));  // the page's own timer
  int opened = 0;
  for (int i = 0; i < 1000; ++i) opened += gate.admit(true, "/x", t0 + milliseconds(2 + i));
  EXPECT_EQ(opened, 1);

  // Input pressed twice before a request still gives one window.
  gate.user_input();
  gate.user_input();
  EXPECT_TRUE(gate.admit(true, "/x", t0 + milliseconds(5000)));
  EXPECT_FALSE(gate.admit(true, "/x", t0 + milliseconds(5001)));
  // A later burst, after a quiet second, is logged again.
  EXPECT_FALSE(gate.admit(false, "/x", t0 + milliseconds(7000)));
  EXPECT_FALSE(gate.admit(false, "/x", t0 + milliseconds(7500)));

  // The lines: before any input (with the timer's call in its burst), the
  // thousand-call click, the second click's extra call, the late burst.
  EXPECT_EQ(log.count("window not opened reason=one window per gesture"), 3u);
  EXPECT_EQ(log.count("window not opened reason=no user gesture"), 1u);
}

// The context menu's "Open Link in New Window" comes to the gate without the
// gesture flag: the user's choice of it lets that one request, for the link's
// address, go on. The page cannot have it for another address, nor twice, nor
// after a press has begun another action.
TEST(WindowGate, AMenuChoiceOpensItsLinkOnce) {
  fakes::LogCapture log;
  const WindowGate::Clock::time_point t0{};
  using std::chrono::milliseconds;
  constexpr std::string_view kLink = "https://chat.example.org/a";

  WindowGate gate;
  EXPECT_FALSE(gate.admit(false, kLink, t0));  // before the choice
  gate.menu_choice(std::string(kLink));
  EXPECT_FALSE(gate.admit(false, "https://chat.example.org/b", t0 + milliseconds(1)));
  EXPECT_TRUE(gate.admit(false, kLink, t0 + milliseconds(2)));
  EXPECT_FALSE(gate.admit(false, kLink, t0 + milliseconds(3)));
  EXPECT_FALSE(gate.admit(true, kLink, t0 + milliseconds(4)));

  // A request under the page's gesture takes the choice's leave first.
  gate.menu_choice(std::string(kLink));
  EXPECT_TRUE(gate.admit(true, "/x", t0 + milliseconds(2000)));
  EXPECT_FALSE(gate.admit(false, kLink, t0 + milliseconds(2001)));

  // A press after the choice is an action of its own: the choice is gone.
  gate.menu_choice(std::string(kLink));
  gate.user_input();
  EXPECT_FALSE(gate.admit(false, kLink, t0 + milliseconds(4000)));
  EXPECT_TRUE(gate.admit(true, kLink, t0 + milliseconds(4001)));

  EXPECT_EQ(log.count("window not opened reason=no user gesture"), 4u);
  EXPECT_EQ(log.count("window not opened reason=one window per gesture"), 0u);
}

}  // namespace
}  // namespace vardeko_lib::webview
