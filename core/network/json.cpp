/*
 * Turns probe state into JSON for the view. Each probe becomes an object whose "state" names its
 * variant, with the IP or failure detail added when there is one. The whole map goes under
 * "probes", keyed by each account id's string.
 */
#include "core/kernel/overloaded.h"
#include "core/network/types.h"

namespace vardeko_core::network {

using kernel::Json;

Json to_json(const Probe& probe) {
  Json j = Json::object();
  std::visit(kernel::overloaded{
                 [&](const probe::Testing&) { j["state"] = "testing"; },
                 [&](const probe::Ok& p) {
                   j["state"] = "ok";
                   j["ip"] = p.ip;
                 },
                 [&](const probe::Failed& p) {
                   j["state"] = "failed";
                   j["detail"] = p.detail;
                 },
             },
             probe);
  return j;
}

Json to_json(const Probes& probes) {
  Json map = Json::object();
  // The std::map is visited in AccountId order, and the view test expects the keys in that order.
  for (const auto& [id, p] : probes) map[id.str()] = to_json(p);
  Json j = Json::object();
  j["probes"] = std::move(map);
  return j;
}

}  // namespace vardeko_core::network
