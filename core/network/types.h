#pragma once
// Results of proxy tests.
#include <map>
#include <string>
#include <variant>

#include "core/app/effect.h"
#include "core/kernel/id.h"
#include "core/kernel/json.h"

namespace vardeko_core::network {

using kernel::AccountId;

namespace probe {
struct Testing { friend bool operator==(const Testing&, const Testing&) = default; };
struct Ok { std::string ip; friend bool operator==(const Ok&, const Ok&) = default; };
struct Failed { std::string detail; friend bool operator==(const Failed&, const Failed&) = default; };
}  // namespace probe
using Probe = std::variant<probe::Testing, probe::Ok, probe::Failed>;

// The module's whole state.
using Probes = std::map<AccountId, Probe>;

namespace cmd {
struct Test { AccountId id; friend bool operator==(const Test&, const Test&) = default; };
struct Probed { AccountId id; app::ProbeResult result; friend bool operator==(const Probed&, const Probed&) = default; };
}  // namespace cmd
using Cmd = std::variant<cmd::Test, cmd::Probed>;

// The module has no events; this type has no values.
struct Evt {
  Evt() = delete;
  friend bool operator==(const Evt&, const Evt&) = default;
};

kernel::Json to_json(const Probe& probe);
// {"probes": {…}}
kernel::Json to_json(const Probes& probes);

}  // namespace vardeko_core::network
