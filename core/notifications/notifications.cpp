#include "core/notifications/notifications.h"

namespace vardeko_core::notifications {

std::expected<app::Step<Evt>, kernel::AppError> handle(State&, const Cmd&, const accounts::State&,
                                                       const app::Ctx&) {
  return app::Step<Evt>{};
}

app::Step<Evt> on_event(State&, const app::Event&, const accounts::State&, bool,
                        const app::Ctx&) {
  return {};
}

kernel::Json to_json(const QuietHours& q) {
  kernel::Json j = kernel::Json::object();
  j["start"] = q.start;
  j["end"] = q.end;
  return j;
}

kernel::Read<QuietHours> read_quiet_hours(const kernel::Json&) {
  return std::unexpected(std::string("not readable yet"));
}

kernel::Json to_json(const State& s) {
  kernel::Json j = kernel::Json::object();
  kernel::Json muted = kernel::Json::array();
  for (const auto& id : s.muted) muted.push_back(id.str());
  j["muted"] = std::move(muted);
  j["pausedUntil"] = s.paused_until ? kernel::Json(*s.paused_until) : kernel::Json(nullptr);
  j["quiet"] = s.quiet ? to_json(*s.quiet) : kernel::Json(nullptr);
  j["hideContent"] = s.hide_content;
  return j;
}

kernel::Read<State> read_state(const kernel::Json&) {
  return std::unexpected(std::string("not readable yet"));
}

}  // namespace vardeko_core::notifications
