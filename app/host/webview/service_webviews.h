#pragma once
// The service web views: one per awake account, created, placed and driven as
// the core's effects ask. The account → label map is the only way to find an
// account's web view. Main thread.
#include <cstdint>
#include <expected>
#include <string>

#include "app/host/desktop/webviews.h"
#include "app/host/webview/labels.h"
#include "app/host/webview/view_shell.h"
#include "core/app/effect.h"
#include "core/kernel/error.h"

namespace vardeko_lib::webview {

using vardeko_core::app::WebviewSpec;
using vardeko_core::kernel::AppError;
using vardeko_core::kernel::Rect;

// The place of a rectangle in whole pixels: sizes of at least 1 (NaN counts as
// 1), positions rounded, everything within the range of an int.
Placement placement(const Rect& rect);

class ServiceWebviews final : public desktop::WebviewHost {
 public:
  explicit ServiceWebviews(ViewShell& shell, AccountLabels& labels = AccountLabels::global())
      : shell_(&shell), labels_(&labels) {}

  // Builds the account's web view under a fresh label. Failures are
  // webview_failed with the reason as detail; a web view that was built before
  // the failure is taken down again, so no stray page keeps reporting for the
  // account.
  // `password`: the keychain's answer read beforehand; without it the
  // shell's keychain is asked here.
  std::expected<void, AppError> create(const WebviewSpec& spec, PostCommand post,
                                       std::optional<ProxyPassword> password = std::nullopt);
  // The page's reports go to the actor through the inbox.
  std::expected<void, AppError> create(const WebviewSpec& spec, actor::Inbox inbox);
  std::expected<void, AppError> create(const WebviewSpec& spec, actor::Inbox inbox,
                                       ProxyPassword password) override;

  void show(const AccountId& account) override;
  void hide(const AccountId& account) override;
  void destroy(const AccountId& account) override;
  void reload(const AccountId& account) override;
  void focus_window(const AccountId& account) override;
  // Moves every account web view of the main window; detached ones and
  // popups stay.
  void set_bounds(const Rect& rect) override;
  void set_zoom(const AccountId& account, std::uint16_t percent) override;
  void find(const AccountId& account, const std::string& query, bool backwards) override;
  void set_locked(bool locked) override;
  // Hands a system notification's click to the page that sent it.
  void notification_clicked(const AccountId& account, const std::string& tag);

  // The label of the account's live web view, if it has one.
  std::optional<std::string> webview(const AccountId& account) const;

 private:
  ViewShell* shell_;
  AccountLabels* labels_;
};

}  // namespace vardeko_lib::webview
