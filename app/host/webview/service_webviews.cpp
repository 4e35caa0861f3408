/*
 * Turns a core WebviewSpec into a built and placed web view through the ViewShell, and routes
 * later per-account operations to it by label. create parses the URL, may grant a custom account's
 * site a capability, and records a fresh label in AccountLabels. It then reads a proxy password
 * when one is stored, builds the view, and places, zooms and hides it, discarding the view if a
 * later step fails. Every other per-account operation finds its label through webview and does
 * nothing when there is none. Shell errors from those operations are dropped, except a failed
 * close, which is logged.
 */
#include "app/host/webview/service_webviews.h"

#include <cmath>
#include <limits>

#include "app/host/context/security_policy.h"
#include "app/host/logging/logger.h"
#include "app/host/webview/page_scripts.h"
#include "core/recipes/url.h"

namespace vardeko_lib::webview {
namespace {

using vardeko_core::kernel::ErrorCode;

constexpr std::string_view kTarget = "vardeko_lib::webview_host";

// Every error this file returns carries the WebviewFailed code; only the detail text differs.
std::unexpected<AppError> failed(std::string detail) {
  return std::unexpected(AppError(ErrorCode::WebviewFailed, std::move(detail)));
}

// NaN returns if_nan before any clamping. Otherwise the value is rounded half away from zero and
// clamped to [at_least, INT_MAX]. For example, 10.5 gives 11, -5 with at_least 1 gives 1, and
// 1e300 gives INT_MAX.
int to_pixels(double value, int at_least, int if_nan) {
  if (std::isnan(value)) return if_nan;
  double rounded = std::round(value);
  rounded = std::max(rounded, static_cast<double>(at_least));
  rounded = std::min(rounded, static_cast<double>(std::numeric_limits<int>::max()));
  return static_cast<int>(rounded);
}

// Every proxy kind other than Socks5 maps to HttpConnect.
vardeko_platform::ProxySpec proxy_spec(const vardeko_core::accounts::Proxy& proxy,
                                       std::optional<std::string> password) {
  using vardeko_core::accounts::ProxyKind;
  return vardeko_platform::ProxySpec{
      .host = proxy.host,
      .username = proxy.username,
      .password = std::move(password),
      .port = proxy.port,
      .kind = proxy.kind == ProxyKind::Socks5 ? vardeko_platform::ProxyKind::Socks5
                                              : vardeko_platform::ProxyKind::HttpConnect,
  };
}

}  // namespace

// Positions may be any int, and NaN becomes 0; sizes are at least 1, and NaN becomes 1. For
// example, {1.4, 2.6, 0, NaN} gives {1, 3, 1, 1}.
Placement placement(const Rect& rect) {
  constexpr int kMin = std::numeric_limits<int>::min();
  return Placement{to_pixels(rect.x, kMin, 0), to_pixels(rect.y, kMin, 0),
                   to_pixels(rect.width, 1, 1), to_pixels(rect.height, 1, 1)};
}

std::expected<void, AppError> ServiceWebviews::create(const WebviewSpec& spec, PostCommand post,
                                                     std::optional<ProxyPassword> password_read) {
  const AccountId& account = spec.account;
  auto url = vardeko_core::recipes::Url::parse(spec.url);
  // An unparsable URL fails before any label is recorded or anything is built. The error's detail
  // is used when present, otherwise its text.
  if (!url) return failed(url.error().detail.value_or(url.error().text()));

  // A custom account's own site may send page messages; the built-in services
  // are granted in the fixed table.
  const auto& host = url->host();
  // Only a custom recipe whose URL has a non-empty host is offered to the security policy, which
  // can still return nothing; the tests show this for an id containing '*'.
  auto capability = spec.recipe.id == "custom" && host && !host->empty()
                        ? security_policy::custom_account_capability(account.str(), url->href())
                        : std::nullopt;
  if (capability) {
    auto granted = shell_->add_capability(std::move(*capability));
    // A grant the shell refuses, as when the same account is created again, is logged at debug
    // level only, and creation goes on.
    if (!granted) {
      logging::log(logging::Level::Debug, kTarget, "page capability already present",
                   {{"account", account.str()}, {"error", granted.error()}});
    }
  }

  // The label is recorded before the password read and the build. A failure in either leaves a
  // label that names no view, which webview then treats as absent.
  const std::string label = account.webview_label(next_generation());
  labels_->record(account, label);

  std::optional<vardeko_platform::ProxySpec> proxy;
  if (spec.proxy) {
    std::optional<std::string> password;
    if (spec.proxy->has_password) {
      // A password read beforehand is used as it is, error included; the shell's keychain is asked
      // only when none was passed.
      auto stored = password_read ? std::move(*password_read) : shell_->proxy_password(account);
      if (!stored) return failed(stored.error());
      password = std::move(*stored);
    }
    proxy = proxy_spec(*spec.proxy, std::move(password));
  }

  auto built = shell_->build(ViewRequest{
      .account = account,
      .label = label,
      .url = url->href(),
      .profile = spec.profile,
      .proxy = std::move(proxy),
      .main_frame_script = main_frame_script(spec.custom_css, spec.custom_js),
      .media = spec.media,
      .recipe = spec.recipe,
      .start_url = spec.url,
      .post = std::move(post),
      .visible = spec.visible,
  });
  // A failed build leaves no view behind, so it returns without discarding.
  if (!built) return failed(built.error());

  // From here the web view exists: a failure takes it down before it is
  // reported, or its page would go on sending heartbeats and notifications
  // for the account next to the one the retry builds.
  auto give_up = [&](std::string detail) {
    shell_->discard(label);
    return failed(std::move(detail));
  };
  // A detached view gets a window whose label is derived from the view's label, titled with the
  // recipe's name.
  auto placed = spec.detached
                    ? shell_->place_detached(label, detached_window_label(label), spec.recipe.name)
                    : shell_->place_in_main(label, placement(spec.rect));
  if (!placed) return give_up(placed.error());
  // A zoom the shell refuses is ignored, and the view is kept; 150 % is passed as the factor 1.5.
  if (spec.zoom != 100) (void)shell_->set_zoom(label, spec.zoom / 100.0);
  // A failed hide counts as a failure after the view exists, so the view is discarded.
  if (!spec.visible) {
    if (auto hidden = shell_->hide(label); !hidden) return give_up(hidden.error());
  }
  return {};
}

std::expected<void, AppError> ServiceWebviews::create(const WebviewSpec& spec, actor::Inbox inbox) {
  // Wraps the inbox in a PostCommand that sends each page report to the actor; the lambda holds
  // its own copy of the inbox.
  return create(spec, [inbox](vardeko_core::app::Command command) { inbox.send(std::move(command)); });
}

std::expected<void, AppError> ServiceWebviews::create(const WebviewSpec& spec, actor::Inbox inbox,
                                                     ProxyPassword password) {
  return create(
      spec, [inbox](vardeko_core::app::Command command) { inbox.send(std::move(command)); },
      std::move(password));
}

std::optional<std::string> ServiceWebviews::webview(const AccountId& account) const {
  auto label = labels_->get(account);
  // A recorded label whose view the shell no longer has counts as no view.
  if (!label || !shell_->exists(*label)) return std::nullopt;
  return label;
}

void ServiceWebviews::show(const AccountId& account) {
  if (auto label = webview(account)) (void)shell_->show_and_focus(*label);
}

void ServiceWebviews::hide(const AccountId& account) {
  if (auto label = webview(account)) (void)shell_->hide(*label);
}

void ServiceWebviews::reload(const AccountId& account) {
  if (auto label = webview(account)) (void)shell_->reload(*label);
}

void ServiceWebviews::focus_window(const AccountId& account) {
  if (auto label = webview(account)) (void)shell_->focus_window(*label);
}

void ServiceWebviews::set_zoom(const AccountId& account, std::uint16_t percent) {
  if (auto label = webview(account)) (void)shell_->set_zoom(*label, percent / 100.0);
}

void ServiceWebviews::find(const AccountId& account, const std::string& query, bool backwards) {
  if (auto label = webview(account)) (void)shell_->evaluate(*label, find_script(query, backwards));
}

// Locking is passed straight to the shell and involves no account or label.
void ServiceWebviews::set_locked(bool locked) { shell_->set_locked(locked); }

void ServiceWebviews::notification_clicked(const AccountId& account, const std::string& tag) {
  auto label = webview(account);
  if (!label) return;
  // As in a browser, the page may open a window from the click's handler.
  (void)shell_->user_gesture(*label);
  (void)shell_->evaluate(*label, notification_click_script(tag));
}

void ServiceWebviews::destroy(const AccountId& account) {
  // take removes the mapping even when the view is already gone, so a second destroy finds nothing
  // and makes no call.
  auto label = labels_->take(account);
  if (!label || !shell_->exists(*label)) return;
  if (auto closed = shell_->close(*label); !closed) {
    logging::log(logging::Level::Warn, kTarget, "closing webview failed",
                 {{"account", account.str()}, {"error", closed.error()}});
  }
}

void ServiceWebviews::set_bounds(const Rect& rect) {
  const Placement place = placement(rect);
  // Every label the shell reports for the main window is checked. Only those that parse as an
  // account's web view label are moved, so popups there keep their place.
  for (const auto& label : shell_->labels_in_main()) {
    if (AccountId::from_webview_label(label)) (void)shell_->move(label, place);
  }
}

}  // namespace vardeko_lib::webview
