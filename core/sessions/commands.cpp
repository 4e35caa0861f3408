// The module's command handler and the commands the user gives.
#include <algorithm>

#include "core/kernel/overloaded.h"
#include "core/kernel/text.h"
#include "core/sessions/reports.h"
#include "core/sessions/sessions.h"
#include "core/sessions/webview.h"

namespace vardeko_core::sessions {

namespace effect = app::effect;
using kernel::ErrorCode;

namespace {

// Longest find query passed on, counted in scalars by kernel::first_scalars; a 250-scalar query
// reaches the web view as its first 200.
constexpr std::size_t kFindQueryScalars = 200;

std::unexpected<AppError> fail(ErrorCode code) { return std::unexpected(AppError(code)); }

// Clears the active account whatever its phase; with none active the step is empty and nothing is
// saved. The active choice changed, so the step asks for persistence.
Step show_home(State& s, std::uint64_t now) {
  Step step;
  if (!s.active) return step;
  const AccountId previous = *s.active;
  s.active.reset();
  s.last_seen[previous] = now;
  step.effects.push_back(effect::HideWebview{previous});
  step.persist = step.view_changed = true;
  return step;
}

// An id without a session means AccountNotFound, even if the account exists. Failed is rebuilt and
// Sleeping is woken and made active; every other phase reloads in place as Loading.
StepOr reload(State& s, const AccountId& id, const accounts::State& accounts,
              const app::Ctx& ctx) {
  auto phase = s.phase_of(id);
  if (!phase) return fail(ErrorCode::AccountNotFound);
  switch (*phase) {
    case Phase::Failed:
      return recreate(s, id, accounts, ctx.catalog);
    case Phase::Sleeping:
      return activate(s, id, accounts, ctx.catalog, ctx.now);
    case Phase::Creating:
    case Phase::Loading:
    case Phase::Ready:
    case Phase::Unhealthy:
    case Phase::Crashed:
      break;
  }
  Step step = set_phase(s, id, Phase::Loading);
  step.effects.push_back(effect::ReloadWebview{id});
  // A page that never opened had its blank view hidden under the failure
  // panel; a crash since then only put the banner there. The reload brings a
  // page back, and the account's place in the main window must show it.
  if (*phase == Phase::Crashed && s.active == id && !s.detached.contains(id) && !s.locked &&
      !s.covered) {
    step.effects.push_back(effect::ShowWebview{id});
  }
  return step;
}

// Rejects an unchanged rect and any width or height that is not above zero, NaN included, since
// !(x > 0) is true for NaN. The stored viewport is what later specs copy.
Step set_viewport(State& s, const Rect& rect) {
  Step step;
  if (rect == s.viewport || !(rect.width > 0) || !(rect.height > 0)) return step;
  s.viewport = rect;
  step.effects.push_back(effect::SetWebviewBounds{rect});
  return step;
}

// The flag is always stored. The view is hidden only on the change to covered, and shown again
// only on the change back and only if shows_page allows it, so a failed load's blank view stays
// hidden.
Step cover(State& s, bool covered) {
  Step step;
  const bool was = s.covered;
  s.covered = covered;
  if (!s.active) {
    // With no view to hide, the shell takes focus while covered or locked; the tests show that
    // uncovering while locked still focuses it.
    if (covered || s.locked) step.effects.push_back(effect::FocusShell{});
    return step;
  }
  if (s.locked) return step;  // the unlock shows the view
  if (!was && covered) {
    step.effects.push_back(effect::HideWebview{*s.active});
    step.effects.push_back(effect::FocusShell{});
  } else if (was && !covered && s.shows_page(*s.active)) {
    step.effects.push_back(effect::ShowWebview{*s.active});
  }
  return step;
}

Step find(const State& s, const cmd::Find& c) {
  Step step;
  // Only awake sessions search; sleeping or unknown ids give an empty step, not an error.
  if (!s.awake(c.id)) return step;
  step.effects.push_back(effect::FindInWebview{
      c.id, std::string(kernel::first_scalars(c.query, kFindQueryScalars)), c.backwards});
  return step;
}

// Moves the account's web view into a window of its own.
StepOr detach_window(State& s, const AccountId& id, const accounts::State& accounts,
                     const recipes::Catalog& catalog) {
  const accounts::Account* account = accounts.find(id);
  if (!account) return fail(ErrorCode::AccountNotFound);
  if (account->trashed() || account->open_external) return fail(ErrorCode::InvalidSetting);
  Step step;
  // Already in its own window, it is only focused and nothing is saved.
  if (s.detached.contains(id)) {
    step.effects.push_back(effect::FocusWebview{id});
    step.view_changed = true;
    return step;
  }
  s.detached.insert(id);
  // A sleeping account has no main-window view to destroy.
  if (s.awake(id)) step.effects.push_back(effect::DestroyWebview{id});
  // Visible and detached: the own window is shown even under the lock or a cover.
  auto made = spec(*account, s, catalog, true, true);
  if (!made) return std::unexpected(made.error());
  create_webview(s, id, std::move(*made), step);
  detach(s, id);
  // The main window is left showing no account, so the choice is saved.
  if (s.active == id) {
    s.active.reset();
    step.persist = true;
  }
  step.view_changed = true;
  return step;
}

// Brings a detached account back into the main window as the active one.
StepOr attach(State& s, const AccountId& id, const accounts::State& accounts,
              const app::Ctx& ctx) {
  Step step;
  // An account that is not in its own window gives an empty step.
  if (!s.detached.erase(id)) return step;
  auto old = s.phase_of(id);
  // Dropping the phase makes activate build a fresh main-window view instead of focusing the
  // detached one.
  s.phases.erase(id);
  if (old && *old != Phase::Sleeping) step.effects.push_back(effect::DestroyWebview{id});
  auto activated = activate(s, id, accounts, ctx.catalog, ctx.now);
  if (!activated) return std::unexpected(activated.error());
  // The destroy was pushed first, so the order is destroy, hide of the previous active, create.
  std::ranges::move(activated->effects, std::back_inserter(step.effects));
  step.events = std::move(activated->events);
  step.notices = std::move(activated->notices);
  step.persist = activated->persist;
  step.view_changed = true;
  return step;
}

}  // namespace

// Opens or shows an account in the main window and makes it active. Browser accounts and detached
// ones only get their one effect and change no state. Last-seen times are written before the spec
// is made, so if spec fails they stay while the step holding the hide is dropped.
StepOr activate(State& s, const AccountId& id, const accounts::State& accounts,
                const recipes::Catalog& catalog, std::uint64_t now) {
  const accounts::Account* account = accounts.find(id);
  if (!account) return fail(ErrorCode::AccountNotFound);
  if (account->trashed()) return fail(ErrorCode::AlreadyInTrash);
  Step step;
  if (account->open_external) {
    step.effects.push_back(effect::OpenInBrowser{account->url});
    return step;
  }
  if (s.detached.contains(id)) {
    step.effects.push_back(effect::FocusWebview{id});
    return step;
  }
  if (s.active && *s.active != id) {
    s.last_seen[*s.active] = now;
    step.effects.push_back(effect::HideWebview{*s.active});
  }
  s.last_seen[id] = now;
  // The tests show this takes every copy of the id off the background queue.
  detach(s, id);

  // The view is created visible, or shown, only when neither the lock nor a cover is on.
  const bool visible = !s.locked && !s.covered;
  auto phase = s.phase_of(id);
  // A failed view is destroyed and then rebuilt as if there were none.
  if (phase == Phase::Failed) {
    step.effects.push_back(effect::DestroyWebview{id});
    phase.reset();
  }
  if (!phase || *phase == Phase::Sleeping) {
    auto made = spec(*account, s, catalog, visible, false);
    if (!made) return std::unexpected(made.error());
    create_webview(s, id, std::move(*made), step);
  } else if (visible) {
    // A view still Creating is shown too, and an already active one is shown again.
    step.effects.push_back(effect::ShowWebview{id});
  }

  // Re-activating the active account sends no event and saves nothing.
  if (s.active != id) {
    s.active = id;
    step.persist = true;
    step.events.push_back(evt::Activated{id});
  }
  step.view_changed = true;
  return step;
}

StepOr handle(State& s, const Cmd& command, const accounts::State& accounts,
              const app::Ctx& ctx) {
  using kernel::overloaded;
  // Handlers returning a plain Step are given -> StepOr so every branch of the visitor returns the
  // same type, as std::visit requires.
  return std::visit(
      overloaded{
          [&](const cmd::Activate& c) { return activate(s, c.id, accounts, ctx.catalog, ctx.now); },
          [&](const cmd::ShowHome&) -> StepOr { return show_home(s, ctx.now); },
          [&](const cmd::Reload& c) { return reload(s, c.id, accounts, ctx); },
          [&](const cmd::SetViewport& c) -> StepOr { return set_viewport(s, c.rect); },
          [&](const cmd::Cover& c) -> StepOr { return cover(s, c.covered); },
          [&](const cmd::Find& c) -> StepOr { return find(s, c); },
          [&](const cmd::Detach& c) { return detach_window(s, c.id, accounts, ctx.catalog); },
          [&](const cmd::Attach& c) { return attach(s, c.id, accounts, ctx); },
          [&](const cmd::Created& c) -> StepOr { return created(s, c.id, accounts, ctx); },
          [&](const cmd::Failed& c) -> StepOr { return failed(s, c.id, c.error, accounts, ctx); },
          [&](const cmd::LoadStarted& c) -> StepOr { return load_started(s, c.id, ctx.now); },
          [&](const cmd::LoadFinished& c) -> StepOr { return load_finished(s, c.id); },
          [&](const cmd::LoadFailed& c) -> StepOr { return load_failed(s, c.id, c.page_kept); },
          [&](const cmd::Terminated& c) -> StepOr { return terminated(s, c.id); },
      },
      command);
}

}  // namespace vardeko_core::sessions
