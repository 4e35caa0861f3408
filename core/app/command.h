#pragma once
// The core's only input.
#include <cstddef>
#include <string>
#include <variant>

#include "core/app/effect.h"
#include "core/app/event.h"
#include "core/kernel/env.h"

namespace vardeko_core::app {

enum class ZoomStep : std::uint8_t { In, Out, Reset };

namespace menu {
// Position among the accounts outside the trash, from 0.
struct ActivateIndex { std::size_t index = 0; friend bool operator==(const ActivateIndex&, const ActivateIndex&) = default; };
struct Open { AccountId id; friend bool operator==(const Open&, const Open&) = default; };
struct ReloadActive { friend bool operator==(const ReloadActive&, const ReloadActive&) = default; };
struct Zoom { ZoomStep step = ZoomStep::Reset; friend bool operator==(const Zoom&, const Zoom&) = default; };
struct ToggleSidebar { friend bool operator==(const ToggleSidebar&, const ToggleSidebar&) = default; };
struct Lock { friend bool operator==(const Lock&, const Lock&) = default; };
struct TogglePause { friend bool operator==(const TogglePause&, const TogglePause&) = default; };
// The zoom step of one account, whether or not it is the active one: the keys
// of a detached account's window zoom that account.
struct ZoomAccount { AccountId id; ZoomStep step = ZoomStep::Reset; friend bool operator==(const ZoomAccount&, const ZoomAccount&) = default; };
}  // namespace menu

using MenuCmd = std::variant<menu::ActivateIndex, menu::Open, menu::ReloadActive, menu::Zoom,
                             menu::ToggleSidebar, menu::Lock, menu::TogglePause,
                             menu::ZoomAccount>;

namespace command {
struct Boot { kernel::Env env; friend bool operator==(const Boot&, const Boot&) = default; };
struct Tick { kernel::Env env; friend bool operator==(const Tick&, const Tick&) = default; };
struct Shutdown { friend bool operator==(const Shutdown&, const Shutdown&) = default; };
struct Menu { MenuCmd cmd; friend bool operator==(const Menu&, const Menu&) = default; };
}  // namespace command

using Command =
    std::variant<command::Boot, command::Tick, command::Shutdown, command::Menu, accounts::Cmd,
                 sessions::Cmd, unread::Cmd, bridge::Cmd, notifications::Cmd, settings::Cmd,
                 security::Cmd, network::Cmd, EffectResult>;

static_assert(std::variant_size_v<Command> == 13);
static_assert(std::variant_size_v<MenuCmd> == 8);
static_assert(std::variant_size_v<EffectResult> == 8);

// The first two names of the command's diagnostic form, joined by "::"
// (Menu::Zoom, Boot::Env, Accounts::Create): what the host logs per command.
std::string command_name(const Command& command);

}  // namespace vardeko_core::app
