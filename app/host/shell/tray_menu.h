#pragma once
// What the tray shows for a tray view: its title and its menu, as data. The
// indicator only draws these; clicks go to the menu bar's click handler.
#include <string>
#include <vector>

#include "app/host/shell/menu.h"
#include "core/app/effect.h"

namespace vardeko_lib::shell::tray {

inline constexpr std::string_view kTrayId = "vardeko-tray";
inline constexpr std::string_view kTooltip = "Vardeko";

// 0: no title (empty); 1 to 99: the number; 100 or more: "99+".
std::string title(std::uint32_t total);

// Accounts with unread messages (or the disabled placeholder), then pause or
// resume, lock when enabled, open and quit.
std::vector<menu::Entry> build_menu(const vardeko_core::app::TrayView& view);

}  // namespace vardeko_lib::shell::tray
