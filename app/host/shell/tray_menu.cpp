/*
 * Builds the tray's data: the label text for an unread total and the entries of the menu for a
 * tray view, which the indicator then draws. Entries carry the ids that the menu bar's click
 * handler interprets ("open-<id>", "pause", "lock", "show", "quit"). A default-constructed Entry
 * serves as a separator.
 */
#include "app/host/shell/tray_menu.h"

#include <fmt/format.h>

namespace vardeko_lib::shell::tray {

namespace {

// Only the placeholder passes enabled as false.
menu::Entry item(std::string id, std::string label, bool enabled = true) {
  return menu::Entry{.kind = menu::Entry::Kind::Item,
                     .id = std::move(id),
                     .label = std::move(label),
                     .enabled = enabled};
}

}  // namespace

// The cap keeps the label no wider than "99+", the guide text the indicator reserves room for.
std::string title(std::uint32_t total) {
  if (total == 0) return {};
  if (total >= 100) return "99+";
  return std::to_string(total);
}

std::vector<menu::Entry> build_menu(const vardeko_core::app::TrayView& view) {
  std::vector<menu::Entry> entries;
  // Each account becomes an "open-<id>" item labelled "name (unread)", e.g. "Lan (3)".
  for (const auto& account : view.items) {
    entries.push_back(
        item("open-" + account.id.str(), fmt::format("{} ({})", account.name, account.unread)));
  }
  // The placeholder's id "none" is one that interpret maps to nothing.
  if (view.items.empty()) entries.push_back(item("none", "Không có tin chưa đọc", false));
  entries.push_back(menu::Entry{});
  entries.push_back(
      item("pause", view.paused ? "Bật lại thông báo" : "Tạm dừng thông báo 1 giờ"));
  if (view.lock_enabled) entries.push_back(item("lock", "Khóa Vardeko"));
  entries.push_back(item("show", "Mở Vardeko"));
  entries.push_back(menu::Entry{});
  entries.push_back(item("quit", "Thoát Vardeko"));
  return entries;
}

}  // namespace vardeko_lib::shell::tray
