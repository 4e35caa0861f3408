#pragma once
// Global-shortcut texts in the settings' notation ("CommandOrControl+Shift+O":
// modifiers and one key joined by "+", names in any letter case) turned into
// the GTK accelerator form that keybinder grabs ("<Ctrl><Shift>O").
#include <expected>
#include <string>
#include <string_view>

namespace vardeko_lib::system {

// The GTK accelerator, or why the text cannot be one. Control, Ctrl, Command,
// Cmd, CommandOrControl and CmdOrCtrl all mean Control here; Super and Meta
// are the logo key; Alt and Option are Alt. The key is a letter, a digit,
// F1…F24, a named key (Space, Tab, Enter, Escape, arrows, Home, End, PageUp,
// PageDown, Insert, Delete, Backspace, Plus, PrintScreen) or one punctuation
// character of the US keyboard.
std::expected<std::string, std::string> gtk_accelerator(std::string_view text);

// The same shortcut as the desktop portal's GlobalShortcuts takes it as a
// preferred trigger ("CTRL+SHIFT+o": modifiers, then the key's keysym name).
std::expected<std::string, std::string> portal_trigger(std::string_view text);

}  // namespace vardeko_lib::system
