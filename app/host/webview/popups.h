#pragma once
// Where a window that a service page asks for goes.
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

}  // namespace vardeko_lib::webview
