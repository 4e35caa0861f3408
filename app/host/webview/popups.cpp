/*
 * Decides where a service page's new-window request goes, acts on that decision, and limits such
 * requests to one per user gesture. decide_popup parses the target, asks the recipe's popup rule
 * whether it leaves the app, then lets out only the listed schemes, or otherwise names an in-app
 * window after the target's host. open_popup visits that decision: it hands an outside address to
 * the caller's opener, logs failures and refusals, or labels a new popup from the account and the
 * next popup number. WindowGate::admit uses up the leave that user_input or menu_choice armed.
 */
#include "app/host/webview/popups.h"

#include <array>

#include "app/host/context/config.h"
#include "app/host/logging/logger.h"
#include "app/host/webview/labels.h"
#include "core/kernel/overloaded.h"
#include "core/recipes/rules.h"
#include "core/recipes/url.h"

namespace vardeko_lib::webview {
namespace {

// A service page is hostile: it may only make the system open what a browser
// would hand on anyway.
constexpr std::string_view kTarget = "vardeko_lib::webview_host";

// Compared exactly against the parsed scheme, so anything else the rule sends outside is refused.
constexpr std::array<std::string_view, 4> kOpenableSchemes{"http", "https", "mailto", "tel"};

}  // namespace

PopupDecision decide_popup(const vardeko_core::recipes::Recipe& recipe, std::string_view start_url,
                           std::string_view target) {
  auto parsed = vardeko_core::recipes::Url::parse(target);
  // An address that does not parse is refused with an empty scheme.
  if (!parsed) return popup::Refused{};
  if (vardeko_core::recipes::popup_target(recipe, start_url, *parsed)) {
    for (auto scheme : kOpenableSchemes) {
      if (parsed->scheme() == scheme) return popup::Outside{parsed->href()};
    }
    return popup::Refused{parsed->scheme()};
  }
  const auto& host = parsed->host();
  // With no host or an empty one, the window takes the product name as its title.
  return popup::InApp{host && !host->empty() ? *host : std::string(config::kProductName)};
}

std::optional<PopupWindow> open_popup(const vardeko_core::recipes::Recipe& recipe,
                                      std::string_view start_url,
                                      const vardeko_core::kernel::AccountId& account,
                                      std::string_view target, const OpenOutside& open) {
  return std::visit(
      vardeko_core::kernel::overloaded{
          [&](const popup::Outside& outside) -> std::optional<PopupWindow> {
            if (auto opened = open(outside.url); !opened) {
              logging::log(logging::Level::Warn, kTarget, "opening link in browser failed",
                           {{"error", opened.error()}});
            }
            return std::nullopt;
          },
          [&](const popup::Refused& refused) -> std::optional<PopupWindow> {
            logging::log(logging::Level::Warn, kTarget, "link not opened",
                         {{"scheme", refused.scheme}});
            return std::nullopt;
          },
          [&](const popup::InApp& in_app) -> std::optional<PopupWindow> {
            return PopupWindow{popup_label(account, next_popup_number()), in_app.title};
          },
      },
      decide_popup(recipe, start_url, target));
}

bool WindowGate::admit(bool under_gesture, std::string_view target, Clock::time_point now) {
  // A menu choice stands in for the gesture flag only when the request is for exactly its address;
  // an empty choice never matches.
  const bool gesture = under_gesture || (!chosen_.empty() && chosen_ == target);
  // Admitting disarms the gate and drops the choice, so a second call of the same click is
  // refused.
  if (gesture && armed_) {
    armed_ = false;
    chosen_.clear();
    last_refusal_.reset();
    return true;
  }
  // Only a burst's first refusal is logged: the first ever, or one at least kBurstGap after the
  // previous refusal.
  if (!last_refusal_ || now - *last_refusal_ >= kBurstGap) {
    logging::log(logging::Level::Warn, kTarget, "window not opened",
                 {{"reason", gesture ? "one window per gesture" : "no user gesture"}});
  }
  // Every refusal moves the reference time, so calls less than a second apart stay one burst
  // however long they go on.
  last_refusal_ = now;
  return false;
}

}  // namespace vardeko_lib::webview
