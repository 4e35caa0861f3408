/*
 * Declares what the core asks the host to do, as one variant of small structs, and the outcomes
 * the host sends back, as a second variant that the core takes as a command. Every type compares
 * by value, so an effect can be checked against an expected one. The Effect order is fixed: the
 * host logs effects by index, effect_name looks names up by that index, and static_asserts pin the
 * count and several positions.
 */
#pragma once
// Side effects the core asks the host to carry out, and their outcomes.
#include <array>
#include <cstdint>
#include <expected>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "core/accounts/types.h"
#include "core/kernel/env.h"
#include "core/kernel/error.h"
#include "core/kernel/id.h"
#include "core/recipes/recipe.h"

namespace vardeko_core::app {

using kernel::AccountId;
using kernel::AppError;
using kernel::ProfileId;
using kernel::Rect;

// Everything the host needs to create one account's service web view.
struct WebviewSpec {
  AccountId account;
  recipes::Recipe recipe;
  std::string url;
  std::string custom_css;
  std::string custom_js;
  std::optional<accounts::Proxy> proxy;
  ProfileId profile;
  Rect rect;
  std::uint16_t zoom = 100;
  bool visible = false;
  bool detached = false;
  accounts::MediaPolicy media = accounts::MediaPolicy::Ask;
  friend bool operator==(const WebviewSpec&, const WebviewSpec&) = default;
};

// One tray entry: an account with its name and unread count.
struct TrayItem {
  AccountId id;
  std::string name;
  std::uint32_t unread = 0;
  friend bool operator==(const TrayItem&, const TrayItem&) = default;
};

// Compared as a whole with the last view sent, so a change in any field, even lock_enabled alone,
// makes the core send UpdateTray again.
struct TrayView {
  std::vector<TrayItem> items;
  std::uint32_t total = 0;
  bool paused = false;
  bool lock_enabled = false;
  friend bool operator==(const TrayView&, const TrayView&) = default;
};

// ---- Effects, in their fixed order (the host logs an effect by its number) ----

namespace effect {
struct CreateWebview {
  std::shared_ptr<const WebviewSpec> spec;  // shared so every Effect stays small
  // Equal when both point to the same spec, both are null, or both specs compare equal.
  friend bool operator==(const CreateWebview& a, const CreateWebview& b) {
    return a.spec == b.spec || (a.spec && b.spec && *a.spec == *b.spec);
  }
};
struct ShowWebview { AccountId id; friend bool operator==(const ShowWebview&, const ShowWebview&) = default; };
struct HideWebview { AccountId id; friend bool operator==(const HideWebview&, const HideWebview&) = default; };
struct DestroyWebview { AccountId id; friend bool operator==(const DestroyWebview&, const DestroyWebview&) = default; };
struct ReloadWebview { AccountId id; friend bool operator==(const ReloadWebview&, const ReloadWebview&) = default; };
struct FocusWebview { AccountId id; friend bool operator==(const FocusWebview&, const FocusWebview&) = default; };
struct FocusShell { friend bool operator==(const FocusShell&, const FocusShell&) = default; };
struct SetWebviewBounds { Rect rect; friend bool operator==(const SetWebviewBounds&, const SetWebviewBounds&) = default; };
struct SetWebviewZoom { AccountId id; std::uint16_t zoom = 100; friend bool operator==(const SetWebviewZoom&, const SetWebviewZoom&) = default; };
struct FindInWebview { AccountId id; std::string query; bool backwards = false; friend bool operator==(const FindInWebview&, const FindInWebview&) = default; };
struct OpenInBrowser { std::string url; friend bool operator==(const OpenInBrowser&, const OpenInBrowser&) = default; };
struct RemoveProfile { ProfileId profile; friend bool operator==(const RemoveProfile&, const RemoveProfile&) = default; };
// Launch clean-up: remove the queued stores and every store no account names.
struct PurgeDataStores { std::vector<ProfileId> queued; std::vector<ProfileId> profiles; friend bool operator==(const PurgeDataStores&, const PurgeDataStores&) = default; };
// Absent password: delete the stored one.
struct StoreSecret { AccountId id; std::optional<std::string> password; friend bool operator==(const StoreSecret&, const StoreSecret&) = default; };
struct ProbeProxy { AccountId id; accounts::Proxy proxy; friend bool operator==(const ProbeProxy&, const ProbeProxy&) = default; };
struct Notify {
  AccountId account;
  std::string name;
  std::string title;
  std::string body;
  std::optional<std::string> tag;
  friend bool operator==(const Notify&, const Notify&) = default;
};
struct SetBadge { std::uint32_t count = 0; friend bool operator==(const SetBadge&, const SetBadge&) = default; };
struct UpdateTray { TrayView view; friend bool operator==(const UpdateTray&, const UpdateTray&) = default; };
struct SetAutostart { bool launch_at_login = false; bool start_hidden = false; friend bool operator==(const SetAutostart&, const SetAutostart&) = default; };
struct SetGlobalShortcut { std::optional<std::string> shortcut; friend bool operator==(const SetGlobalShortcut&, const SetGlobalShortcut&) = default; };
struct Authenticate { friend bool operator==(const Authenticate&, const Authenticate&) = default; };
struct OpenLogFolder { friend bool operator==(const OpenLogFolder&, const OpenLogFolder&) = default; };
struct ExportLogs { friend bool operator==(const ExportLogs&, const ExportLogs&) = default; };
// Absolute time in ms at which the host should send the next Tick; the core sets it to now plus
// kTickIntervalMs.
struct ScheduleTick { std::uint64_t at = 0; friend bool operator==(const ScheduleTick&, const ScheduleTick&) = default; };
}  // namespace effect

using Effect = std::variant<
    effect::CreateWebview, effect::ShowWebview, effect::HideWebview, effect::DestroyWebview,
    effect::ReloadWebview, effect::FocusWebview, effect::FocusShell, effect::SetWebviewBounds,
    effect::SetWebviewZoom, effect::FindInWebview, effect::OpenInBrowser, effect::RemoveProfile,
    effect::PurgeDataStores, effect::StoreSecret, effect::ProbeProxy, effect::Notify,
    effect::SetBadge, effect::UpdateTray, effect::SetAutostart, effect::SetGlobalShortcut,
    effect::Authenticate, effect::OpenLogFolder, effect::ExportLogs, effect::ScheduleTick>;

// Must change with the variant; effect_name's names array is checked against it.
inline constexpr std::size_t kEffectCount = 24;
static_assert(std::variant_size_v<Effect> == kEffectCount);
// Moving one of these pinned types breaks the build rather than the numbers in the host's logs.
static_assert(std::is_same_v<std::variant_alternative_t<0, Effect>, effect::CreateWebview>);
static_assert(std::is_same_v<std::variant_alternative_t<9, Effect>, effect::FindInWebview>);
static_assert(std::is_same_v<std::variant_alternative_t<12, Effect>, effect::PurgeDataStores>);
static_assert(std::is_same_v<std::variant_alternative_t<15, Effect>, effect::Notify>);
static_assert(std::is_same_v<std::variant_alternative_t<17, Effect>, effect::UpdateTray>);
static_assert(std::is_same_v<std::variant_alternative_t<23, Effect>, effect::ScheduleTick>);

// The effect's name, as logged beside its number.
std::string_view effect_name(const Effect& effect);

// ---- Outcomes of effects -------------------------------------------------

namespace probe {
struct Ip { std::string address; friend bool operator==(const Ip&, const Ip&) = default; };
struct Failed { std::string reason; friend bool operator==(const Failed&, const Failed&) = default; };
}  // namespace probe
using ProbeResult = std::variant<probe::Ip, probe::Failed>;

namespace result {
struct WebviewCreated { AccountId id; friend bool operator==(const WebviewCreated&, const WebviewCreated&) = default; };
struct WebviewFailed { AccountId id; AppError error; friend bool operator==(const WebviewFailed&, const WebviewFailed&) = default; };
struct ProfilesRemoved { std::vector<ProfileId> profiles; friend bool operator==(const ProfilesRemoved&, const ProfilesRemoved&) = default; };
// `account`: set when the keychain did not store that account's proxy password.
struct PersistFailed { AppError error; std::optional<AccountId> account{}; friend bool operator==(const PersistFailed&, const PersistFailed&) = default; };
struct ProxyProbed { AccountId id; ProbeResult result; friend bool operator==(const ProxyProbed&, const ProxyProbed&) = default; };
struct Authenticated { bool success = false; friend bool operator==(const Authenticated&, const Authenticated&) = default; };
struct ShortcutFailed { AppError error; friend bool operator==(const ShortcutFailed&, const ShortcutFailed&) = default; };
// Holds the exported path or the error; each becomes a notice, as the core tests show.
struct LogsExported { std::expected<std::string, AppError> outcome; friend bool operator==(const LogsExported&, const LogsExported&) = default; };
}  // namespace result

using EffectResult =
    std::variant<result::WebviewCreated, result::WebviewFailed, result::ProfilesRemoved,
                 result::PersistFailed, result::ProxyProbed, result::Authenticated,
                 result::ShortcutFailed, result::LogsExported>;

}  // namespace vardeko_core::app
