/*
 * Declares the accounts module's data: account records with their proxy, sleep rule and media
 * policy, and the State that holds the ordered account list and the queue of profiles awaiting
 * removal. It also declares the command and event variants the core dispatches, and the JSON
 * writers and readers for all of these. The default values on fields are the values the readers
 * give absent keys, as the JSON tests check. Every type has a defaulted ==, which the round-trip
 * tests compare with.
 */
#pragma once
// Account records, the accounts module's state, its commands and events.
#include <cstdint>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "core/kernel/id.h"
#include "core/kernel/json.h"

namespace vardeko_core::accounts {

using kernel::AccountId;
using kernel::ProfileId;

// Written as "http" and "socks5"; any other tag is a read error.
enum class ProxyKind : std::uint8_t { Http, Socks5 };

// Read and written under the keys kind, host, port, username and hasPassword; a port above 65535
// is refused.
struct Proxy {
  ProxyKind kind = ProxyKind::Http;
  std::string host;
  std::uint16_t port = 0;
  std::optional<std::string> username;
  bool has_password = false;  // the password itself lives in the keychain
  friend bool operator==(const Proxy&, const Proxy&) = default;
};

// Sleep rule of an account's web view.
struct HibernateNever {
  friend bool operator==(const HibernateNever&, const HibernateNever&) = default;
};
// Written as {"kind":"afterIdle","minutes":N}. minutes is required for this kind and must fit in
// 32 bits.
struct HibernateAfterIdle {
  std::uint32_t minutes = 0;
  friend bool operator==(const HibernateAfterIdle&, const HibernateAfterIdle&) = default;
};
using Hibernate = std::variant<HibernateNever, HibernateAfterIdle>;

// Written as "ask", "allow" and "deny"; the reader matches these exactly, so "Ask" is refused.
enum class MediaPolicy : std::uint8_t { Ask, Allow, Deny };

// Field order is both the written key order and the positions of the array form, so reordering
// fields changes the file format.
struct Account {
  AccountId id;
  std::string recipe;
  std::string name;
  std::string url;
  // Stored as a hyphenated UUID string; the view written for the front end omits it.
  ProfileId profile;
  std::uint64_t created_at = 0;
  // Set means trashed; absent is written as null.
  std::optional<std::uint64_t> trashed_at;
  std::optional<std::string> group;
  Hibernate hibernate = HibernateNever{};
  std::optional<Proxy> proxy;
  bool open_external = false;
  // The readers take any 16-bit value, while the menu's zoom steps keep results between 50 and
  // 200.
  std::uint16_t zoom = 100;
  MediaPolicy media = MediaPolicy::Ask;
  std::string custom_css;
  std::string custom_js;

  bool trashed() const { return trashed_at.has_value(); }
  friend bool operator==(const Account&, const Account&) = default;
};

// The front end's copy: every account with every field but the profile.
struct AccountsView {
  std::vector<Account> accounts;  // trashed ones included, list order
  friend bool operator==(const AccountsView&, const AccountsView&) = default;
};

struct State {
  std::vector<Account> accounts;        // display order, trashed included
  std::vector<ProfileId> purge_queue;   // stores not yet confirmed removed, oldest first

