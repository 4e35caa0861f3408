/*
 * Decides which modules answer an event from another module, and in what order, and returns one
 * Reaction per answering module, tagged with its Module. Account events reach sessions, unread,
 * notifications and network, in that order; a bridge heartbeat reaches sessions and any other
 * bridge event reaches notifications; security events reach sessions. Events of the remaining
 * modules get no reaction. Each module's Step is lifted to Step<Event> so the caller can handle
 * every reaction the same way.
 */
#include "core/app/reactions.h"

#include "core/app/lift.h"
#include "core/kernel/overloaded.h"
#include "core/notifications/notifications.h"
#include "core/sessions/sessions.h"
#include "core/unread/unread.h"

namespace vardeko_core::app::reactions {

using kernel::overloaded;

namespace {

// Unread counts follow the account's page: an account in the trash, purged,
// or switched to the system browser has no page, so its count drops to 0.
Step<Event> unread_reaction(ReactCtx& rc, const accounts::Evt& e) {
  // The step stays empty for Created and Restored.
  Step<unread::Evt> step;
  std::visit(overloaded{
                 [&](const accounts::evt::Trashed& t) { unread::set(rc.unread, t.id, 0, step); },
                 [&](const accounts::evt::Purged& p) { unread::set(rc.unread, p.id, 0, step); },
                 [&](const accounts::evt::Updated& u) {
                   const accounts::Account* a = rc.accounts.find(u.id);
                   // find gives null for an unknown id, and then nothing is set; only an account
                   // that now opens externally loses its count.
                   if (a && a->open_external) unread::set(rc.unread, u.id, 0, step);
                 },
                 [](const accounts::evt::Created&) {},
                 [](const accounts::evt::Restored&) {},
             },
             e);
  return lift(std::move(step));
}

// A purged account, or one whose web view is rebuilt (a proxy change among
// them), forgets its last proxy test.
Step<Event> network_reaction(ReactCtx& rc, const accounts::Evt& e) {
  Step<network::Evt> step;
  const AccountId* id = std::visit(overloaded{
                                       [](const accounts::evt::Purged& p) { return &p.id; },
                                       [](const accounts::evt::Updated& u) {
                                         // An update that keeps the web view keeps its probe.
                                         return u.recreate ? &u.id : nullptr;
                                       },
                                       [](const auto&) -> const AccountId* { return nullptr; },
                                   },
                                   e);
  // erase returns how many entries it removed, so an account that was never tested yields an empty
  // step instead of a view change.
  if (id && rc.probes.erase(*id) > 0) step.view_changed = true;
  return lift(std::move(step));
}

}  // namespace

std::vector<Reaction> react(ReactCtx& rc, const Event& event, const Ctx& ctx) {
  std::vector<Reaction> out;
  // Each lambda runs the module's handler when its result is pushed, so the handlers run, and
  // change their state, in the order of the pushes below.
  auto sessions_step = [&] {
    return Reaction{Module::Sessions,
                    lift(sessions::on_event(rc.sessions, event, rc.accounts, ctx))};
  };
  auto notifications_step = [&] {
    return Reaction{Module::Notifications,
                    lift(notifications::on_event(rc.notifications, event, rc.accounts, rc.locked,
                                                 ctx))};
  };
  std::visit(overloaded{
                 [&](const accounts::Evt& e) {
                   out.push_back(sessions_step());
                   out.emplace_back(Module::Unread, unread_reaction(rc, e));
                   out.push_back(notifications_step());
                   out.emplace_back(Module::Network, network_reaction(rc, e));
                 },
                 [&](const bridge::Evt& e) {
                   // Only a heartbeat goes to sessions; every other bridge event goes to
                   // notifications alone.
                   if (std::holds_alternative<bridge::evt::Heartbeat>(e))
                     out.push_back(sessions_step());
                   else
                     out.push_back(notifications_step());
                 },
                 [&](const security::Evt&) { out.push_back(sessions_step()); },
                 [](const sessions::Evt&) {},
                 [](const unread::Evt&) {},
                 [](const notifications::Evt&) {},
                 [](const settings::Evt&) {},
                 [](const network::Evt&) {},
             },
             event);
  return out;
}

}  // namespace vardeko_core::app::reactions
