#pragma once
// The service web views of the accounts and their web data stores.
#include <cstdint>
#include <expected>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "app/host/actor/inbox.h"
#include "core/app/effect.h"

namespace vardeko_lib::desktop {

using vardeko_core::app::WebviewSpec;
using vardeko_core::kernel::AccountId;
using vardeko_core::kernel::AppError;
using vardeko_core::kernel::ProfileId;
using vardeko_core::kernel::Rect;

// Every operation runs on the main thread. An operation on an account whose
// web view is not known does nothing.
class WebviewHost {
 public:
  virtual ~WebviewHost() = default;
  // The keychain's answer for the account's proxy password.
  using ProxyPassword = std::expected<std::optional<std::string>, std::string>;
  // The web view reports its page's title, load and crashes through the inbox.
  // `password` was read beforehand, off the main thread (none is needed
  // when the account's proxy has no password).
  virtual std::expected<void, AppError> create(const WebviewSpec& spec, actor::Inbox inbox,
                                               ProxyPassword password) = 0;
  virtual void show(const AccountId& id) = 0;
  virtual void hide(const AccountId& id) = 0;
  virtual void destroy(const AccountId& id) = 0;
  virtual void reload(const AccountId& id) = 0;
  virtual void focus_window(const AccountId& id) = 0;
  virtual void set_bounds(const Rect& rect) = 0;
  virtual void set_zoom(const AccountId& id, std::uint16_t zoom) = 0;
  virtual void find(const AccountId& id, const std::string& query, bool backwards) = 0;
  // While the application is locked no page of an account is on screen in a
  // window of its own, nor takes a click or a key there.
  virtual void set_locked(bool locked) = 0;
};

// The persistent web data stores, named by their profiles' 16 bytes. Callable
// from any thread; each answer comes once, on a thread of the store's choice.
class DataStores {
 public:
  virtual ~DataStores() = default;
  using Listed = std::expected<std::vector<ProfileId>, std::string>;
  using Removed = std::expected<void, std::string>;
  virtual void list(std::function<void(Listed)> done) = 0;
  virtual void remove(const ProfileId& profile, std::function<void(Removed)> done) = 0;
};

}  // namespace vardeko_lib::desktop
