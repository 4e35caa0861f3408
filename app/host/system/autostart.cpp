/*
 * Writes, removes and checks an XDG autostart desktop entry. The entry's path comes from the
 * environment at each call. Its text is built from the running program's own path plus
 * "--autostart". enable creates the folder and writes through a temporary file that is renamed
 * over the entry. Failures come back as messages in std::expected.
 */
#include "app/host/system/autostart.h"

#include <cstdlib>
#include <fstream>

namespace vardeko_lib::system {

namespace {

namespace fs = std::filesystem;

constexpr std::string_view kArgument = "--autostart";

// The path as one argument of an Exec key: plain when it has no reserved
// character, else in double quotes with ", `, $ and \ escaped. Then the
// desktop entry's own escaping: "%" doubled, "\" doubled.
std::string exec_argument(std::string_view path) {
  // These characters would make the Exec key's parser split or interpret the path; a path with
  // none of them is written as it is.
  constexpr std::string_view kReserved = " \t\"'\\><~|&;$*?#()`";
  std::string argument;
  if (path.find_first_of(kReserved) == std::string_view::npos) {
    argument = path;
  } else {
    argument = "\"";
    for (char c : path) {
      if (c == '"' || c == '`' || c == '$' || c == '\\') argument += '\\';
      argument += c;
    }
    argument += '"';
  }
  // The second pass applies the desktop entry's own escaping over the quoted result. A "$" thus
  // becomes "\$" inside the quotes and then "\\$" in the file, and "100%" becomes "100%%".
  std::string out;
  for (char c : argument) {
    if (c == '%') out += '%';
    if (c == '\\') out += '\\';
    out += c;
  }
  return out;
}

}  // namespace

std::expected<fs::path, std::string> autostart_entry_path(std::string_view app_id) {
  fs::path config;
  // Only an absolute XDG_CONFIG_HOME counts; an empty or relative one falls back to $HOME/.config,
  // and HOME must be absolute too.
  if (const char* xdg = std::getenv("XDG_CONFIG_HOME"); xdg != nullptr && xdg[0] == '/') {
    config = xdg;
  } else if (const char* home = std::getenv("HOME"); home != nullptr && home[0] == '/') {
    config = fs::path(home) / ".config";
  } else {
    return std::unexpected("the configuration folder cannot be determined: HOME is not set");
  }
  return config / "autostart" / (std::string(app_id) + ".desktop");
}

std::expected<std::string, std::string> autostart_entry(std::string_view name,
                                                        const fs::path& executable) {
  const std::string& path = executable.native();
  // Control characters, a newline above all, would break the one-line Exec key, so such a path is
  // refused.
  for (unsigned char c : path)
    if (c < 0x20 || c == 0x7f)
      return std::unexpected("the program's path cannot go into an autostart entry: " + path);
  std::string text = "[Desktop Entry]\n";
  text += "Type=Application\n";
  text += "Name=" + std::string(name) + "\n";
  text += "Exec=" + exec_argument(path) + " " + std::string(kArgument) + "\n";
  text += "Terminal=false\n";
  text += "X-GNOME-Autostart-enabled=true\n";
  return text;
}

std::expected<fs::path, std::string> current_executable() {
  std::error_code ec;
  // The link's target is the program's file. A failure to read it is returned as a message.
  fs::path self = fs::read_symlink("/proc/self/exe", ec);
  if (ec) return std::unexpected("the program's own path cannot be read: " + ec.message());
  return self;
}

desktop::Outcome XdgAutostart::enable() {
  // The path, the program and the text are all worked out before anything is written, so a failure
  // in any of them leaves the disk untouched.
  auto entry = autostart_entry_path(app_id_);
  if (!entry) return std::unexpected(entry.error());
  auto executable = current_executable();
  if (!executable) return std::unexpected(executable.error());
  auto text = autostart_entry(name_, *executable);
  if (!text) return std::unexpected(text.error());

  std::error_code ec;
  fs::create_directories(entry->parent_path(), ec);
  if (ec)
    return std::unexpected("cannot create " + entry->parent_path().string() + ": " + ec.message());
  // Written beside it and moved over it, so the session never reads half an entry.
  fs::path partial = entry->string() + ".tmp";
  {
    std::ofstream out(partial, std::ios::binary | std::ios::trunc);
    out << *text;
    out.flush();
    // The stream is checked after flushing, so a failed write is caught before the rename; the
    // partial file is then removed.
    if (!out) {
      fs::remove(partial, ec);
      return std::unexpected("cannot write " + partial.string());
    }
  }
  // The rename replaces an existing entry, which is why enabling twice leaves one file.
  fs::rename(partial, *entry, ec);
  if (ec) {
    std::error_code ignored;
    fs::remove(partial, ignored);
    return std::unexpected("cannot write " + entry->string() + ": " + ec.message());
  }
  return {};
}

desktop::Outcome XdgAutostart::disable() {
  auto entry = autostart_entry_path(app_id_);
  if (!entry) return std::unexpected(entry.error());
  std::error_code ec;
  // std::filesystem::remove with an error code reports no error for a missing file, so disabling
  // twice succeeds.
  fs::remove(*entry, ec);
  if (ec) return std::unexpected("cannot remove " + entry->string() + ": " + ec.message());
  return {};
}

std::expected<bool, std::string> XdgAutostart::is_enabled() {
  auto entry = autostart_entry_path(app_id_);
  if (!entry) return std::unexpected(entry.error());
  std::error_code ec;
  // A failure to look is reported as an error rather than read as disabled.
  bool there = fs::exists(*entry, ec);
  if (ec) return std::unexpected("cannot look at " + entry->string() + ": " + ec.message());
  return there;
}

}  // namespace vardeko_lib::system
