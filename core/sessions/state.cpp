/*
 * Answers questions about one account's session from the phases map: its phase, whether it is
 * awake, and whether showing it shows a page.
 */
#include "core/sessions/types.h"

namespace vardeko_core::sessions {

View State::view() const { return View{active, phases, detached}; }

std::optional<Phase> State::phase_of(const AccountId& id) const {
  auto it = phases.find(id);
  if (it == phases.end()) return std::nullopt;
  return it->second;
}

bool State::awake(const AccountId& id) const {
  auto p = phase_of(id);
  // An account with no session is not awake.
  return p && *p != Phase::Sleeping;
}

bool State::shows_page(const AccountId& id) const {
  auto p = phase_of(id);
  // Unhealthy and Crashed sessions still count as showing a page. Only Sleeping, Failed and having
  // no session at all do not.
  return p && *p != Phase::Sleeping && *p != Phase::Failed;
}

}  // namespace vardeko_core::sessions
