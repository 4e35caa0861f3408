/*
 * Core owns every module's state and turns one Command into one Output. `handle` records the
 * environment from Boot or Tick, then dispatches the command to its module, turning menu commands
 * and effect results into module commands first. It then drains the resulting events breadth first
 * through the reactions, and each reaction may queue further events. Every step is merged into a
 * Turn, which gathers events, effects, notices, the persist flag and the list of changed modules.
 * Once the queue is empty, the tray and each changed module's UI slice are emitted, and every UI
 * message is numbered from `rev`. `snapshot` and `persisted` read the current state for the front
 * end and for the state file.
 */
#include "core/app/core.h"

#include <algorithm>

#include "core/accounts/accounts.h"
#include "core/app/lift.h"
#include "core/app/reactions.h"
#include "core/bridge/bridge.h"
#include "core/kernel/overloaded.h"
#include "core/network/network.h"
#include "core/notifications/notifications.h"
#include "core/security/security.h"
#include "core/sessions/sessions.h"
#include "core/settings/settings.h"
#include "core/unread/unread.h"

namespace vardeko_core::app {

using kernel::overloaded;

// Steps only append. persist stays true once any step sets it, and a module is recorded once per
// turn in first-change order, which is the order of its StateChanged messages.
void Turn::take(Module module, Step<Event> step) {
  for (auto& e : step.events) queue.push_back(std::move(e));
  for (auto& e : step.effects) effects.push_back(std::move(e));
  for (auto& n : step.notices) notices.push_back(std::move(n));
  persist = persist || step.persist;
  if (step.view_changed &&
      std::find(changed_modules.begin(), changed_modules.end(), module) == changed_modules.end())
    changed_modules.push_back(module);
}

namespace {

// Merges a handler's result: a refusal becomes the turn's error and nothing
// of that handler enters the turn.
template <class E>
void take_result(Turn& turn, Module module, std::expected<Step<E>, AppError> result) {
  // Only the latest refusal in a turn is kept as its error.
  if (!result) {
    turn.error = std::move(result.error());
    return;
  }
  // `lift` turns the handler's Step<E> into the Step<Event> that the turn takes.
  turn.take(module, lift(std::move(*result)));
}

}  // namespace

// Only last_active is kept from the persisted sessions; the sessions, unread, bridge and probe
// states start default. A null catalog is replaced with an empty one, so `*catalog` in handle
// always has an object.
Core::Core(Persisted p, std::shared_ptr<const recipes::Catalog> c)
    : accounts(std::move(p.accounts)),
      notifications(std::move(p.notifications)),
      settings(std::move(p.settings)),
      security(std::move(p.security)),
      last_active(std::move(p.sessions.last_active)),
      catalog(c ? std::move(c) : std::make_shared<const recipes::Catalog>()) {}

Output Core::handle(Command command, std::uint64_t now) {
  // Only Boot and Tick change env; every other command runs with the env of the last one.
  if (auto* boot = std::get_if<command::Boot>(&command)) env = boot->env;
  if (auto* tick = std::get_if<command::Tick>(&command)) env = tick->env;
  const Ctx ctx{*catalog, now, env};
  Turn turn;

  dispatch(std::move(command), ctx, turn);

  // Reactions, breadth first through one queue.
  while (!turn.queue.empty()) {
    // Events taken from the front while reactions append at the back give breadth-first order;
    // each event goes to turn.events after its reactions are taken.
    Event event = std::move(turn.queue.front());
    turn.queue.pop_front();
    reactions::ReactCtx rc{accounts, sessions, unread, notifications, probes, security.locked};
    for (auto& [module, step] : reactions::react(rc, event, ctx)) turn.take(module, std::move(step));
    turn.events.push_back(std::move(event));
  }

  // The tray and the slices are built only when a module's view changed or Boot asked for a full
  // refresh.
  if (!turn.changed_modules.empty() || turn.full_refresh) {
    // Only these modules feed the tray, so a turn that changes only Settings, for instance, does
    // not rebuild it.
    const bool feeds_tray = std::any_of(
        turn.changed_modules.begin(), turn.changed_modules.end(), [](Module m) {
          return m == Module::Accounts || m == Module::Unread || m == Module::Notifications ||
                 m == Module::Security;
        });
    if (turn.full_refresh || feeds_tray) {
      TrayView view = tray_view(now);
      // The tray is sent only when it differs from the last one sent; the first time there is
      // none, so it is always sent.
      if (!tray || !(*tray == view)) {
        tray = view;
        turn.effects.push_back(effect::UpdateTray{std::move(view)});
      }
    }
    for (Module m : turn.changed_modules) {
      // Each message takes the next rev; Bridge yields no slice, so it produces neither a message
      // nor a number.
      if (auto s = slice(m)) turn.ui.push_back(ui::StateChanged{++rev, std::move(*s)});
    }
  }
  // Notices go out even when no module changed, numbered after the state messages.
  for (auto& n : turn.notices) turn.ui.push_back(ui::NoticeMessage{++rev, std::move(n)});

  return Output{std::move(turn.events), std::move(turn.effects), std::move(turn.ui),
                std::move(turn.error), turn.persist};
}

void Core::dispatch(Command command, const Ctx& ctx, Turn& turn) {
  std::visit(
      overloaded{
          [&](command::Boot&) {
            for (auto& e : accounts::boot_effects(accounts)) turn.effects.push_back(std::move(e));
            for (auto& e : settings::boot_effects(settings)) turn.effects.push_back(std::move(e));
            // The lock comes first; its event reaches the sessions after their start.
            turn.take(Module::Security, lift(security::lock(security)));
            turn.take(Module::Sessions, lift(sessions::boot(sessions, last_active, accounts,
                                                            settings.max_awake, ctx)));
            // The badge starts at 0; the tray and the slices come from the full refresh.
            turn.effects.push_back(effect::SetBadge{0});
            turn.full_refresh = true;
            // Each Tick schedules the next from its own now, so ticks continue only while Tick
            // commands keep arriving.
            turn.effects.push_back(effect::ScheduleTick{ctx.now + kTickIntervalMs});
          },
          [&](command::Tick&) {
            // PurgeExpired goes through the accounts handler, so a refusal there becomes this
            // turn's error.
            dispatch(accounts::Cmd{accounts::cmd::PurgeExpired{}}, ctx, turn);

            Step<Event> pause_end;
            // The pause ends once now reaches paused_until; for example, paused_until 5000 and now
            // 5000 clears it.
            if (notifications.paused_until && ctx.now >= *notifications.paused_until) {
              notifications.paused_until.reset();
              pause_end.persist = pause_end.view_changed = true;
            }
            turn.take(Module::Notifications, std::move(pause_end));

            const auto& idle = security.settings.idle_minutes;
            // With idle_minutes 5, the lock comes when the host reports 300 idle seconds or more;
            // no idle_minutes means no idle lock.
            if (idle && ctx.env.idle_secs >= std::uint64_t{*idle} * 60)
              turn.take(Module::Security, lift(security::lock(security)));
            else
              turn.take(Module::Security, {});

            turn.take(Module::Sessions,
                      lift(sessions::policy::tick(sessions, accounts, settings.max_awake, ctx)));
            turn.effects.push_back(effect::ScheduleTick{ctx.now + kTickIntervalMs});
          },
          // Only marks the state for saving; the host drops this turn's effects.
          [&](command::Shutdown&) { turn.persist = true; },
          [&](command::Menu& m) { menu(m.cmd, ctx, turn); },
          [&](accounts::Cmd& c) {
            take_result(turn, Module::Accounts, accounts::handle(accounts, c, ctx));
          },
          [&](sessions::Cmd& c) {
            // Handlers that can refuse go through take_result; the others are merged directly.
            take_result(turn, Module::Sessions, sessions::handle(sessions, c, accounts, ctx));
          },
          [&](unread::Cmd& c) {
            turn.take(Module::Unread, lift(unread::handle(unread, c, accounts)));
          },
          [&](bridge::Cmd& c) {
            turn.take(Module::Bridge, lift(bridge::handle(bridge, c, ctx.now)));
          },
          [&](notifications::Cmd& c) {
            take_result(turn, Module::Notifications,
                        notifications::handle(notifications, c, accounts, ctx));
          },
          [&](settings::Cmd& c) {
            take_result(turn, Module::Settings, settings::handle(settings, c));
          },
          [&](security::Cmd& c) {
            turn.take(Module::Security, lift(security::handle(security, c)));
          },
          [&](network::Cmd& c) {
            take_result(turn, Module::Network, network::handle(probes, c, accounts));
          },
          [&](EffectResult& r) { route(std::move(r), ctx, turn); },
      },
      command);
}

void Core::route(EffectResult result, const Ctx& ctx, Turn& turn) {
  // Outcomes of effects are applied as module commands; an error raised while
  // applying one is not a refusal of anything the user asked for.
  auto apply = [&](Command c) {
    // Any error from applying an outcome is cleared, so effect outcomes never put an error in the
    // Output.
    dispatch(std::move(c), ctx, turn);
    turn.error.reset();
  };
  std::visit(overloaded{
                 [&](result::WebviewCreated& r) { apply(sessions::Cmd{sessions::cmd::Created{r.id}}); },
                 [&](result::WebviewFailed& r) {
                   apply(sessions::Cmd{sessions::cmd::Failed{r.id, std::move(r.error)}});
                 },
                 [&](result::ProfilesRemoved& r) {
                   apply(accounts::Cmd{accounts::cmd::ProfilesRemoved{std::move(r.profiles)}});
                 },
                 [&](result::ProxyProbed& r) {
                   apply(network::Cmd{network::cmd::Probed{r.id, std::move(r.result)}});
                 },
                 [&](result::Authenticated& r) {
                   apply(security::Cmd{security::cmd::Authenticated{r.success}});
                 },
                 [&](result::PersistFailed& r) {
                   // A failure tied to an account also marks its password as not stored; the error
                   // notice is added either way.
                   if (r.account)
                     apply(accounts::Cmd{accounts::cmd::PasswordNotStored{std::move(*r.account)}});
                   turn.notices.push_back(notice::Error{std::move(r.error)});
                 },
                 [&](result::ShortcutFailed& r) {
                   turn.notices.push_back(notice::Error{std::move(r.error)});
                 },
                 [&](result::LogsExported& r) {
                   // A successful export and a failed one both reach the user as a notice.
                   if (r.outcome)
                     turn.notices.push_back(notice::LogsExported{std::move(*r.outcome)});
                   else
                     turn.notices.push_back(notice::Error{std::move(r.outcome.error())});
                 },
             },
             result);
}

void Core::menu(const MenuCmd& cmd, const Ctx& ctx, Turn& turn) {
  // One zoom step of an account in the list, saved with the account.
  auto zoom = [&](const AccountId& id, ZoomStep step) {
    const accounts::Account* a = accounts.find(id);
    if (!a) return;
    // Steps are 10 points, kept between 50 and 200. From 100, In gives 110; from 195, In gives
    // 200; from 55, Out gives 50; a stored 20 steps Out to 50 and In to 30.
    const int z = a->zoom;
    int next = 100;
    switch (step) {
      case ZoomStep::In:
        next = std::min(z + 10, 200);
        break;
      case ZoomStep::Out:
        next = std::max(z < 10 ? 0 : z - 10, 50);
        break;
      case ZoomStep::Reset:
        next = 100;
        break;
    }
    accounts::AccountPatch patch;
    patch.zoom = static_cast<std::uint16_t>(next);
    // Sent as an Update patch, so it goes through the accounts handler like any other edit.
    dispatch(accounts::Cmd{accounts::cmd::Update{a->id, std::move(patch)}}, ctx, turn);
  };
  std::visit(
      overloaded{
          [&](const menu::ActivateIndex& m) {
            // The index counts only accounts outside the trash: with [A, B trashed, C], index 1
            // activates C. An index past the end does nothing.
            std::size_t position = 0;
            for (const auto& a : accounts.accounts) {
              if (a.trashed()) continue;
              if (position++ == m.index) {
                dispatch(sessions::Cmd{sessions::cmd::Activate{a.id}}, ctx, turn);
                return;
              }
            }
          },
          [&](const menu::Open& m) {
            dispatch(sessions::Cmd{sessions::cmd::Activate{m.id}}, ctx, turn);
          },
          [&](const menu::ReloadActive&) {
            // Nothing happens when no account is active.
            if (sessions.active)
              dispatch(sessions::Cmd{sessions::cmd::Reload{*sessions.active}}, ctx, turn);
          },
          [&](const menu::Zoom& m) {
            if (sessions.active) zoom(*sessions.active, m.step);
          },
          [&](const menu::ToggleSidebar&) {
            dispatch(settings::Cmd{settings::cmd::ToggleSidebar{}}, ctx, turn);
          },
          [&](const menu::Lock&) { dispatch(security::Cmd{security::cmd::Lock{}}, ctx, turn); },
          [&](const menu::TogglePause&) {
            notifications::cmd::Pause pause;
            // When already paused, Pause is sent with minutes left at its default; otherwise it
            // pauses for 60 minutes.
            if (!notifications.paused(ctx.now)) pause.minutes = 60;
            dispatch(notifications::Cmd{pause}, ctx, turn);
          },
          [&](const menu::ZoomAccount& m) { zoom(m.id, m.step); },
      },
      cmd);
}

// Bridge has no view. The Notifications, Security and Network slices are built in place from their
// whole state.
std::optional<Slice> Core::slice(Module module) const {
  switch (module) {
    case Module::Accounts:
      return Slice{accounts.view()};
    case Module::Sessions:
      return Slice{sessions.view()};
    case Module::Unread:
      return Slice{unread.view()};
    case Module::Bridge:
      return std::nullopt;
    case Module::Notifications:
      return Slice{std::in_place_type<notifications::NotificationsView>, notifications};
    case Module::Settings:
      return Slice{settings.view()};
    case Module::Security:
      return Slice{std::in_place_type<security::SecurityView>, security};
    case Module::Network:
      return Slice{std::in_place_type<network::Probes>, probes};
  }
  return std::nullopt;
}

// Lists accounts outside the trash that have an unread entry, in list order; total is taken from
// the unread view as given, and paused is judged at now.
TrayView Core::tray_view(std::uint64_t now) const {
  unread::View counts = unread.view();
  TrayView view;
  for (const auto& a : accounts.accounts) {
    if (a.trashed()) continue;
    auto it = counts.counts.find(a.id);
    if (it == counts.counts.end()) continue;
    view.items.push_back(TrayItem{a.id, a.name, it->second});
  }
  view.total = counts.total;
  view.paused = notifications.paused(now);
  view.lock_enabled = security.settings.enabled;
  return view;
}

// rev in the snapshot is the number given to the last UI message.
Snapshot Core::snapshot() const {
  return Snapshot{rev,
                  catalog,
                  accounts.view(),
                  sessions.view(),
                  unread.view(),
                  notifications,
                  settings.view(),
                  security,
                  probes};
}

// Only the security settings are saved and not the lock state; Boot locks again on every start. Of
// the sessions, only the active id is kept.
Persisted Core::persisted() const {
  Persisted p;
  p.version = 1;
  p.accounts = accounts;
  p.sessions.last_active = sessions.active;
  p.notifications = notifications;
  p.settings = settings;
  p.security.settings = security.settings;
  return p;
}

}  // namespace vardeko_core::app
