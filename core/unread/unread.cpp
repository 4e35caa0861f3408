#include "core/unread/unread.h"

#include <limits>

namespace vardeko_core::unread {

namespace {

std::uint32_t saturating_sum(const std::map<AccountId, std::uint32_t>& counts) {
  constexpr std::uint64_t kMax = std::numeric_limits<std::uint32_t>::max();
  std::uint64_t sum = 0;
  for (const auto& [id, c] : counts) {
    sum += c;
    if (sum >= kMax) return static_cast<std::uint32_t>(kMax);
  }
  return static_cast<std::uint32_t>(sum);
}

}  // namespace

View State::view() const { return View{counts, saturating_sum(counts)}; }

app::Step<Evt> handle(State& state, const Cmd& cmd, const accounts::State& accounts) {
  app::Step<Evt> step;
  const auto& c = std::get<cmd::TitleChanged>(cmd);
  const accounts::Account* a = accounts.find(c.id);
  // An account in the trash or opened in the system browser has no page; a
  // report still on its way from its closed page must not bring a count back.
  if (a && !a->trashed() && !a->open_external) set(state, c.id, count_from_title(c.title), step);
  return step;
}

void set(State& state, const AccountId& id, std::uint32_t count, app::Step<Evt>& step) {
  auto it = state.counts.find(id);
  const std::uint32_t before = it == state.counts.end() ? 0 : it->second;
  if (before == count) return;
  if (count == 0)
    state.counts.erase(it);
  else
    state.counts.insert_or_assign(id, count);
  step.view_changed = true;
  step.events.push_back(evt::Changed{id, count});
  // The badge follows the total; a change hidden by saturation asks for none.
  const std::uint32_t total = saturating_sum(state.counts);
  if (total != state.total) {
    state.total = total;
    step.effects.push_back(app::effect::SetBadge{total});
  }
}

}  // namespace vardeko_core::unread
