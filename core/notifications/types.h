#pragma once
// The notification policy's saved settings and commands.
#include <cstdint>
#include <optional>
#include <set>
#include <variant>

#include "core/kernel/id.h"
#include "core/kernel/json.h"

namespace vardeko_core::notifications {

using kernel::AccountId;

// Minutes after local midnight; from start up to but not including end.
struct QuietHours {
  std::uint16_t start = 0;
  std::uint16_t end = 0;
  friend bool operator==(const QuietHours&, const QuietHours&) = default;
};

struct State {
  std::set<AccountId> muted;
  std::optional<std::uint64_t> paused_until;
  std::optional<QuietHours> quiet;
  bool hide_content = false;

  // A pause is in force at `now`.
  bool paused(std::uint64_t now) const { return paused_until && now < *paused_until; }
  friend bool operator==(const State&, const State&) = default;
};

// The view shows the saved settings as they are.
using NotificationsView = State;

namespace cmd {
struct SetMuted { AccountId id; bool muted = false; friend bool operator==(const SetMuted&, const SetMuted&) = default; };
// No minutes: resume.
struct Pause { std::optional<std::uint32_t> minutes; friend bool operator==(const Pause&, const Pause&) = default; };
struct SetQuietHours { std::optional<QuietHours> quiet; friend bool operator==(const SetQuietHours&, const SetQuietHours&) = default; };
struct SetHideContent { bool hide = false; friend bool operator==(const SetHideContent&, const SetHideContent&) = default; };
}  // namespace cmd
using Cmd = std::variant<cmd::SetMuted, cmd::Pause, cmd::SetQuietHours, cmd::SetHideContent>;

// The module has no events; this type has no values.
struct Evt {
  Evt() = delete;
  friend bool operator==(const Evt&, const Evt&) = default;
};

kernel::Json to_json(const QuietHours& quiet);
kernel::Read<QuietHours> read_quiet_hours(const kernel::Json& value);
// The "notifications" section and the view: muted, pausedUntil, quiet, hideContent.
kernel::Json to_json(const State& state);
kernel::Read<State> read_state(const kernel::Json& value);

}  // namespace vardeko_core::notifications
