#pragma once
// The state the benchmarks start from: n Zalo accounts, "account-0",
// "account-1", …, each with a web data store of its own.
#include <cstdint>
#include <memory>
#include <string>
#include <utility>

#include "core/app/core.h"

namespace vardeko_bench {

namespace core = vardeko_core;

inline core::kernel::AccountId account_id(int i) {
  return core::kernel::AccountId("account-" + std::to_string(i));
}

inline core::app::Persisted zalo_accounts(int n) {
  core::app::Persisted p = core::app::Persisted::make_default();
  for (int i = 0; i < n; ++i) {
    core::accounts::Account a;
    a.id = account_id(i);
    a.recipe = "zalo";
    a.name = "Zalo " + std::to_string(i);
    a.url = "https://chat.zalo.me/";
    core::kernel::Uuid bytes{};
    bytes[0] = static_cast<std::uint8_t>(i);
    bytes[1] = static_cast<std::uint8_t>(i >> 8);
    a.profile = core::kernel::ProfileId(bytes);
    p.accounts.accounts.push_back(std::move(a));
  }
  return p;
}

// A core over the state with the built-in recipes, booted at `now`.
inline std::unique_ptr<core::app::Core> booted_core(core::app::Persisted p, std::uint64_t now) {
  auto c = std::make_unique<core::app::Core>(
      std::move(p),
      std::make_shared<const core::recipes::Catalog>(core::recipes::Catalog::builtin()));
  c->handle(core::app::command::Boot{}, now);
  return c;
}

}  // namespace vardeko_bench
