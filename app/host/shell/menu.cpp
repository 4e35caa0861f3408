/*
 * Describes the menus as plain data and decides what a click on an item id means, with no GTK
 * calls. build() lists the menus as Entry values. interpret() maps an id to a Click variant, and
 * on_event() dispatches that Click to a Target. page_key_of() reuses interpret(), so a window with
 * its own page can run reload, find and zoom there. gtk_accelerator() turns the portable shortcut
 * strings used in the entries into GTK accelerator text.
 */
#include "app/host/shell/menu.h"

#include <charconv>

#include "core/kernel/overloaded.h"

namespace vardeko_lib::shell::menu {

namespace {

namespace core_menu = vardeko_core::app::menu;
using vardeko_core::app::ZoomStep;

// An empty shortcut means the item gets no accelerator, because gtk_accelerator returns empty for
// it.
Entry item(std::string id, std::string label, std::string shortcut = {}) {
  return Entry{.kind = Entry::Kind::Item,
               .id = std::move(id),
               .label = std::move(label),
               .shortcut = std::move(shortcut)};
}

// Standard entries carry no id. Their click is reported by the Standard value, not through
// interpret().
Entry standard(Standard which, std::string label) {
  return Entry{.kind = Entry::Kind::Standard, .label = std::move(label), .standard = which};
}

// A value-initialised Entry is a separator because Kind defaults to Separator.
Entry separator() { return Entry{}; }

}  // namespace

Menu view_menu() {
  return {"Xem",
          {
              item("palette", "Tìm tài khoản…", "CmdOrCtrl+K"),
              item("home", "Trang chủ", "CmdOrCtrl+Shift+H"),
              item("sidebar", "Thu/mở thanh bên", "CmdOrCtrl+\\"),
              separator(),
              item("reload", "Tải lại tài khoản", "CmdOrCtrl+R"),
              item("zoom-in", "Phóng to", "CmdOrCtrl+="),
              item("zoom-out", "Thu nhỏ", "CmdOrCtrl+-"),
              item("zoom-reset", "Cỡ thật", "CmdOrCtrl+0"),
          }};
}

Menu accounts_menu() {
  Menu menu{"Tài khoản", {item("add", "Thêm tài khoản…", "CmdOrCtrl+N")}};
  // Fixed positions, whether or not that many accounts exist.
  for (int k = 1; k <= 9; ++k) {
    auto n = std::to_string(k);
    menu.entries.push_back(item("index-" + n, "Tài khoản " + n, "CmdOrCtrl+" + n));
  }
  return menu;
}

std::vector<Menu> build() {
  std::vector<Menu> menus;
  menus.push_back({"Vardeko",
                   {
                       standard(Standard::About, "Giới thiệu Vardeko"),
                       separator(),
                       item("settings", "Cài đặt…", "CmdOrCtrl+,"),
                       item("lock", "Khóa Vardeko", "CmdOrCtrl+Shift+L"),
                       separator(),
                       standard(Standard::Hide, "Ẩn Vardeko"),
                       standard(Standard::HideOthers, "Ẩn ứng dụng khác"),
                       standard(Standard::ShowAll, "Hiện tất cả"),
                       separator(),
                       standard(Standard::Quit, "Thoát Vardeko"),
                   }});
  menus.push_back({"Sửa",
                   {
                       standard(Standard::Undo, "Hoàn tác"),
                       standard(Standard::Redo, "Làm lại"),
                       separator(),
                       standard(Standard::Cut, "Cắt"),
                       standard(Standard::Copy, "Sao chép"),
                       standard(Standard::Paste, "Dán"),
                       standard(Standard::SelectAll, "Chọn tất cả"),
                       separator(),
                       item("find", "Tìm trong trang…", "CmdOrCtrl+F"),
                   }});
  menus.push_back(view_menu());
  menus.push_back(accounts_menu());
  menus.push_back({"Cửa sổ",
                   {
                       standard(Standard::Minimize, "Thu nhỏ"),
                       standard(Standard::FullScreen, "Toàn màn hình"),
                       separator(),
                       item("show", "Mở Vardeko"),
                   }});
  return menus;
}

// Example: "CmdOrCtrl+Shift+L" first adds <Control> and leaves "Shift+L". It then adds <Shift> and
// leaves "L", which has no '+'. The loop ends, and the result is "<Control><Shift>l".
// "CmdOrCtrl+\\" gives "<Control>backslash".
std::string gtk_accelerator(std::string_view shortcut) {
  if (shortcut.empty()) return {};
  std::string out;
  std::string_view rest = shortcut;
  // Modifiers are the parts before the last "+"; the key itself may be "+"-free punctuation.
  for (;;) {
    auto plus = rest.find('+');
    // If the '+' is the last character, it is the key itself. For "CmdOrCtrl++", "+" stays in
    // rest, is not in the switch, and yields empty.
    if (plus == std::string_view::npos || plus + 1 >= rest.size()) break;
    std::string_view modifier = rest.substr(0, plus);
    if (modifier == "CmdOrCtrl" || modifier == "CommandOrControl" || modifier == "Ctrl") {
      out += "<Control>";
    } else if (modifier == "Shift") {
      out += "<Shift>";
    } else if (modifier == "Alt") {
      out += "<Alt>";
    } else {
      // One unknown modifier empties the whole shortcut, so no accelerator is bound for it.
      return {};
    }
    rest.remove_prefix(plus + 1);
  }
  // Only single-character keys are accepted, so a multi-character key name such as "F11" gives
  // empty.
  if (rest.size() != 1) return {};
  char key = rest[0];
  // Letters are lowercased, so Shift is expressed only by <Shift>, as in the header's example.
  if (key >= 'A' && key <= 'Z') key = static_cast<char>(key - 'A' + 'a');
  if ((key >= 'a' && key <= 'z') || (key >= '0' && key <= '9')) return out + key;
  switch (key) {
    case ',': return out + "comma";
    case '\\': return out + "backslash";
    case '=': return out + "equal";
    case '-': return out + "minus";
    default: return {};
  }
}

std::optional<std::uint64_t> index_number(std::string_view id) {
  constexpr std::string_view kPrefix = "index-";
  // A bare "index-" is rejected before any digits are examined.
  if (!id.starts_with(kPrefix) || id.size() == kPrefix.size()) return std::nullopt;
  std::string_view digits = id.substr(kPrefix.size());
  // Only one leading '+' is stripped, so "index-++1" still fails, because from_chars does not
  // accept a sign there.
  if (digits.starts_with('+')) digits.remove_prefix(1);
  if (digits.empty()) return std::nullopt;
  std::uint64_t value = 0;
  auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
  // Overflow sets ec to result_out_of_range. Trailing characters, as in "index-1a", leave end
  // short of the view's end. Both cases are rejected.
  if (ec != std::errc() || end != digits.data() + digits.size()) return std::nullopt;
  return value;
}

Click interpret(std::string_view id) {
  if (id == "add") return click::SendAction{UiAction::AddAccount};
  if (id == "palette") return click::SendAction{UiAction::Palette};
  if (id == "find") return click::SendAction{UiAction::Find};
  if (id == "settings") return click::SendAction{UiAction::Settings};
  if (id == "home") return click::SendAction{UiAction::ShowHome};
  if (id == "show") return click::Reveal{};
  if (id == "quit") return click::Quit{};
  if (id == "lock") return click::Post{core_menu::Lock{}};
  if (id == "pause") return click::Post{core_menu::TogglePause{}};
  if (id == "reload") return click::Post{core_menu::ReloadActive{}};
  if (id == "sidebar") return click::Post{core_menu::ToggleSidebar{}};
  if (id == "zoom-in") return click::Post{core_menu::Zoom{ZoomStep::In}};
  if (id == "zoom-out") return click::Post{core_menu::Zoom{ZoomStep::Out}};
  if (id == "zoom-reset") return click::Post{core_menu::Zoom{ZoomStep::Reset}};
  if (auto number = index_number(id)) {
    // Ids count from 1 and positions from 0. "index-0" is clamped to position 0 instead of
    // wrapping around to the largest uint64.
    std::uint64_t position = *number == 0 ? 0 : *number - 1;
    return click::RevealAndPost{core_menu::ActivateIndex{static_cast<std::size_t>(position)}};
  }
  // The rest of the id after "open-" becomes the AccountId as it stands, without any check here.
  if (id.starts_with("open-")) {
    return click::RevealAndPost{
        core_menu::Open{vardeko_core::kernel::AccountId(std::string(id.substr(5)))}};
  }
  return click::Nothing{};
}

// Deriving the key from interpret() keeps the id table in one place. "find" maps to Find, "reload"
// to Reload, and "zoom-in/out/reset" to Zoom with the same step. Other posts, such as "sidebar",
// give none.
std::optional<PageKey> page_key_of(std::string_view id) {
  const Click click = interpret(id);
  if (const auto* send = std::get_if<click::SendAction>(&click)) {
    if (send->action == UiAction::Find) return page_key::Find{};
    return std::nullopt;
  }
  const auto* post = std::get_if<click::Post>(&click);
  if (post == nullptr) return std::nullopt;
  if (std::holds_alternative<core_menu::ReloadActive>(post->cmd)) return page_key::Reload{};
  if (const auto* zoom = std::get_if<core_menu::Zoom>(&post->cmd))
    return page_key::Zoom{zoom->step};
  return std::nullopt;
}

// interpret() runs once per click. Unknown ids become Nothing and cause no call on the target.
void on_event(Target& target, std::string_view id) {
  std::visit(vardeko_core::kernel::overloaded{
                 [&](const click::SendAction& c) { target.send_action(c.action); },
                 [&](const click::Reveal&) { target.reveal(); },
                 [&](const click::Quit&) { target.quit(); },
                 [&](const click::Post& c) { target.post(c.cmd); },
                 [&](const click::RevealAndPost& c) {
                   // The window is revealed before the command is posted, so it is already shown
                   // when the command is handled.
                   target.reveal();
                   target.post(c.cmd);
                 },
                 [&](const click::Nothing&) {},
             },
             interpret(id));
}

}  // namespace vardeko_lib::shell::menu
