#pragma once
// The whole application state machine. It takes one command at a time with the
// current time and returns the effects for the host, the view messages for the
// front end, the refusal when there is one, and whether the state must be saved.
// It does no input or output and reads no clock: the same command, time and
// state always give the same output.
#include <cstdint>
#include <deque>
#include <memory>
#include <optional>
#include <vector>

#include "core/accounts/types.h"
#include "core/app/command.h"
#include "core/app/ctx.h"
#include "core/app/effect.h"
#include "core/app/event.h"
#include "core/app/persisted.h"
#include "core/app/step.h"
#include "core/app/view.h"
#include "core/bridge/types.h"
#include "core/network/types.h"
#include "core/notifications/types.h"
#include "core/recipes/recipe.h"
#include "core/security/types.h"
#include "core/sessions/types.h"
#include "core/settings/types.h"
#include "core/unread/types.h"

namespace vardeko_core::app {

inline constexpr std::uint64_t kTickIntervalMs = 60'000;

// The work area of one turn.
struct Turn {
  std::vector<Event> events;
  std::vector<Effect> effects;
  std::vector<UiEvent> ui;
  std::optional<AppError> error;
  bool persist = false;
  std::vector<Module> changed_modules;
  std::vector<Notice> notices;
  std::deque<Event> queue;
  bool full_refresh = false;

  void take(Module module, Step<Event> step);
};

struct Output {
  std::vector<Event> events;
  std::vector<Effect> effects;
  std::vector<UiEvent> ui;
  std::optional<AppError> error;
  bool persist = false;
};

class Core {
 public:
  Core(Persisted persisted, std::shared_ptr<const recipes::Catalog> catalog);

  Output handle(Command command, std::uint64_t now);
  Snapshot snapshot() const;
  Persisted persisted() const;

  accounts::State accounts;
  sessions::State sessions;
  unread::State unread;
  bridge::State bridge;
  notifications::State notifications;
  settings::State settings;
  security::State security;
  network::Probes probes;
  std::optional<AccountId> last_active;
  std::shared_ptr<const recipes::Catalog> catalog;
  kernel::Env env;
  std::uint64_t rev = 0;
  std::optional<TrayView> tray;

 private:
  void dispatch(Command command, const Ctx& ctx, Turn& turn);
  void menu(const MenuCmd& cmd, const Ctx& ctx, Turn& turn);
  void route(EffectResult result, const Ctx& ctx, Turn& turn);
  std::optional<Slice> slice(Module module) const;
  TrayView tray_view(std::uint64_t now) const;
};

}  // namespace vardeko_core::app
