#pragma once
// Where a window that a service page asks for goes.
#include <chrono>
#include <expected>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "core/kernel/id.h"
#include "core/recipes/recipe.h"

namespace vardeko_lib::webview {

namespace popup {
// Hand the address to the system's default handler; no window in the app.
struct Outside {
  std::string url;
  friend bool operator==(const Outside&, const Outside&) = default;
};
// Nothing opens: the address is not one the system's handlers may be given
// (file:, application schemes…) or does not parse.
struct Refused {
  std::string scheme;  // empty when the address does not parse
  friend bool operator==(const Refused&, const Refused&) = default;
};
// A popup window of the app, titled with the target's host or "Vardeko".
struct InApp {
  std::string title;
  friend bool operator==(const InApp&, const InApp&) = default;
};
}  // namespace popup

using PopupDecision = std::variant<popup::Outside, popup::Refused, popup::InApp>;

// The recipes' popup rule for the account's recipe and start address, except
// that a page only ever gets web, mail and telephone addresses opened outside.
PopupDecision decide_popup(const vardeko_core::recipes::Recipe& recipe, std::string_view start_url,
                           std::string_view target);

struct PopupWindow {
  std::string label;  // "popup-" + account id + "-" + m
  std::string title;
  friend bool operator==(const PopupWindow&, const PopupWindow&) = default;
};

// The system's default handler for an address.
using OpenOutside = std::function<std::expected<void, std::string>(const std::string& url)>;

// Answers a service page's new-window request: the window to build in the app,
// or none when the address went to the system's handler (or nowhere).
std::optional<PopupWindow> open_popup(const vardeko_core::recipes::Recipe& recipe,
                                      std::string_view start_url,
                                      const vardeko_core::kernel::AccountId& account,
                                      std::string_view target, const OpenOutside& open);

// A page gets one new window (or one hand-over to the system's handler) per
// gesture of the user's: a press of a key or button on its view, or a touch,
// gives one request leave to go on, and the engine must also see the request
// as made under a gesture. Everything else, the page's own timers and the
// second and later calls of one click alike, is refused; the refusals of a
// burst make one log line, however many calls it has.
class WindowGate {
 public:
  using Clock = std::chrono::steady_clock;
  // Refusals closer together than this are one burst.
  static constexpr std::chrono::milliseconds kBurstGap{1000};

  // The user pressed a key or button on the view, or touched it.
  void user_input() {
    armed_ = true;
    chosen_.clear();
  }
  // The user chose an "…in New Window" item (link, image, frame, media) for
  // `target` in the view's context menu. The choice is a press, and the
  // engine makes its request without the gesture flag: for a request for
  // `target`, the choice stands in for the flag. Nothing the page does can
  // make this call.
  void menu_choice(std::string target) {
    armed_ = true;
    chosen_ = std::move(target);
  }
  // Whether a new-window request for `target` may go on; it takes the leave
  // when it does.
  bool admit(bool under_gesture, std::string_view target, Clock::time_point now = Clock::now());

 private:
  bool armed_ = false;
  std::string chosen_;  // the address of the user's menu choice; empty: none
  std::optional<Clock::time_point> last_refusal_;
};

}  // namespace vardeko_lib::webview
