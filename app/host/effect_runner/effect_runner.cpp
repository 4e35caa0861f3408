/*
 * Turns each core effect into host calls and sends back, through the inbox, any outcome the core
 * must learn. run dispatches web-view effects to the main thread through main_order_, each under a
 * scope naming the views it touches, and passes everything else to run_system. run_system calls
 * system services directly, posts window, tray and shortcut work to the main thread, or spawns
 * tasks. A web-view creation reserves its main-thread place at once and fills it after the proxy
 * password is read. Store removal runs as a chain in which each store's answer starts the next
 * removal.
 */
#include "app/host/effect_runner/effect_runner.h"

#include <algorithm>
#include <memory>

#include "app/host/logging/logger.h"
#include "core/kernel/overloaded.h"

namespace vardeko_lib::effect_runner {

namespace {

namespace app = vardeko_core::app;
namespace effect = vardeko_core::app::effect;
namespace result = vardeko_core::app::result;
using vardeko_core::kernel::AppError;
using vardeko_core::kernel::ErrorCode;
using vardeko_core::kernel::overloaded;

// Log target on every message of this file; the tests match it in the logged lines.
constexpr std::string_view kTarget = "vardeko_lib::effect_runner";
// Used both as the log message and as the error text sent to the core when posting to the main
// thread fails.
constexpr std::string_view kMainLost = "main thread unavailable";

// Every outcome goes back as a Command, so the core takes it as its next input rather than as a
// return value.
void post_result(const actor::Inbox& inbox, app::EffectResult result) {
  inbox.send(app::Command{std::move(result)});
}

// Runs on the main thread. Success reports WebviewCreated. Failure is logged at ERROR and reported
// as WebviewFailed carrying the host's own error.
void create_webview(const desktop::App& app, const actor::Inbox& inbox,
                    const std::shared_ptr<const app::WebviewSpec>& spec,
                    desktop::WebviewHost::ProxyPassword password) {
  // Copied before create because spec is shared and const, while the result needs an id of its own
  // to move.
  auto id = spec->account;
  auto created = app.webviews->create(*spec, inbox, std::move(password));
  if (created) {
    post_result(inbox, result::WebviewCreated{std::move(id)});
    return;
  }
  logging::log(logging::Level::Error, kTarget, "create webview failed",
               {{"account", id.str()}, {"error", created.error().text()}});
  post_result(inbox, result::WebviewFailed{std::move(id), created.error()});
}

// One removal after the other; the state of the chain travels with it.
struct Removal {
  // A copy of the handles, so the chain needs nothing from its caller once started.
  desktop::App app;
  std::vector<ProfileId> todo;
  std::size_t next = 0;
  // Only the stores whose removal succeeded, in the order they were asked.
  std::vector<ProfileId> removed;
  std::function<void(std::vector<ProfileId>)> done;
};

// Each store's answer calls remove_next again, so removals never overlap. The shared_ptr captured
// by the callback keeps the state alive across whatever thread the store answers on.
void remove_next(std::shared_ptr<Removal> removal) {
  if (removal->next == removal->todo.size()) {
    removal->done(std::move(removal->removed));
    return;
  }
  // next is advanced before remove is called, so a store that answers synchronously does not ask
  // for the same profile twice.
  ProfileId profile = removal->todo[removal->next++];
  removal->app.stores->remove(profile, [removal, profile](desktop::DataStores::Removed outcome) {
    // A failure is not retried here; the profile is just left out of removed, and the chain moves
    // on.
    if (outcome)
      removal->removed.push_back(profile);
    else
      logging::log(logging::Level::Info, kTarget, "data store busy, will retry at next launch",
                   {{"error", outcome.error()}});
    remove_next(removal);
  });
}

}  // namespace

// main_order_ is given the function that actually posts to the main thread, together with the loss
// handling described in the header.
EffectRunner::EffectRunner(desktop::App app, actor::Inbox inbox, bool state_was_read)
    : app_(app),
      inbox_(std::move(inbox)),
      state_was_read_(state_was_read),
      // Copies, not the runner: a reserved place may be filled after it is gone.
      main_order_([main = app.main, inbox = inbox_](MainOrder::Work work, MainOrder::Work on_lost) {
        // If the post fails, the work never runs. The core hears PersistFailed, and the caller's
        // on_lost, when one was given, reports whatever else must be undone.
        auto posted = main->post(std::move(work));
        if (posted) return;
        logging::log(logging::Level::Error, kTarget, kMainLost, {{"error", posted.error()}});
        post_result(inbox,
                    result::PersistFailed{AppError(ErrorCode::Internal, std::string(kMainLost))});
        if (on_lost) on_lost();
      }) {}

// Only forwards the call; the ordering by scope lives entirely in main_order_.
void EffectRunner::on_main(std::function<void()> work, Scope scope,
                           std::function<void()> on_lost) {
  main_order_.post(std::move(work), std::move(on_lost), std::move(scope));
}

void EffectRunner::run(app::Effect effect) {
  // A by-value copy, so every lambda below captures handles and not the runner itself.
  desktop::App app = app_;
  std::visit(
      overloaded{
          [&](effect::CreateWebview& e) {
            // The spec is shared, so the password callback, the main-thread work and the loss
            // handler all hold the same spec without copying it.
            auto spec = std::move(e.spec);
            // Without the main thread the session would wait in Creating for
            // good: tell the core that this creation failed too.
            auto build = [fill = main_order_.reserve(spec->account.str()), app, inbox = inbox_,
                          spec](desktop::WebviewHost::ProxyPassword password) {
              // fill supplies the real work and the loss handler for the place reserved above. The
              // loss handler keeps the account out of a state where it waits forever.
              fill(
                  [app, inbox, spec, password = std::move(password)]() mutable {
                    create_webview(app, inbox, spec, std::move(password));
                  },
                  [inbox, spec] {
                    post_result(inbox, result::WebviewFailed{
                                           spec->account,
                                           AppError(ErrorCode::WebviewFailed, std::string(kMainLost))});
                  });
            };
            // A proxy password is read first: a locked keychain must hold up
            // neither the main thread nor this task. Main-thread work of
            // later effects waits behind this creation.
            if (spec->proxy && spec->proxy->has_password)
              app.system->read_proxy_password(spec->account, std::move(build));
            else
              build(std::optional<std::string>{});
          },
          [&](effect::ShowWebview& e) {
            // Each effect on a single view uses that account's scope. Shell focus and bounds touch
            // every view, so they use all_views.
            on_main([app, id = e.id] { app.webviews->show(id); }, Scope::account_view(e.id.str()));
          },
          [&](effect::HideWebview& e) {
            on_main([app, id = e.id] { app.webviews->hide(id); }, Scope::account_view(e.id.str()));
          },
          [&](effect::DestroyWebview& e) {
            on_main([app, id = e.id] { app.webviews->destroy(id); }, Scope::account_view(e.id.str()));
          },
          [&](effect::ReloadWebview& e) {
            on_main([app, id = e.id] { app.webviews->reload(id); }, Scope::account_view(e.id.str()));
          },
          [&](effect::FocusWebview& e) {
            on_main([app, id = e.id] { app.webviews->focus_window(id); },
                    Scope::account_view(e.id.str()));
          },
          [&](effect::FocusShell&) { on_main([app] { app.windows->focus_shell(); }, Scope::all_views()); },
          [&](effect::SetWebviewBounds& e) {
            on_main([app, rect = e.rect] { app.webviews->set_bounds(rect); }, Scope::all_views());
          },
          [&](effect::SetWebviewZoom& e) {
            on_main([app, id = e.id, zoom = e.zoom] { app.webviews->set_zoom(id, zoom); },
                    Scope::account_view(e.id.str()));
          },
          [&](effect::FindInWebview& e) {
            // The query is moved out of the effect; run owns the effect by value, so nothing else
            // reads it afterwards.
            on_main([app, id = e.id, query = std::move(e.query),
                     backwards = e.backwards] { app.webviews->find(id, query, backwards); },
                    Scope::account_view(e.id.str()));
          },
          [&](effect::OpenInBrowser& e) { run_system(std::move(e)); },
          [&](effect::RemoveProfile& e) { run_system(std::move(e)); },
          [&](effect::PurgeDataStores& e) { run_system(std::move(e)); },
          [&](effect::StoreSecret& e) { run_system(std::move(e)); },
          [&](effect::ProbeProxy& e) { run_system(std::move(e)); },
          [&](effect::Notify& e) { run_system(std::move(e)); },
          [&](effect::SetBadge& e) { run_system(std::move(e)); },
          [&](effect::UpdateTray& e) { run_system(std::move(e)); },
          [&](effect::SetAutostart& e) { run_system(std::move(e)); },
          [&](effect::SetGlobalShortcut& e) { run_system(std::move(e)); },
          [&](effect::Authenticate& e) { run_system(std::move(e)); },
          [&](effect::OpenLogFolder& e) { run_system(std::move(e)); },
          [&](effect::ExportLogs& e) { run_system(std::move(e)); },
          [&](effect::ScheduleTick& e) { run_system(std::move(e)); },
      },
      effect);
}

// Only security events matter here. Each Locked or Unlocked posts set_locked under all_views, in
// event order, so it queues among the web views' work; every other event is skipped.
void EffectRunner::run_events(const std::vector<app::Event>& events) {
  namespace security = vardeko_core::security;
  for (const app::Event& event : events) {
    const auto* lock = std::get_if<security::Evt>(&event);
    if (lock == nullptr) continue;
    // Locked maps to true and Unlocked to false. Because std::visit must handle every alternative,
    // a new security event fails to compile here until it is mapped.
    const bool locked = std::visit(overloaded{
                                       [](const security::evt::Locked&) { return true; },
                                       [](const security::evt::Unlocked&) { return false; },
                                   },
                                   *lock);
    on_main([app = app_, locked] { app.webviews->set_locked(locked); }, Scope::all_views());
  }
}

void EffectRunner::run_system(app::Effect effect) {
  desktop::App app = app_;
  const actor::Inbox& inbox = inbox_;
  // A no-op, listed so that this visit still names every effect alternative.
  auto web_view_effect = [](auto&) {
    // The first ten never come here; run() keeps them on the main thread.
  };
  std::visit(
      overloaded{
          [&](effect::CreateWebview& e) { web_view_effect(e); },
          [&](effect::ShowWebview& e) { web_view_effect(e); },
          [&](effect::HideWebview& e) { web_view_effect(e); },
          [&](effect::DestroyWebview& e) { web_view_effect(e); },
          [&](effect::ReloadWebview& e) { web_view_effect(e); },
          [&](effect::FocusWebview& e) { web_view_effect(e); },
          [&](effect::FocusShell& e) { web_view_effect(e); },
          [&](effect::SetWebviewBounds& e) { web_view_effect(e); },
          [&](effect::SetWebviewZoom& e) { web_view_effect(e); },
          [&](effect::FindInWebview& e) { web_view_effect(e); },
          [&](effect::OpenInBrowser& e) {
            // A failure is only logged at WARN; the core gets no result for this effect.
            if (auto opened = app.opener->open(e.url); !opened)
              logging::log(logging::Level::Warn, kTarget, "opening account in browser failed",
                           {{"error", opened.error()}});
          },
          [&](effect::RemoveProfile& e) {
            // Started from the main thread's queue, so the removal begins only
            // after the web-view work posted before it (the account's
            // DestroyWebview) has run.
            on_main(
                [app, inbox, profile = e.profile] {
                  // Spawned from the main-thread step, so the store calls run on a task, not on
                  // the main thread. The single profile comes back as ProfilesRemoved, holding
                  // either that profile or nothing.
                  app.runtime->spawn([app, inbox, profile] {
                    remove(app, {profile}, [inbox](std::vector<ProfileId> removed) {
                      post_result(inbox, result::ProfilesRemoved{std::move(removed)});
                    });
                  });
                },
                Scope::all_views());
          },
          [&](effect::PurgeDataStores& e) {
            // state_was_read_ becomes strays, so unlisted stores are purged only when the saved
            // state was actually read.
            app.runtime->spawn([app, inbox, queued = std::move(e.queued),
                                profiles = std::move(e.profiles), strays = state_was_read_]() mutable {
              purge_at_launch(app, inbox, std::move(queued), std::move(profiles), strays);
            });
          },
          [&](effect::StoreSecret& e) { app.system->store_secret(e.id, e.password, inbox); },
          [&](effect::ProbeProxy& e) { app.system->probe_proxy(e.id, e.proxy, inbox); },
          [&](effect::Notify& e) { app.system->notify(e.account, e.name, e.title, e.body, e.tag); },
          [&](effect::SetBadge& e) {
            // Scope::nothing: the badge does not queue behind pending web-view work.
            on_main([app, count = e.count] { app.windows->set_badge(count); }, Scope::nothing());
          },
          [&](effect::UpdateTray& e) {
            on_main([app, view = std::move(e.view)] { app.tray->update(view); }, Scope::nothing());
          },
          [&](effect::SetAutostart& e) { app.system->set_autostart(e.launch_at_login); },
          [&](effect::SetGlobalShortcut& e) {
            on_main(
                [app, inbox, shortcut = std::move(e.shortcut)] {
                  // Registration happens on the main thread; the system reports its outcome
                  // through the inbox.
                  app.system->set_global_shortcut(shortcut, inbox);
                },
                Scope::nothing());
          },
          [&](effect::Authenticate&) {
            // The window is revealed first, on the actor's task, and authentication then reports
            // through the inbox.
            app.windows->reveal();
            app.system->authenticate(inbox);
          },
          [&](effect::OpenLogFolder&) { app.system->open_log_folder(); },
          [&](effect::ExportLogs&) { app.system->export_logs(inbox); },
          [&](effect::ScheduleTick& e) { schedule_tick(app, inbox, e.at); },
      },
      effect);
}

// delay is at minus now, clamped to 0 for a time already past. For example, now=1000 and at=900
// give 0, while at=61000 gives 60000 ms.
void schedule_tick(const desktop::App& app, actor::Inbox inbox, std::uint64_t at) {
  std::uint64_t now = desktop::epoch_millis(app.clock().now());
  std::uint64_t delay = at > now ? at - now : 0;
  // No handle is kept: a started timer cannot be cancelled, and the core asks
  // for one tick at a time.
  app.runtime->spawn_after(std::chrono::milliseconds(delay), [app, inbox] {
    // Env is built when the timer fires, not when it is scheduled, so the idle time and the UTC
    // offset are current at the tick.
    vardeko_core::kernel::Env env;
    env.utc_offset_min = app.info->utc_offset_minutes();
    env.idle_secs = app.info->idle_seconds();
    inbox.send(app::Command{app::command::Tick{env}});
  });
}

// Builds the chain's shared state and starts it; done may run on whichever thread the last store
// answers on.
void remove(const desktop::App& app, std::vector<ProfileId> profiles,
            std::function<void(std::vector<ProfileId>)> done) {
  auto removal = std::make_shared<Removal>();
  removal->app = app;
  removal->todo = std::move(profiles);
  removal->done = std::move(done);
  remove_next(std::move(removal));
}

void purge_at_launch(const desktop::App& app, actor::Inbox inbox, std::vector<ProfileId> queued,
                     std::vector<ProfileId> profiles, bool strays) {
  // Everything is captured by copy, because finish may run later, on the store's thread, after
  // this call has returned.
  auto finish = [app, inbox, queued, profiles, strays](desktop::DataStores::Listed listed) {
    if (!listed) {
      logging::log(logging::Level::Warn, kTarget, "listing data stores failed",
                   {{"error", listed.error()}});
      // A failed listing is treated as an empty one, so the queue is still removed.
      listed = std::vector<ProfileId>{};
    }
    // Targets start as the queue, in queue order; strays are appended after it.
    std::vector<ProfileId> targets = queued;
    // Checking targets as well keeps a store that is listed twice from being added twice.
    auto named = [&](const ProfileId& id) {
      return std::ranges::find(queued, id) != queued.end() ||
             std::ranges::find(profiles, id) != profiles.end() ||
             std::ranges::find(targets, id) != targets.end();
    };
    // For example, queued {1,2}, profiles {3} and listed {5,1,3,4} give 1 and 2 from the queue.
    // Then 5 is added, 1 is skipped as queued, 3 is skipped as an account's, and 4 is added, so
    // targets is {1,2,5,4}.
    if (strays)
      for (const ProfileId& id : *listed)
        if (!named(id)) targets.push_back(id);
    // The count is taken before targets is moved; the log reports it next to how many were
    // actually removed.
    std::size_t count = targets.size();
    remove(app, std::move(targets), [inbox, count](std::vector<ProfileId> removed) {
      logging::log(logging::Level::Info, kTarget, "data store cleanup at launch",
                   {{"targets", std::to_string(count)}, {"removed", std::to_string(removed.size())}});
      post_result(inbox, result::ProfilesRemoved{std::move(removed)});
    });
  };
  // Without strays the stores are never listed; finish runs at once on an empty list, so only the
  // queue is removed.
  if (strays)
    app.stores->list(std::move(finish));
  else
    finish(std::vector<ProfileId>{});
}

}  // namespace vardeko_lib::effect_runner
