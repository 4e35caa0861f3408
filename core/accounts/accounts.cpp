/*
 * Applies account commands to the list of accounts held in State. handle dispatches each command
 * to a helper that checks its input, changes State in place and returns a Step listing events and
 * effects and whether to persist and redraw, or returns an AppError. Every failing check runs
 * before the first change, so an error leaves State as it was. Purging moves an account's profile
 * into purge_queue; boot_effects hands that queue out for deletion, and profiles_removed drops the
 * profiles whose data is gone. Proxy passwords are never stored here: they go out as StoreSecret
 * effects, and only has_password records them.
 */
#include "core/accounts/accounts.h"

#include <algorithm>
#include <limits>

#include "core/kernel/overloaded.h"
#include "core/kernel/text.h"

namespace vardeko_core::accounts {

namespace {

using kernel::AppError;
using kernel::ErrorCode;
using kernel::overloaded;
using Result = std::expected<app::Step<Evt>, AppError>;

// Names and groups are limited in scalars as counted by kernel::scalar_count, while custom CSS/JS
// and the proxy host are limited in bytes.
constexpr std::size_t kMaxNameScalars = 60;
constexpr std::size_t kMaxGroupScalars = 40;
constexpr std::uint16_t kMinZoom = 50;
constexpr std::uint16_t kMaxZoom = 200;
constexpr std::size_t kMaxCustomBytes = 50'000;
constexpr std::size_t kMaxProxyHostBytes = 253;

std::unexpected<AppError> fail(ErrorCode code) { return std::unexpected(AppError(code)); }

// The trimmed name, or invalid_name when it is empty or too long.
std::expected<std::string, AppError> checked_name(std::string_view name) {
  std::string_view t = kernel::trim(name);
  if (t.empty() || kernel::scalar_count(t) > kMaxNameScalars) return fail(ErrorCode::InvalidName);
  return std::string(t);
}

// Name given to an account created without one: the recipe's name, numbered
// from the second account of that recipe on (trashed ones count).
std::string automatic_name(const State& state, const recipes::Recipe& recipe) {
  // Trashed accounts of the recipe count too. For example, with none the name is "Zalo", with one
  // it is "Zalo 2", and with two it is "Zalo 3".
  auto n = std::count_if(state.accounts.begin(), state.accounts.end(),
                         [&](const Account& a) { return a.recipe == recipe.id; });
  if (n == 0) return recipe.name;
  return recipe.name + " " + std::to_string(n + 1);
}

Result create(State& state, const NewAccount& input, const app::Ctx& ctx) {
  const recipes::Recipe* recipe = ctx.catalog.find(input.recipe);
  if (!recipe) return std::unexpected(AppError(ErrorCode::UnknownRecipe, input.recipe));
  // The recipe resolves the start URL from the requested one, and its error is passed up
  // unchanged.
  auto url = ctx.catalog.start_url(input.recipe, input.url);
  if (!url) return std::unexpected(url.error());

  // A blank name takes the automatic one, which skips the length check; a given name is only
  // trimmed and then measured.
  std::string name(kernel::trim(input.name));
  if (name.empty()) {
    name = automatic_name(state, *recipe);
  } else if (kernel::scalar_count(name) > kMaxNameScalars) {
    return fail(ErrorCode::InvalidName);
  }

  Account a;
  a.id = input.id;
  a.recipe = input.recipe;
  a.name = std::move(name);
  a.url = std::move(*url);
  a.profile = input.profile;
  a.created_at = ctx.now;
  state.accounts.push_back(std::move(a));
  return app::Step<Evt>::changed(evt::Created{input.id});
}

Result rename(State& state, const cmd::Rename& c) {
  auto name = checked_name(c.name);
  if (!name) return std::unexpected(name.error());
  // The name is checked before the lookup, so a bad name reports InvalidName even for an unknown
  // id.
  Account* a = state.find(c.id);
  if (!a) return fail(ErrorCode::AccountNotFound);
  a->name = std::move(*name);
  return app::Step<Evt>::changed(evt::Updated{c.id, false});
}

// The patch's own bounds, checked before the account is looked up.
std::optional<AppError> check_patch(const AccountPatch& p) {
  if (p.name && !checked_name(*p.name)) return AppError(ErrorCode::InvalidName);
  const AppError bad(ErrorCode::InvalidSetting);
  if (p.group && kernel::scalar_count(kernel::trim(*p.group)) > kMaxGroupScalars) return bad;
  if (p.zoom && (*p.zoom < kMinZoom || *p.zoom > kMaxZoom)) return bad;
  if (p.hibernate) {
    auto* after = std::get_if<HibernateAfterIdle>(&*p.hibernate);
    if (after && after->minutes == 0) return bad;
  }
  if (p.custom_css && p.custom_css->size() > kMaxCustomBytes) return bad;
  if (p.custom_js && p.custom_js->size() > kMaxCustomBytes) return bad;
  return std::nullopt;
}

Result update(State& state, const cmd::Update& c) {
  if (auto err = check_patch(c.patch)) return std::unexpected(*err);
  Account* a = state.find(c.id);
  if (!a) return fail(ErrorCode::AccountNotFound);

  // The copy lets a patch that sets values to what they already were count as no change.
  const Account before = *a;
  const AccountPatch& p = c.patch;
  if (p.name) a->name = kernel::trimmed(*p.name);
  if (p.group) {
    std::string g = kernel::trimmed(*p.group);
    // A group that is blank after trimming clears the group rather than storing an empty string.
    a->group = g.empty() ? std::nullopt : std::optional(std::move(g));
  }
  if (p.hibernate) a->hibernate = *p.hibernate;
  if (p.open_external) a->open_external = *p.open_external;
  if (p.zoom) a->zoom = *p.zoom;
  if (p.media) a->media = *p.media;
  if (p.custom_css) a->custom_css = *p.custom_css;
  if (p.custom_js) a->custom_js = *p.custom_js;

  // An empty Step means nothing is persisted or redrawn.
  if (*a == before) return app::Step<Evt>{};
  // The flag in Updated is true only for media or custom CSS/JS changes; name, group, zoom,
  // hibernate and open_external changes leave it false.
  bool recreate = a->media != before.media || a->custom_css != before.custom_css ||
                  a->custom_js != before.custom_js;
  return app::Step<Evt>::changed(evt::Updated{c.id, recreate});
}

bool proxy_host_char(char ch) {
  return (ch >= 'a' && ch <= 'z') || (ch >= 'A' && ch <= 'Z') || (ch >= '0' && ch <= '9') ||
         ch == '.' || ch == '-' || ch == ':' || ch == '[' || ch == ']';
}

Result set_proxy(State& state, const cmd::SetProxy& c) {
  Account* a = state.find(c.id);
  if (!a) return fail(ErrorCode::AccountNotFound);

  // has_password carries over into the new proxy, so editing host or port without sending a
  // password keeps the stored one.
  const bool had_password = a->proxy && a->proxy->has_password;
  std::vector<app::Effect> effects;
  std::optional<Proxy> next;
  // Removing the proxy also deletes a stored password, and does nothing in the keychain when none
  // was stored.
  if (!c.proxy) {
    if (had_password) effects.push_back(app::effect::StoreSecret{c.id, std::nullopt});
  } else {
    const ProxyInput& in = *c.proxy;
    std::string_view host = kernel::trim(in.host);
    if (host.empty() || host.size() > kMaxProxyHostBytes ||
        !std::all_of(host.begin(), host.end(), proxy_host_char))
      return fail(ErrorCode::InvalidProxy);
    if (in.port == 0) return fail(ErrorCode::InvalidProxy);

    Proxy p{in.kind, std::string(host), in.port, std::nullopt, had_password};
    if (in.username) {
      std::string user = kernel::trimmed(*in.username);
      if (!user.empty()) p.username = std::move(user);
    }
    // No password leaves the flag as it was; an empty one clears it and deletes any stored secret;
    // a non-empty one is sent to be stored.
    if (in.password) {
      if (in.password->empty()) {
        p.has_password = false;
        if (had_password) effects.push_back(app::effect::StoreSecret{c.id, std::nullopt});
      } else {
        p.has_password = true;
        effects.push_back(app::effect::StoreSecret{c.id, *in.password});
      }
    }
    next = std::move(p);
  }

  // Any secret effect counts as a change, so re-entering the same password with identical settings
  // still stores it and reports Updated.
  const bool changed = a->proxy != next || !effects.empty();
  a->proxy = std::move(next);
  if (!changed) return app::Step<Evt>{};
  auto step = app::Step<Evt>::changed(evt::Updated{c.id, true});
  step.effects = std::move(effects);
  return step;
}

// The account must not claim a password the keychain does not hold: the web
// view and the probe would sign in to the proxy with an empty one.
Result password_not_stored(State& state, const AccountId& id) {
  Account* a = state.find(id);
  // Unknown ids and accounts without a claimed password are a no-op, so this can be sent again
  // without harm.
  if (!a || !a->proxy || !a->proxy->has_password) return app::Step<Evt>{};
  a->proxy->has_password = false;
  return app::Step<Evt>::changed(evt::Updated{id, false});
}

Result reorder_accounts(State& state, const cmd::Reorder& c) {
  std::vector<AccountId> before;
  before.reserve(state.accounts.size());
  for (const auto& a : state.accounts) before.push_back(a.id);
  reorder(state.accounts, c.ids);
  // The order is compared by id only; if it is unchanged, no persist or redraw is asked for.
  bool moved = !std::equal(before.begin(), before.end(), state.accounts.begin(),
                           state.accounts.end(),
                           [](const AccountId& id, const Account& a) { return id == a.id; });
  if (!moved) return app::Step<Evt>{};
  app::Step<Evt> step;
  // Reordering raises no event and only needs saving and redrawing.
  step.persist = true;
  step.view_changed = true;
  return step;
}

Result trash(State& state, const AccountId& id, std::uint64_t now) {
  Account* a = state.find(id);
  if (!a) return fail(ErrorCode::AccountNotFound);
  if (a->trashed()) return fail(ErrorCode::AlreadyInTrash);
  // trashed_at is when the trash retention period used by expired starts.
  a->trashed_at = now;
  return app::Step<Evt>::changed(evt::Trashed{id});
}

Result restore(State& state, const AccountId& id) {
  Account* a = state.find(id);
  if (!a) return fail(ErrorCode::AccountNotFound);
  if (!a->trashed()) return fail(ErrorCode::NotInTrash);
  a->trashed_at.reset();
  return app::Step<Evt>::changed(evt::Restored{id});
}

Result purge(State& state, const AccountId& id) {
  const Account* a = state.find(id);
  if (!a) return fail(ErrorCode::AccountNotFound);
  if (!a->trashed()) return fail(ErrorCode::NotInTrash);
  // Only trashed accounts go: a hand-edited state file may hold a second,
  // live account under the same id, and its data must survive.
  return purge_where(state, [&](const Account& x) { return x.id == id && x.trashed(); });
}

bool expired(const Account& a, std::uint64_t now) {
  if (!a.trashed_at) return false;
  // A clock that went backwards gives age 0 instead of wrapping. For example, trashed_at 1000 and
  // now 900 gives 0, so the account is not expired.
  std::uint64_t age = now > *a.trashed_at ? now - *a.trashed_at : 0;
  return age >= kTrashRetentionMs;
}

Result profiles_removed(State& state, const std::vector<ProfileId>& removed) {
  auto before = state.purge_queue.size();
  // Persist is requested only when at least one queued profile was actually removed.
  std::erase_if(state.purge_queue, [&](const ProfileId& p) {
    return std::find(removed.begin(), removed.end(), p) != removed.end();
  });
  app::Step<Evt> step;
  step.persist = state.purge_queue.size() < before;
  return step;
}

}  // namespace

// The search is linear and returns the first match, so a duplicate id resolves to the earlier
// account.
const Account* State::find(const AccountId& id) const {
  for (const auto& a : accounts)
    if (a.id == id) return &a;
  return nullptr;
}

Account* State::find(const AccountId& id) {
  for (auto& a : accounts)
    if (a.id == id) return &a;
  return nullptr;
}

AccountsView State::view() const { return AccountsView{accounts}; }

void reorder(std::vector<Account>& accounts, const std::vector<AccountId>& ids) {
  // Listed accounts sort by their position in ids, and unlisted ones get the largest key so they
  // go last. stable_sort keeps the unlisted ones in their old relative order. For example, A,B,C
  // with ids [C,A] becomes C,A,B.
  auto key = [&](const Account& a) {
    auto it = std::find(ids.begin(), ids.end(), a.id);
    return it == ids.end() ? std::numeric_limits<std::size_t>::max()
                           : static_cast<std::size_t>(it - ids.begin());
  };
  std::stable_sort(accounts.begin(), accounts.end(),
                   [&](const Account& x, const Account& y) { return key(x) < key(y); });
}

app::Step<Evt> purge_where(State& state, const std::function<bool(const Account&)>& selected) {
  app::Step<Evt> step;
  // The survivors are rebuilt into a new vector; every selected account queues its profile, has
  // its stored password deleted if it claims one, and raises Purged.
  std::vector<Account> kept;
  kept.reserve(state.accounts.size());
  for (auto& a : state.accounts) {
    if (!selected(a)) {
      kept.push_back(std::move(a));
      continue;
    }
    state.purge_queue.push_back(a.profile);
    if (a.proxy && a.proxy->has_password)
      step.effects.push_back(app::effect::StoreSecret{a.id, std::nullopt});
    step.events.push_back(evt::Purged{a.id, a.profile});
  }
  state.accounts = std::move(kept);
  // Persist and redraw are requested only when at least one account was purged.
  if (!step.events.empty()) {
    step.persist = true;
    step.view_changed = true;
  }
  return step;
}

std::expected<app::Step<Evt>, kernel::AppError> handle(State& state, const Cmd& command,
                                                       const app::Ctx& ctx) {
  // The EmptyTrash and PurgeExpired branches name Result because purge_where returns a bare Step,
  // which must convert to the expected type that the other branches return.
  return std::visit(
      overloaded{
          [&](const cmd::Create& c) { return create(state, c.account, ctx); },
          [&](const cmd::Rename& c) { return rename(state, c); },
          [&](const cmd::Update& c) { return update(state, c); },
          [&](const cmd::SetProxy& c) { return set_proxy(state, c); },
          [&](const cmd::Reorder& c) { return reorder_accounts(state, c); },
          [&](const cmd::Trash& c) { return trash(state, c.id, ctx.now); },
          [&](const cmd::Restore& c) { return restore(state, c.id); },
          [&](const cmd::Purge& c) { return purge(state, c.id); },
          [&](const cmd::EmptyTrash&) -> Result {
            return purge_where(state, [](const Account& a) { return a.trashed(); });
          },
          [&](const cmd::PurgeExpired&) -> Result {
            return purge_where(state, [&](const Account& a) { return expired(a, ctx.now); });
          },
          [&](const cmd::ProfilesRemoved& c) { return profiles_removed(state, c.profiles); },
          [&](const cmd::PasswordNotStored& c) { return password_not_stored(state, c.id); },
      },
      command);
}

std::vector<app::Effect> boot_effects(const State& state) {
  // The effect carries the queued profiles and, in its profiles list, the profile of every account
  // still held, trashed ones included.
  app::effect::PurgeDataStores purge{state.purge_queue, {}};
  for (const auto& a : state.accounts) purge.profiles.push_back(a.profile);
  return {purge};
}

}  // namespace vardeko_core::accounts