  // First account with this id, in list order.
  const Account* find(const AccountId& id) const;
  // Either overload may return null; the zoom lambda in Core::menu checks for it before use.
  Account* find(const AccountId& id);
  // The view keeps every account in list order; writing it with to_json leaves out each profile.
  AccountsView view() const;
  friend bool operator==(const State&, const State&) = default;
};

// ---- Command payloads ----------------------------------------------------

struct NewAccount {
  AccountId id;
  ProfileId profile;
  std::string recipe;
  std::string name;
  // Unlike Account's url, this one may be absent.
  std::optional<std::string> url;
  friend bool operator==(const NewAccount&, const NewAccount&) = default;
};

// Every field optional: absent (or null) leaves the account's value unchanged.
struct AccountPatch {
  // A null value reads the same as an absent key, so a patch cannot clear group to none.
  std::optional<std::string> name;
  std::optional<std::string> group;
  std::optional<Hibernate> hibernate;
  std::optional<bool> open_external;
  std::optional<std::uint16_t> zoom;
  std::optional<MediaPolicy> media;
  std::optional<std::string> custom_css;
  std::optional<std::string> custom_js;
  friend bool operator==(const AccountPatch&, const AccountPatch&) = default;
};

struct ProxyInput {
  ProxyKind kind = ProxyKind::Http;
  std::string host;
  std::uint16_t port = 0;
  std::optional<std::string> username;
  std::optional<std::string> password;  // none keeps, "" removes, other text replaces
  friend bool operator==(const ProxyInput&, const ProxyInput&) = default;
};

namespace cmd {
// command.cpp names these by index through kAccounts, so that table must follow this variant's
// order.
struct Create { NewAccount account; friend bool operator==(const Create&, const Create&) = default; };
struct Rename { AccountId id; std::string name; friend bool operator==(const Rename&, const Rename&) = default; };
struct Update { AccountId id; AccountPatch patch; friend bool operator==(const Update&, const Update&) = default; };
struct SetProxy { AccountId id; std::optional<ProxyInput> proxy; friend bool operator==(const SetProxy&, const SetProxy&) = default; };
struct Reorder { std::vector<AccountId> ids; friend bool operator==(const Reorder&, const Reorder&) = default; };
struct Trash { AccountId id; friend bool operator==(const Trash&, const Trash&) = default; };
struct Restore { AccountId id; friend bool operator==(const Restore&, const Restore&) = default; };
struct Purge { AccountId id; friend bool operator==(const Purge&, const Purge&) = default; };
struct EmptyTrash { friend bool operator==(const EmptyTrash&, const EmptyTrash&) = default; };
struct PurgeExpired { friend bool operator==(const PurgeExpired&, const PurgeExpired&) = default; };
// Built by Core::route from the ProfilesRemoved effect result.
struct ProfilesRemoved { std::vector<ProfileId> profiles; friend bool operator==(const ProfilesRemoved&, const ProfilesRemoved&) = default; };
// The keychain did not take the account's proxy password.
struct PasswordNotStored { AccountId id; friend bool operator==(const PasswordNotStored&, const PasswordNotStored&) = default; };
}  // namespace cmd

using Cmd = std::variant<cmd::Create, cmd::Rename, cmd::Update, cmd::SetProxy, cmd::Reorder,
                         cmd::Trash, cmd::Restore, cmd::Purge, cmd::EmptyTrash,
                         cmd::PurgeExpired, cmd::ProfilesRemoved, cmd::PasswordNotStored>;

namespace evt {
struct Created { AccountId id; friend bool operator==(const Created&, const Created&) = default; };
// recreate: the account's web view must be built anew.
struct Updated { AccountId id; bool recreate = false; friend bool operator==(const Updated&, const Updated&) = default; };
struct Trashed { AccountId id; friend bool operator==(const Trashed&, const Trashed&) = default; };
struct Restored { AccountId id; friend bool operator==(const Restored&, const Restored&) = default; };
struct Purged { AccountId id; ProfileId profile; friend bool operator==(const Purged&, const Purged&) = default; };
}  // namespace evt

using Evt = std::variant<evt::Created, evt::Updated, evt::Trashed, evt::Restored, evt::Purged>;

// ---- JSON ----------------------------------------------------------------

kernel::Json to_json(ProxyKind kind);
kernel::Json to_json(const Proxy& proxy);
kernel::Json to_json(const Hibernate& hibernate);
kernel::Json to_json(MediaPolicy media);
kernel::Json to_json(const Account& account);
// The state file's "accounts" section: {"accounts": […], "purgeQueue": […]}.
kernel::Json to_json(const State& state);
// {"accounts": [AccountView…]}: every field but the profile.
kernel::Json to_json(const AccountsView& view);

kernel::Read<ProxyKind> read_proxy_kind(const kernel::Json& value);
kernel::Read<Hibernate> read_hibernate(const kernel::Json& value);
kernel::Read<MediaPolicy> read_media(const kernel::Json& value);
kernel::Read<Proxy> read_proxy(const kernel::Json& value);
// Takes either an object, whose keys may come in any order and may include unknown ones, or an
// array in field order. On failure it returns one message naming the first problem found.
kernel::Read<Account> read_account(const kernel::Json& value);
kernel::Read<State> read_state(const kernel::Json& value);
kernel::Read<AccountPatch> read_account_patch(const kernel::Json& value);
kernel::Read<ProxyInput> read_proxy_input(const kernel::Json& value);

}  // namespace vardeko_core::accounts
