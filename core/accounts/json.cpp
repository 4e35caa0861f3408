/*
 * Converts the accounts section to and from kernel::Json. The writers share write_account_fields,
 * so the stored State and the AccountsView list emit the same keys in the same order, with the
 * view leaving out the profile. The readers are lists of kernel::read_record fields: required keys
 * must be present, optional keys fill std::optional members, and defaulted keys keep the member's
 * default when absent. Enumerations are written as names taken from fixed tables indexed by the
 * enum value, and read back through read_variant_name on the same tables.
 */
#include <array>
#include <string_view>

#include "core/accounts/types.h"

namespace vardeko_core::accounts {

using kernel::Json;
using kernel::Read;

namespace {

// to_json indexes these tables by the enum value, and the readers cast the found index back, so
// entry i must name enumerator i.
constexpr std::array<std::string_view, 2> kProxyKinds{"http", "socks5"};
constexpr std::array<std::string_view, 3> kMediaPolicies{"ask", "allow", "deny"};
constexpr std::array<std::string_view, 2> kHibernateKinds{"never", "afterIdle"};

// An empty optional is written as JSON null, so the key is still present.
template <class T>
Json optional_json(const std::optional<T>& value) {
  return value ? Json(*value) : Json(nullptr);
}

// Everything of an account but its profile, in the key order both forms share.
void write_account_fields(Json& j, const Account& a, bool with_profile) {
  j["id"] = a.id.str();
  j["recipe"] = a.recipe;
  j["name"] = a.name;
  j["url"] = a.url;
  // The profile is written between url and createdAt, and only in the stored form.
  if (with_profile) j["profile"] = a.profile.hyphenated();
  j["createdAt"] = a.created_at;
  j["trashedAt"] = optional_json(a.trashed_at);
  j["group"] = optional_json(a.group);
  j["hibernate"] = to_json(a.hibernate);
  // Proxy holds only the has_password flag, so no password text is written here.
  j["proxy"] = a.proxy ? to_json(*a.proxy) : Json(nullptr);
  j["openExternal"] = a.open_external;
  j["zoom"] = a.zoom;
  j["media"] = to_json(a.media);
  j["customCss"] = a.custom_css;
  j["customJs"] = a.custom_js;
}

Json account_list(const std::vector<Account>& accounts, bool with_profile) {
  Json list = Json::array();
  for (const auto& a : accounts) {
    Json j = Json::object();
    write_account_fields(j, a, with_profile);
    list.push_back(std::move(j));
  }
  return list;
}

// `fields` is either the whole object or the array elements after the tag, whichever
// read_hibernate passes in.
Read<HibernateAfterIdle> read_after_idle(const Json& fields) {
  HibernateAfterIdle h;
  if (auto err = kernel::read_record(
          fields, {.expecting = "struct variant Hibernate::AfterIdle"},
          {kernel::required("minutes", h.minutes, kernel::read_int<std::uint32_t>)}))
    return std::unexpected(*err);
  return h;
}

}  // namespace

Json to_json(ProxyKind kind) { return std::string(kProxyKinds[static_cast<std::size_t>(kind)]); }

Json to_json(const Proxy& p) {
  Json j = Json::object();
  j["kind"] = to_json(p.kind);
  j["host"] = p.host;
  j["port"] = p.port;
  j["username"] = optional_json(p.username);
  j["hasPassword"] = p.has_password;
  return j;
}

// HibernateNever gives {"kind":"never"}; an idle time of 3 minutes gives
// {"kind":"afterIdle","minutes":3}.
Json to_json(const Hibernate& hibernate) {
  Json j = Json::object();
  std::visit(
      [&](const auto& h) {
        using H = std::decay_t<decltype(h)>;
        if constexpr (std::is_same_v<H, HibernateNever>) {
          j["kind"] = "never";
        } else {
          j["kind"] = "afterIdle";
          j["minutes"] = h.minutes;
        }
      },
      hibernate);
  return j;
}

Json to_json(MediaPolicy media) { return std::string(kMediaPolicies[static_cast<std::size_t>(media)]); }

Json to_json(const Account& account) {
  Json j = Json::object();
  write_account_fields(j, account, true);
  return j;
}

Json to_json(const State& state) {
  Json queue = Json::array();
  for (const auto& p : state.purge_queue) queue.push_back(p.hyphenated());
  Json j = Json::object();
  j["accounts"] = account_list(state.accounts, true);
  j["purgeQueue"] = std::move(queue);
  return j;
}

// The view's list has no profiles and the view has no purge queue.
Json to_json(const AccountsView& view) {
  Json j = Json::object();
  j["accounts"] = account_list(view.accounts, false);
  return j;
}

Read<ProxyKind> read_proxy_kind(const Json& value) {
  auto i = kernel::read_variant_name(value, kProxyKinds);
  if (!i) return std::unexpected(i.error());
  return static_cast<ProxyKind>(*i);
}

Read<MediaPolicy> read_media(const Json& value) {
  auto i = kernel::read_variant_name(value, kMediaPolicies);
  if (!i) return std::unexpected(i.error());
  return static_cast<MediaPolicy>(*i);
}

// {"kind": …, other fields…}, or the array form [kind, other fields…].
Read<Hibernate> read_hibernate(const Json& value) {
  const Json* tag = nullptr;
  // Filled only in the array form, with every element after the tag.
  Json rest = Json::array();
  if (value.is_object()) {
    auto it = value.find("kind");
    if (it == value.end()) return std::unexpected(kernel::missing_field("kind"));
    tag = &*it;
  } else if (value.is_array()) {
    // An empty array has no tag to read.
    if (value.empty())
      return std::unexpected(kernel::invalid_length(0, "internally tagged enum Hibernate"));
    tag = &value[0];
    for (std::size_t i = 1; i < value.size(); ++i) rest.push_back(value[i]);
  } else {
    return std::unexpected(kernel::invalid_type(value, "internally tagged enum Hibernate"));
  }

  auto kind = kernel::read_variant_name(*tag, kHibernateKinds);
  if (!kind) return std::unexpected(kind.error());
  // The object form passes the whole object, "kind" included, to the field reader.
  const Json& fields = value.is_object() ? value : rest;
  // Index 0 is "never". In the array form any element after the tag is refused, so ["never", 1]
  // fails with length 1.
  if (*kind == 0) {
    if (fields.is_array() && !fields.empty())
      return std::unexpected(kernel::invalid_length(fields.size(), "0 elements in sequence"));
    return HibernateNever{};
  }
  // The table has only two names, so every other index is afterIdle.
  auto after = read_after_idle(fields);
  if (!after) return std::unexpected(after.error());
  return *after;
}

// hasPassword is defaulted, so a stored proxy without the key reads with Proxy's default flag.
Read<Proxy> read_proxy(const Json& value) {
  Proxy p;
  if (auto err = kernel::read_record(
          value, {.expecting = "struct Proxy"},
          {kernel::required("kind", p.kind, read_proxy_kind),
           kernel::required("host", p.host, kernel::read_string),
           kernel::required("port", p.port, kernel::read_int<std::uint16_t>),
           kernel::optional("username", p.username, kernel::read_string),
           kernel::defaulted("hasPassword", p.has_password, kernel::read_bool)}))
    return std::unexpected(*err);
  return p;
}

// The profile is required, so a view-form entry, which has no profile, does not read as an
// Account.
Read<Account> read_account(const Json& value) {
  Account a;
  if (auto err = kernel::read_record(
          value, {.expecting = "struct Account"},
          {kernel::required("id", a.id, kernel::read_account_id),
           kernel::required("recipe", a.recipe, kernel::read_string),
           kernel::required("name", a.name, kernel::read_string),
           kernel::required("url", a.url, kernel::read_string),
           kernel::required("profile", a.profile, kernel::read_profile_id),
           kernel::required("createdAt", a.created_at, kernel::read_int<std::uint64_t>),
           kernel::optional("trashedAt", a.trashed_at, kernel::read_int<std::uint64_t>),
           kernel::optional("group", a.group, kernel::read_string),
           kernel::defaulted("hibernate", a.hibernate, read_hibernate),
           kernel::optional("proxy", a.proxy, read_proxy),
           kernel::defaulted("openExternal", a.open_external, kernel::read_bool),
           kernel::defaulted("zoom", a.zoom, kernel::read_int<std::uint16_t>),
           kernel::defaulted("media", a.media, read_media),
           kernel::defaulted("customCss", a.custom_css, kernel::read_string),
           kernel::defaulted("customJs", a.custom_js, kernel::read_string)}))
    return std::unexpected(*err);
  return a;
}

// Both keys are defaulted, so {} reads as an empty State.
Read<State> read_state(const Json& value) {
  State s;
  auto accounts = [](const Json& j) { return kernel::read_list<Account>(j, read_account); };
  auto queue = [](const Json& j) { return kernel::read_list<ProfileId>(j, kernel::read_profile_id); };
  if (auto err = kernel::read_record(value, {.expecting = "struct State"},
                                     {kernel::defaulted("accounts", s.accounts, accounts),
                                      kernel::defaulted("purgeQueue", s.purge_queue, queue)}))
    return std::unexpected(*err);
  return s;
}

// Every key is optional, and a missing or null key means the field is not changed. The handler
// tests show {"group":null} changing nothing, while a blank group clears it.
Read<AccountPatch> read_account_patch(const Json& value) {
  AccountPatch p;
  if (auto err = kernel::read_record(
          value, {.expecting = "struct AccountPatch"},
          {kernel::optional("name", p.name, kernel::read_string),
           kernel::optional("group", p.group, kernel::read_string),
           kernel::optional("hibernate", p.hibernate, read_hibernate),
           kernel::optional("openExternal", p.open_external, kernel::read_bool),
           kernel::optional("zoom", p.zoom, kernel::read_int<std::uint16_t>),
           kernel::optional("media", p.media, read_media),
           kernel::optional("customCss", p.custom_css, kernel::read_string),
           kernel::optional("customJs", p.custom_js, kernel::read_string)}))
    return std::unexpected(*err);
  return p;
}

// The password is kept apart from the stored Proxy. In handle, a missing password keeps the stored
// one and "" removes it.
Read<ProxyInput> read_proxy_input(const Json& value) {
  ProxyInput p;
  if (auto err = kernel::read_record(
          value, {.expecting = "struct ProxyInput"},
          {kernel::required("kind", p.kind, read_proxy_kind),
           kernel::required("host", p.host, kernel::read_string),
           kernel::required("port", p.port, kernel::read_int<std::uint16_t>),
           kernel::optional("username", p.username, kernel::read_string),
           kernel::optional("password", p.password, kernel::read_string)}))
    return std::unexpected(*err);
  return p;
}

}  // namespace vardeko_core::accounts
