/*
 * Turns session phases into lower-case names, writes the sessions view and the saved lastActive
 * value as JSON, and reads that saved value back.
 */
#include "core/sessions/types.h"

namespace vardeko_core::sessions {

std::string_view phase_json(Phase phase) {
  switch (phase) {
    case Phase::Creating:
      return "creating";
    case Phase::Loading:
      return "loading";
    case Phase::Ready:
      return "ready";
    case Phase::Unhealthy:
      return "unhealthy";
    case Phase::Failed:
      return "failed";
    case Phase::Crashed:
      return "crashed";
    case Phase::Sleeping:
      return "sleeping";
  }
  // Reached only for a value outside the enumerators, which reads as failed.
  return "failed";
}

kernel::Json to_json(const Persisted& p) {
  kernel::Json j = kernel::Json::object();
  j["lastActive"] = p.last_active ? kernel::Json(p.last_active->str()) : kernel::Json(nullptr);
  return j;
}

kernel::Read<Persisted> read_persisted(const kernel::Json& value) {
  Persisted p;
  // lastActive may be absent or null, both giving no account; unlisted keys are ignored and a
  // non-string value fails the read.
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
  // Keys come in the iteration order of v.phases, which the tests show is byte order of the ids.
  for (const auto& [id, phase] : v.phases) phases[id.str()] = phase_json(phase);
  j["phases"] = std::move(phases);
  kernel::Json detached = kernel::Json::array();
  for (const auto& id : v.detached) detached.push_back(id.str());
  j["detached"] = std::move(detached);
  return j;
}

}  // namespace vardeko_core::sessions
