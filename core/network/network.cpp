/*
 * Handles the proxy-test commands against the probe map. A Test command checks that the account
 * exists and has a proxy, marks its probe as testing and asks for a ProbeProxy effect. A Probed
 * command carries that effect's answer back and replaces a testing probe with Ok or Failed.
 * Because a testing probe blocks a new Test, at most one request per account is outstanding.
 * Neither branch sets persist; both set view_changed only when the map changes.
 */
#include "core/network/network.h"

#include "core/kernel/overloaded.h"

namespace vardeko_core::network {

using app::Step;

std::expected<Step<Evt>, kernel::AppError> handle(Probes& probes, const Cmd& cmd,
                                                  const accounts::State& accounts) {
  return std::visit(
      kernel::overloaded{
          [&](const cmd::Test& c) -> std::expected<Step<Evt>, kernel::AppError> {
            // Trashed accounts are still found here, so they can be tested.
            const accounts::Account* a = accounts.find(c.id);
            if (!a) return std::unexpected(kernel::AppError(kernel::ErrorCode::AccountNotFound));
            if (!a->proxy) return std::unexpected(kernel::AppError(kernel::ErrorCode::InvalidProxy));
            Step<Evt> step;
            auto it = probes.find(c.id);
            // One request at a time per account.
            if (it != probes.end() && std::holds_alternative<probe::Testing>(it->second)) return step;
            // insert_or_assign also replaces an earlier Ok or Failed result, so a new test starts
            // over from Testing.
            probes.insert_or_assign(c.id, probe::Testing{});
            step.view_changed = true;
            step.effects.push_back(app::effect::ProbeProxy{c.id, *a->proxy});
            return step;
          },
          [&](const cmd::Probed& c) -> std::expected<Step<Evt>, kernel::AppError> {
            Step<Evt> step;
            auto it = probes.find(c.id);
            // A result nobody waits for (the probe was forgotten or already
            // answered) is dropped.
            if (it == probes.end() || !std::holds_alternative<probe::Testing>(it->second))
              return step;
            // The app-level answer is mapped onto the stored state: an Ip answer becomes Ok with
            // its address, and a failure keeps its reason as the detail.
            it->second = std::visit(kernel::overloaded{
                                        [](const app::probe::Ip& r) -> Probe { return probe::Ok{r.address}; },
                                        [](const app::probe::Failed& r) -> Probe {
                                          return probe::Failed{r.reason};
                                        },
                                    },
                                    c.result);
            step.view_changed = true;
            return step;
          },
      },
      cmd);
}

}  // namespace vardeko_core::network
