#pragma once
// The application lock.
#include <cstdint>
#include <optional>
#include <variant>

#include "core/kernel/json.h"

namespace vardeko_core::security {

struct LockSettings {
  bool enabled = false;
  std::optional<std::uint32_t> idle_minutes = 15;  // absent: never lock for idleness
  bool on_screen_lock = true;
  friend bool operator==(const LockSettings&, const LockSettings&) = default;
};

namespace cmd {
struct SetSettings { LockSettings settings; friend bool operator==(const SetSettings&, const SetSettings&) = default; };
struct Lock { friend bool operator==(const Lock&, const Lock&) = default; };
struct ScreenLocked { friend bool operator==(const ScreenLocked&, const ScreenLocked&) = default; };
struct Unlock { friend bool operator==(const Unlock&, const Unlock&) = default; };
struct Authenticated { bool success = false; friend bool operator==(const Authenticated&, const Authenticated&) = default; };
}  // namespace cmd
using Cmd = std::variant<cmd::SetSettings, cmd::Lock, cmd::ScreenLocked, cmd::Unlock,
                         cmd::Authenticated>;

namespace evt {
struct Locked { friend bool operator==(const Locked&, const Locked&) = default; };
struct Unlocked { friend bool operator==(const Unlocked&, const Unlocked&) = default; };
}  // namespace evt
using Evt = std::variant<evt::Locked, evt::Unlocked>;

// The view shows the settings and both flags.
struct State {
  LockSettings settings;     // saved
  bool locked = false;       // not saved
  bool authenticating = false;  // not saved
  friend bool operator==(const State&, const State&) = default;
};
using SecurityView = State;

kernel::Json to_json(const LockSettings& settings);
kernel::Read<LockSettings> read_lock_settings(const kernel::Json& value);
// The saved section: {"settings": …}.
kernel::Json to_section_json(const State& state);
// A state read from the section: unlocked, not authenticating.
kernel::Read<State> read_section(const kernel::Json& value);
// The view: {"settings", "locked", "authenticating"}.
kernel::Json to_json(const State& state);

}  // namespace vardeko_core::security
