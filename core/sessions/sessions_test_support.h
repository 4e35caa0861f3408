#pragma once
// A small world for driving the sessions through the core in tests.
#include <string>
#include <vector>

#include "core/app/core.h"
#include "core/app/core_test_support.h"
#include "core/sessions/sessions.h"

namespace vardeko_core::sessions::testing {

using app::testing::account;
using Names = std::vector<std::string>;

inline constexpr std::uint64_t T0 = 1'700'000'000'000;

// "HideWebview(a)", "CreateWebview(b)", "FocusShell", …: the effect with the
// account it acts on, so tests can check both order and target.
inline std::string describe(const app::Effect& effect) {
  return std::visit(
      [&](const auto& e) {
        std::string name(app::effect_name(effect));
        if constexpr (requires { e.id; }) return name + "(" + e.id.str() + ")";
        if constexpr (requires { e.spec; }) return name + "(" + e.spec->account.str() + ")";
        return name;
      },
      effect);
}

inline Names describe(const std::vector<app::Effect>& effects) {
  Names out;
  for (const auto& e : effects) out.push_back(describe(e));
  return out;
}

// The spec of the n-th CreateWebview among the effects.
inline const app::WebviewSpec* created_spec(const std::vector<app::Effect>& effects,
                                            std::size_t n = 0) {
  for (const auto& e : effects)
    if (auto* c = std::get_if<app::effect::CreateWebview>(&e))
      if (n-- == 0) return c->spec.get();
  return nullptr;
}

inline bool sessions_changed(const app::Output& out) {
  for (const auto& m : out.ui)
    if (auto* s = std::get_if<app::ui::StateChanged>(&m))
      if (std::holds_alternative<View>(s->slice)) return true;
  return false;
}

struct World {
  app::Core core;
  std::uint64_t now = T0;

  explicit World(std::vector<accounts::Account> list)
      : core(make(std::move(list)), app::testing::test_catalog()) {}
  World(std::initializer_list<const char*> ids = {"a", "b", "c"}) : World(accounts_of(ids)) {}

  static std::vector<accounts::Account> accounts_of(std::initializer_list<const char*> ids) {
    std::vector<accounts::Account> list;
    std::uint8_t n = 0;
    for (const char* id : ids) list.push_back(account(id, "", ++n));
    return list;
  }
  static app::Persisted make(std::vector<accounts::Account> list) {
    app::Persisted p;
    p.accounts.accounts = std::move(list);
    return p;
  }

  State& s() { return core.sessions; }
  accounts::Account& acct(const char* id) { return *core.accounts.find(AccountId(id)); }
  std::optional<Phase> phase(const char* id) const { return core.sessions.phase_of(AccountId(id)); }

  app::Output run(app::Command command) { return core.handle(std::move(command), now); }
  app::Output send(Cmd command) { return run(app::Command{std::move(command)}); }
  app::Output activate(const char* id) { return send(cmd::Activate{AccountId(id)}); }
  app::Output created(const char* id) {
    return run(app::EffectResult{app::result::WebviewCreated{AccountId(id)}});
  }
  app::Output tick_at(std::uint64_t t) {
    now = t;
    return run(app::command::Tick{});
  }
  // The sessions' reaction to another module's event.
  Step react(const app::Event& event) {
    const app::Ctx ctx{*core.catalog, now, core.env};
    return on_event(core.sessions, event, core.accounts, ctx);
  }
  // A page heartbeat, from the page through the page bridge.
  app::Output heartbeat(const char* id) {
    return run(bridge::Cmd{bridge::cmd::Page{AccountId(id), bridge::page::Heartbeat{}}});
  }
  // Puts sessions straight into the given phases.
  void set(std::initializer_list<std::pair<const char*, Phase>> phases) {
    for (auto [id, p] : phases) core.sessions.phases[AccountId(id)] = p;
  }
};

}  // namespace vardeko_core::sessions::testing
