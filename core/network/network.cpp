#include "core/network/network.h"

namespace vardeko_core::network {

std::expected<app::Step<Evt>, kernel::AppError> handle(Probes&, const Cmd&,
                                                       const accounts::State&) {
  return app::Step<Evt>{};
}

kernel::Json to_json(const Probe& probe) {
  kernel::Json j = kernel::Json::object();
  std::visit(
      [&](const auto& p) {
        using T = std::decay_t<decltype(p)>;
        if constexpr (std::is_same_v<T, probe::Testing>) {
          j["state"] = "testing";
        } else if constexpr (std::is_same_v<T, probe::Ok>) {
          j["state"] = "ok";
          j["ip"] = p.ip;
        } else {
          j["state"] = "failed";
          j["detail"] = p.detail;
        }
      },
      probe);
  return j;
}

kernel::Json to_json(const Probes& probes) {
  kernel::Json map = kernel::Json::object();
  for (const auto& [id, p] : probes) map[id.str()] = to_json(p);
  kernel::Json j = kernel::Json::object();
  j["probes"] = std::move(map);
  return j;
}

}  // namespace vardeko_core::network
