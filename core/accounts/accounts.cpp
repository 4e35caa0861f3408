#include "core/accounts/accounts.h"

namespace vardeko_core::accounts {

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

std::expected<app::Step<Evt>, kernel::AppError> handle(State&, const Cmd&, const app::Ctx&) {
  return app::Step<Evt>{};
}

std::vector<app::Effect> boot_effects(const State& state) {
  app::effect::PurgeDataStores purge{state.purge_queue, {}};
  for (const auto& a : state.accounts) purge.profiles.push_back(a.profile);
  return {purge};
}

}  // namespace vardeko_core::accounts
