#pragma once
// The sessions module's records: the phase of every account's web view, the
// active account, the viewport, and the commands and events of the module.
#include <cstdint>
#include <deque>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <variant>

#include "core/kernel/env.h"
#include "core/kernel/error.h"
#include "core/kernel/id.h"
#include "core/kernel/json.h"

namespace vardeko_core::sessions {

using kernel::AccountId;
using kernel::AppError;
using kernel::Rect;

// The order matters: a crash report only counts for sessions up to Ready.
enum class Phase : std::uint8_t { Creating, Loading, Ready, Unhealthy, Failed, Crashed, Sleeping };

std::string_view phase_json(Phase phase);

// Heartbeat record of one session.
struct Beat {
  std::uint64_t at = 0;  // last heartbeat, creation report or load start
  bool seen = false;     // a page heartbeat arrived since the record was reset
  friend bool operator==(const Beat&, const Beat&) = default;
};

struct View {
  std::optional<AccountId> active;
  std::map<AccountId, Phase> phases;
  std::set<AccountId> detached;
  friend bool operator==(const View&, const View&) = default;
};
using SessionsView = View;

struct State {
  std::deque<AccountId> queue;  // waiting to be opened in the background, front first
  std::optional<AccountId> active;
  std::map<AccountId, Phase> phases;
  Rect viewport{0, 0, 800, 600};
  std::map<AccountId, std::uint64_t> last_seen;
  std::map<AccountId, Beat> beats;
  std::set<AccountId> detached;
  bool locked = false;
  bool covered = false;
  std::uint64_t last_tick = 0;

  View view() const;
  // The session's phase; none when the account has no session.
  std::optional<Phase> phase_of(const AccountId& id) const;
  // The account has a session that is not asleep (its web view may exist).
  bool awake(const AccountId& id) const;
  // Showing the account's web view shows a page: the session is awake and has
  // not failed (a failed one has no view, or one left blank by a load that
  // failed).
  bool shows_page(const AccountId& id) const;
  friend bool operator==(const State&, const State&) = default;
};

// The saved "sessions" section.
struct Persisted {
  std::optional<AccountId> last_active;
  friend bool operator==(const Persisted&, const Persisted&) = default;
};


namespace cmd {
struct Activate { AccountId id; friend bool operator==(const Activate&, const Activate&) = default; };
struct ShowHome { friend bool operator==(const ShowHome&, const ShowHome&) = default; };
struct Reload { AccountId id; friend bool operator==(const Reload&, const Reload&) = default; };
struct SetViewport { Rect rect; friend bool operator==(const SetViewport&, const SetViewport&) = default; };
struct Cover { bool covered = false; friend bool operator==(const Cover&, const Cover&) = default; };
struct Find { AccountId id; std::string query; bool backwards = false; friend bool operator==(const Find&, const Find&) = default; };
struct Detach { AccountId id; friend bool operator==(const Detach&, const Detach&) = default; };
struct Attach { AccountId id; friend bool operator==(const Attach&, const Attach&) = default; };
struct Created { AccountId id; friend bool operator==(const Created&, const Created&) = default; };
struct Failed { AccountId id; AppError error; friend bool operator==(const Failed&, const Failed&) = default; };
struct LoadStarted { AccountId id; friend bool operator==(const LoadStarted&, const LoadStarted&) = default; };
struct LoadFinished { AccountId id; friend bool operator==(const LoadFinished&, const LoadFinished&) = default; };
struct Terminated { AccountId id; friend bool operator==(const Terminated&, const Terminated&) = default; };
// The page's load failed. `page_kept`: the page it was to replace is still
// there and runs (a reload that failed); otherwise no page of the service is
// on screen.
struct LoadFailed { AccountId id; AppError error; bool page_kept = false; friend bool operator==(const LoadFailed&, const LoadFailed&) = default; };
}  // namespace cmd

using Cmd = std::variant<cmd::Activate, cmd::ShowHome, cmd::Reload, cmd::SetViewport, cmd::Cover,
                         cmd::Find, cmd::Detach, cmd::Attach, cmd::Created, cmd::Failed,
                         cmd::LoadStarted, cmd::LoadFinished, cmd::Terminated, cmd::LoadFailed>;

namespace evt {
// The active account changed to this id.
struct Activated { AccountId id; friend bool operator==(const Activated&, const Activated&) = default; };
}  // namespace evt

using Evt = std::variant<evt::Activated>;

kernel::Json to_json(const Persisted& persisted);
kernel::Read<Persisted> read_persisted(const kernel::Json& value);
// {"active": …, "phases": {…}, "detached": […]}
kernel::Json to_json(const View& view);

}  // namespace vardeko_core::sessions
