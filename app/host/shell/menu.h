#pragma once
// The menu bar as data, and the one click handler shared by the menu bar and
// the tray menu. The GTK code only draws these entries and reports clicked
// ids; what a click does is decided here, without a display.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "app/host/shell/ui_action.h"
#include "core/app/command.h"

namespace vardeko_lib::shell::menu {

// The desktop's standard items, which act by themselves.
enum class Standard : std::uint8_t {
  About, Hide, HideOthers, ShowAll, Quit,
  Undo, Redo, Cut, Copy, Paste, SelectAll,
  Minimize, FullScreen,
};

struct Entry {
  enum class Kind : std::uint8_t { Item, Standard, Separator };
  Kind kind = Kind::Separator;
  std::string id;        // items only: the id their click reports
  std::string label;
  std::string shortcut;  // "CmdOrCtrl+Shift+L", or empty
  Standard standard = Standard::About;
  bool enabled = true;
};

struct Menu {
  std::string label;
  std::vector<Entry> entries;
};

// The application menu, "Sửa", "Xem", "Tài khoản" and "Cửa sổ", in order.
std::vector<Menu> build();
Menu view_menu();
Menu accounts_menu();

// A shortcut in GTK's accelerator syntax; Command is Control here.
// "CmdOrCtrl+Shift+L" gives "<Control><Shift>l"; empty for none.
std::string gtk_accelerator(std::string_view shortcut);

namespace click {
struct SendAction { UiAction action; friend bool operator==(const SendAction&, const SendAction&) = default; };
struct Reveal { friend bool operator==(const Reveal&, const Reveal&) = default; };
struct Quit { friend bool operator==(const Quit&, const Quit&) = default; };
struct Post { vardeko_core::app::MenuCmd cmd; friend bool operator==(const Post&, const Post&) = default; };
struct RevealAndPost { vardeko_core::app::MenuCmd cmd; friend bool operator==(const RevealAndPost&, const RevealAndPost&) = default; };
struct Nothing { friend bool operator==(const Nothing&, const Nothing&) = default; };
}  // namespace click

using Click = std::variant<click::SendAction, click::Reveal, click::Quit, click::Post,
                           click::RevealAndPost, click::Nothing>;

// What a click on the item with this id means; unknown ids mean nothing.
Click interpret(std::string_view id);

// The shortcuts of a window that shows one page of its own (a detached
// account's window, a popup): those that act on the account shown act there
// on that window's page, never on the main window's account.
namespace page_key {
struct Reload { friend bool operator==(const Reload&, const Reload&) = default; };
struct Find { friend bool operator==(const Find&, const Find&) = default; };
struct Zoom { vardeko_core::app::ZoomStep step; friend bool operator==(const Zoom&, const Zoom&) = default; };
}  // namespace page_key

using PageKey = std::variant<page_key::Reload, page_key::Find, page_key::Zoom>;

// The page key of the item with this id; none for an item that acts there
// as from the menu bar.
std::optional<PageKey> page_key_of(std::string_view id);

// "index-" + an optional "+" and decimal digits that fit 64 bits; none for
// anything else ("index-+", "index--1", "index-1a", overflow).
std::optional<std::uint64_t> index_number(std::string_view id);

// What clicks act on.
class Target {
 public:
  virtual ~Target() = default;
  virtual void send_action(UiAction action) = 0;
  virtual void reveal() = 0;
  // Ends the application with exit code 0 through the ordinary exit path.
  virtual void quit() = 0;
  // Sends Menu(cmd) to the actor; dropped silently while there is no actor.
  virtual void post(vardeko_core::app::MenuCmd cmd) = 0;
};

// The application-wide click handler, on the main thread.
void on_event(Target& target, std::string_view id);

}  // namespace vardeko_lib::shell::menu
