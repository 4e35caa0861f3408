#include "core/accounts/types.h"

namespace vardeko_core::accounts {

using kernel::Json;
using kernel::Read;

Json to_json(const Proxy&) { return Json::object(); }
Json to_json(const Hibernate&) { return Json::object(); }
Json to_json(MediaPolicy) { return "ask"; }
Json to_json(const Account& a) {
  Json j = Json::object();
  j["id"] = a.id.str();
  j["name"] = a.name;
  return j;
}
Json to_json(const State& s) {
  Json list = Json::array();
  for (const auto& a : s.accounts) list.push_back(to_json(a));
  Json j = Json::object();
  j["accounts"] = list;
  j["purgeQueue"] = Json::array();
  return j;
}
Json to_json(const AccountsView& v) {
  Json list = Json::array();
  for (const auto& a : v.accounts) list.push_back(to_json(a));
  Json j = Json::object();
  j["accounts"] = list;
  return j;
}

namespace {
std::string unsupported() { return "not readable yet"; }
}  // namespace

Read<ProxyKind> read_proxy_kind(const Json&) { return std::unexpected(unsupported()); }
Read<Hibernate> read_hibernate(const Json&) { return std::unexpected(unsupported()); }
Read<MediaPolicy> read_media(const Json&) { return std::unexpected(unsupported()); }
Read<Proxy> read_proxy(const Json&) { return std::unexpected(unsupported()); }
Read<Account> read_account(const Json&) { return std::unexpected(unsupported()); }
Read<State> read_state(const Json&) { return std::unexpected(unsupported()); }
Read<AccountPatch> read_account_patch(const Json&) { return std::unexpected(unsupported()); }
Read<ProxyInput> read_proxy_input(const Json&) { return std::unexpected(unsupported()); }

}  // namespace vardeko_core::accounts
