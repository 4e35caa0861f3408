#pragma once
// Saved states for tests and benchmarks: every field away from its default, and
// accounts in every form the file can hold.
#include <cstddef>
#include <string>

#include "core/app/persisted.h"

namespace vardeko_core::app::testing {

inline kernel::ProfileId profile_number(std::size_t n) {
  kernel::Uuid bytes{};
  for (std::size_t i = 0; i < 8; ++i) bytes[15 - i] = static_cast<std::uint8_t>(n >> (8 * i));
  bytes[6] = 0x40;  // version 4
  bytes[8] = 0x80;
  return kernel::ProfileId(bytes);
}

// Account n takes one of six forms in turn: plain, HTTP proxy with a user and a
// stored password, in a group and asleep after idling, trashed, with custom code
// and media rules, and a SOCKS5 proxy without a user.
inline accounts::Account sample_account(std::size_t n) {
  accounts::Account a;
  a.id = kernel::AccountId("account-" + std::to_string(n));
  a.recipe = "zalo";
  a.name = "Zalo " + std::to_string(n);
  a.url = "https://chat.zalo.me/";
  a.profile = profile_number(n);
  a.created_at = 1'700'000'000'000 + n;
  switch (n % 6) {
    case 0:
      break;
    case 1:
      a.proxy = accounts::Proxy{accounts::ProxyKind::Http, "proxy.example", 3128, "user", true};
      break;
    case 2:
      a.group = "Công việc";
      a.hibernate = accounts::HibernateAfterIdle{30};
      break;
    case 3:
      a.trashed_at = 1'700'000'100'000 + n;
      break;
    case 4:
      a.recipe = "custom";
      a.url = "https://chat.example.org/inbox";
      a.custom_css = "body { color: red; }\n";
      a.custom_js = "console.log(\"\\u2028 \xe2\x80\xa8\");";
      a.open_external = true;
      a.zoom = 125;
      a.media = accounts::MediaPolicy::Allow;
      break;
    case 5:
      a.proxy = accounts::Proxy{accounts::ProxyKind::Socks5, "10.0.0.1", 1080, std::nullopt, false};
      a.media = accounts::MediaPolicy::Deny;
      break;
  }
  return a;
}

inline Persisted sample_state(std::size_t account_count = 6) {
  Persisted p;
  for (std::size_t n = 0; n < account_count; ++n) p.accounts.accounts.push_back(sample_account(n));
  p.accounts.purge_queue = {profile_number(1'000'001), profile_number(1'000'002)};
  if (account_count > 0) p.sessions.last_active = p.accounts.accounts.front().id;
  p.notifications.muted = {kernel::AccountId("account-0"), kernel::AccountId("account-2")};
  p.notifications.paused_until = 1'700'000'200'000;
  p.notifications.quiet = notifications::QuietHours{22 * 60, 7 * 60};
  p.notifications.hide_content = true;
  p.settings.sidebar = settings::SidebarMode::Full;
  p.settings.launch_at_login = true;
  p.settings.start_hidden = true;
  p.settings.global_shortcut = std::nullopt;
  p.settings.max_awake = 3;
  p.security.settings = security::LockSettings{true, std::nullopt, false};
  return p;
}

}  // namespace vardeko_core::app::testing
