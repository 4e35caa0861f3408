/*
 * Turns the sessions module's records into JSON. Each phase gets a lower-case name from a table
 * indexed by the enum. The saved section holds only the last active account. The view lists the
 * active account, the phase of every known session and the detached accounts. An absent account id
 * is written as JSON null.
 */
#include "core/sessions/sessions.h"

namespace vardeko_core::sessions {

std::string_view phase_json(Phase phase) {
  // The names follow the enumerators' order, so Phase::Ready (2) picks "ready" and Phase::Sleeping
  // (6) picks "sleeping". The phase must be one of the seven enumerators, and a new one needs its
  // name at the same position here.
  constexpr std::string_view names[] = {"creating", "loading", "ready",   "unhealthy",
                                        "failed",   "crashed", "sleeping"};
  return names[static_cast<std::size_t>(phase)];
}

View State::view() const { return View{active, phases, detached}; }

std::expected<app::Step<Evt>, kernel::AppError> handle(State&, const Cmd&, const accounts::State&,
                                                       const app::Ctx&) {
  return app::Step<Evt>{};
}

app::Step<Evt> on_event(State&, const app::Event&, const accounts::State&, const app::Ctx&) {
  return {};
}

app::Step<Evt> boot(State&, const std::optional<AccountId>&, const accounts::State&,
                    std::optional<std::uint32_t>, const app::Ctx&) {
  return {};
}

namespace policy {
app::Step<Evt> tick(State&, const accounts::State&, std::optional<std::uint32_t>,
                    const app::Ctx&) {
  return {};
}
}  // namespace policy

kernel::Json to_json(const Persisted& p) {
  kernel::Json j = kernel::Json::object();
  // An account id is written as its string. With no last active account the key is still written,
  // as null rather than left out.
  j["lastActive"] = p.last_active ? kernel::Json(p.last_active->str()) : kernel::Json(nullptr);
  return j;
}

kernel::Read<Persisted> read_persisted(const kernel::Json& value) {
  Persisted p;
  // lastActive is optional, so a missing or null key leaves last_active empty. Any other value
  // must read as an account id, or the reader's error is returned and nothing is kept.
  if (auto err = kernel::read_record(value, {.expecting = "struct Persisted"},
                                     {kernel::optional("lastActive", p.last_active,
                                                       kernel::read_account_id)}))
    return std::unexpected(*err);
  return p;
}

kernel::Json to_json(const View& v) {
  kernel::Json j = kernel::Json::object();
  j["active"] = v.active ? kernel::Json(v.active->str()) : kernel::Json(nullptr);
  kernel::Json phases = kernel::Json::object();
  // std::map iterates in id order, so the keys come out sorted by id, e.g.
  // {"a":"ready","b":"sleeping"}.
  for (const auto& [id, phase] : v.phases) phases[id.str()] = phase_json(phase);
  j["phases"] = std::move(phases);
  kernel::Json detached = kernel::Json::array();
  // std::set also iterates in id order, so the array is sorted and holds no duplicates.
  for (const auto& id : v.detached) detached.push_back(id.str());
  j["detached"] = std::move(detached);
  return j;
}

}  // namespace vardeko_core::sessions
