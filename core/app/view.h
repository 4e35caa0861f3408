#pragma once
// What the core tells the front end: the whole snapshot, one module's slice,
// and the numbered messages pushed after a turn.
#include <cstdint>
#include <memory>
#include <string>
#include <variant>

#include "core/accounts/types.h"
#include "core/app/notice.h"
#include "core/kernel/json.h"
#include "core/network/types.h"
#include "core/notifications/types.h"
#include "core/recipes/recipe.h"
#include "core/security/types.h"
#include "core/sessions/types.h"
#include "core/settings/types.h"
#include "core/unread/types.h"

namespace vardeko_core::app {

// One module's view; the bridge has none.
using Slice = std::variant<accounts::AccountsView, sessions::SessionsView, unread::UnreadView,
                           notifications::NotificationsView, settings::SettingsView,
                           security::SecurityView, network::Probes>;

// {"module": …, "view": …}
kernel::Json to_json(const Slice& slice);

namespace ui {
struct StateChanged {
  std::uint64_t rev = 0;
  Slice slice;
  friend bool operator==(const StateChanged&, const StateChanged&) = default;
};
struct NoticeMessage {
  std::uint64_t rev = 0;
  Notice notice;
  friend bool operator==(const NoticeMessage&, const NoticeMessage&) = default;
};
}  // namespace ui

using UiEvent = std::variant<ui::StateChanged, ui::NoticeMessage>;

std::uint64_t rev_of(const UiEvent& event);
// {"type":"stateChanged","rev":…,"slice":…} or {"type":"notice","rev":…,"notice":…}
kernel::Json to_json(const UiEvent& event);

struct Snapshot {
  std::uint64_t rev = 0;
  std::shared_ptr<const recipes::Catalog> catalog;
  accounts::AccountsView accounts;
  sessions::SessionsView sessions;
  unread::UnreadView unread;
  notifications::NotificationsView notifications;
  settings::SettingsView settings;
  security::SecurityView security;
  network::Probes network;
};

kernel::Json to_json(const Snapshot& snapshot);

}  // namespace vardeko_core::app
