// Any byte string as the accounts section of a state file, as a front-end patch
// or proxy object, and as a typed address: readers must refuse or accept without
// crashing, a state they accept must come back unchanged through its written
// form, and commands built from accepted input must keep it that way.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "core/accounts/accounts.h"
#include "core/recipes/rules.h"

namespace {

using namespace vardeko_core;

void check_round_trip(const accounts::State& state) {
  auto back = accounts::read_state(kernel::parse(kernel::dump(accounts::to_json(state))).value());
  if (!back || *back != state) std::abort();
  (void)kernel::dump(accounts::to_json(state.view()));
}

void addresses(std::string_view text) {
  static const recipes::Catalog catalog = recipes::Catalog::builtin();
  auto normal = recipes::normalize_url(text);
  if (normal && recipes::normalize_url(*normal) != normal) std::abort();
  if (auto target = recipes::Url::parse(text)) {
    for (const auto& r : catalog.recipes) (void)recipes::popup_target(r, r.url, *target);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  addresses(input);

  auto json = kernel::parse(input);
  if (!json) return 0;
  auto patch = accounts::read_account_patch(*json);
  auto proxy = accounts::read_proxy_input(*json);
  auto state = accounts::read_state(*json);
  if (!state) return 0;
  check_round_trip(*state);

  // Commands on whatever the file held, with the input's own payloads.
  static const recipes::Catalog catalog = recipes::Catalog::builtin();
  const app::Ctx ctx{catalog, 1'700'000'000'000, {}};
  const auto id = state->accounts.empty() ? accounts::AccountId("x") : state->accounts[0].id;
  if (patch) (void)accounts::handle(*state, accounts::cmd::Update{id, *patch}, ctx);
  if (proxy) (void)accounts::handle(*state, accounts::cmd::SetProxy{id, *proxy}, ctx);
  (void)accounts::handle(*state, accounts::cmd::PurgeExpired{}, ctx);
  check_round_trip(*state);
  return 0;
}
