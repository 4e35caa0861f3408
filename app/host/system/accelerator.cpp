/*
 * Parses a shortcut text by splitting it at "+". Every part but the last is read as a modifier and
 * the last as the key. The modifiers are then written in a fixed order, followed by the key's
 * keysym name. portal_trigger reuses that result and rewrites its modifier tags, so it depends on
 * that fixed order. Lookups ignore ASCII letter case.
 */
#include "app/host/system/accelerator.h"

#include <array>
#include <cctype>
#include <utility>
#include <vector>

namespace vardeko_lib::system {

namespace {

// Bit flags, so a repeated modifier sets its bit once: "Alt+Shift+Alt+1" becomes "<Shift><Alt>1".
enum Modifier : unsigned { kCtrl = 1, kShift = 2, kAlt = 4, kSuper = 8 };

// The cast to unsigned char keeps tolower defined for bytes above 0x7f.
std::string lower(std::string_view text) {
  std::string out(text);
  for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

std::string_view trim_spaces(std::string_view text) {
  while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
  while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
  return text;
}

// Returns the modifier's bit, or 0 for an unknown name, which the caller reports as an error.
// Every Command and Control spelling shares the Ctrl bit.
unsigned modifier(std::string_view name) {
  static constexpr std::array<std::pair<std::string_view, Modifier>, 12> kModifiers = {{
      {"commandorcontrol", kCtrl},
      {"cmdorctrl", kCtrl},
      {"commandorctrl", kCtrl},
      {"cmdorcontrol", kCtrl},
      {"control", kCtrl},
      {"ctrl", kCtrl},
      {"command", kCtrl},
      {"cmd", kCtrl},
      {"shift", kShift},
      {"alt", kAlt},
      {"option", kAlt},
      {"super", kSuper},
  }};
  std::string key = lower(name);
  if (key == "meta") return kSuper;
  for (const auto& [text, bit] : kModifiers)
    if (text == key) return bit;
  return 0;
}

// The X keysym name of a key, or empty.
std::string keysym(std::string_view name) {
  // A single character: a letter becomes its upper-case keysym ("k" gives "K"), a digit stays as
  // it is, and the listed US punctuation gets its name. Any other byte gives empty.
  if (name.size() == 1) {
    auto c = static_cast<unsigned char>(name[0]);
    if (std::isalpha(c)) return std::string(1, static_cast<char>(std::toupper(c)));
    if (std::isdigit(c)) return std::string(name);
    static constexpr std::array<std::pair<char, std::string_view>, 11> kPunctuation = {{
        {'-', "minus"},
        {'=', "equal"},
        {',', "comma"},
        {'.', "period"},
        {'/', "slash"},
        {';', "semicolon"},
        {'\'', "apostrophe"},
        {'[', "bracketleft"},
        {']', "bracketright"},
        {'\\', "backslash"},
        {'`', "grave"},
    }};
    for (const auto& [ch, sym] : kPunctuation)
      if (ch == name[0]) return std::string(sym);
    return {};
  }
  std::string key = lower(name);
  // A function key is "f" followed by one or two digits, from 1 to 24, with no leading zero. So
  // "F0", "F01" and "F25" all give empty.
  if (key.size() >= 2 && key.size() <= 3 && key[0] == 'f') {
    int n = 0;
    for (char c : key.substr(1)) {
      if (!std::isdigit(static_cast<unsigned char>(c))) return {};
      n = n * 10 + (c - '0');
    }
    if (key[1] != '0' && n >= 1 && n <= 24) return "F" + std::to_string(n);
    return {};
  }
  // Names are compared after lower-casing, so "PageDown" and "pagedown" both give "Page_Down". The
  // aliases "esc" and "del" share a keysym with "escape" and "delete".
  static constexpr std::array<std::pair<std::string_view, std::string_view>, 20> kNamed = {{
      {"space", "space"},
      {"tab", "Tab"},
      {"enter", "Return"},
      {"return", "Return"},
      {"escape", "Escape"},
      {"esc", "Escape"},
      {"up", "Up"},
      {"down", "Down"},
      {"left", "Left"},
      {"right", "Right"},
      {"home", "Home"},
      {"end", "End"},
      {"pageup", "Page_Up"},
      {"pagedown", "Page_Down"},
      {"insert", "Insert"},
      {"delete", "Delete"},
      {"backspace", "BackSpace"},
      {"plus", "plus"},
      {"printscreen", "Print"},
      {"del", "Delete"},
  }};
  for (const auto& [text, sym] : kNamed)
    if (text == key) return std::string(sym);
  return {};
}

}  // namespace

// Splitting goes on until no "+" is left, and each part loses its surrounding spaces, so "Ctrl +
// PageDown" reads as two parts. A "+" key must therefore be written "Plus": "Ctrl++" splits into
// "Ctrl" and two empty parts and is refused.
std::expected<std::string, std::string> gtk_accelerator(std::string_view text) {
  std::vector<std::string_view> parts;
  for (std::size_t start = 0;;) {
    std::size_t plus = text.find('+', start);
    parts.push_back(trim_spaces(text.substr(start, plus - start)));
    if (plus == std::string_view::npos) break;
    start = plus + 1;
  }
  for (std::string_view part : parts)
    if (part.empty())
      return std::unexpected("invalid shortcut \"" + std::string(text) + "\": empty part");

  unsigned modifiers = 0;
  // Every part but the last must be a modifier, so "O+Ctrl" fails on "O".
  for (std::size_t i = 0; i + 1 < parts.size(); ++i) {
    unsigned bit = modifier(parts[i]);
    if (bit == 0)
      return std::unexpected("invalid shortcut \"" + std::string(text) + "\": unknown modifier \"" +
                             std::string(parts[i]) + "\"");
    modifiers |= bit;
  }
  // A text with no modifier at all, such as "O", is refused.
  if (modifiers == 0)
    return std::unexpected("invalid shortcut \"" + std::string(text) + "\": no modifier");
  std::string key = keysym(parts.back());
  if (key.empty())
    return std::unexpected("invalid shortcut \"" + std::string(text) + "\": unknown key \"" +
                           std::string(parts.back()) + "\"");

  // The order is fixed whatever the input order, so "Shift+Control+Space" gives
  // "<Ctrl><Shift>space".
  std::string out;
  if (modifiers & kCtrl) out += "<Ctrl>";
  if (modifiers & kShift) out += "<Shift>";
  if (modifiers & kAlt) out += "<Alt>";
  if (modifiers & kSuper) out += "<Super>";
  return out + key;
}

std::expected<std::string, std::string> portal_trigger(std::string_view text) {
  auto accelerator = gtk_accelerator(text);
  if (!accelerator) return accelerator;
  static constexpr std::array<std::pair<std::string_view, std::string_view>, 4> kNames = {{
      {"<Ctrl>", "CTRL+"}, {"<Shift>", "SHIFT+"}, {"<Alt>", "ALT+"}, {"<Super>", "LOGO+"}}};
  std::string_view rest = *accelerator;
  std::string out;
  // Tags are tried in the order gtk_accelerator writes them, so one pass strips each tag present:
  // "<Ctrl><Shift>O" adds "CTRL+SHIFT+" and leaves "O".
  for (const auto& [gtk, portal] : kNames) {
    if (rest.starts_with(gtk)) {
      out += portal;
      rest.remove_prefix(gtk.size());
    }
  }
  // A letter's keysym is its lower-case name; the upper-case one would ask
  // for Shift a second time.
  return out + (rest.size() == 1 ? lower(rest) : std::string(rest));
}

}  // namespace vardeko_lib::system
